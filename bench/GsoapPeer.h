// The gSOAP peer of the benchmarks: the same records as the library's
// figures (JobSamples.h), as a user of gSOAP (Debian's gsoap 2.8) would
// send and receive them with classes that soapcpp2 generates from
// bench/gsoap/JexPeer.h. Built only when soapcpp2 and libgsoap++ are found
// (JEX_BENCH_GSOAP); it shares no code with the library.
//
// Benchmarks (registered by registerGsoapBenchmarks, in jex_bench's run):
//   BM_Gsoap_ListDecode<JobInfo>/N   a ListJobsInfoResponse of N records
//       decoded from memory into the generated classes, through the calls
//       of a generated client's receive path (soap_begin_recv ...
//       soap_end_recv; no HTTP header), then freed (delete, soap_destroy,
//       soap_end). The first decode is compared record by record with the
//       records written. Default (lenient) mode, UTF-8 strings.
//   BM_Gsoap_ListEncode<JobInfo>/N   the same records written as that
//       reply into a string, in one pass (as with SOAP_IO_STORE; gSOAP's
//       default HTTP mode would add a counting pass for the length).
//   BM_Gsoap_SubmitJob_Encode/N      a SubmitJob request with N text
//       parameters (the job description and parameters of
//       WriterBench.cpp's request), written the same way.
//
// Peak memory (each in a fresh process, as the library's):
//   gsoapWriteListReply(N, FILE) writes the reply of N records;
//   gsoapPeakMemory(BYTES) decodes the reply read into memory once and
//   prints "entries=N reply_bytes=B peak_before_kib=P0 peak_after_kib=P1".
#ifndef JEX_BENCH_GSOAPPEER_H
#define JEX_BENCH_GSOAPPEER_H

#include <string>

namespace jexbench {

void registerGsoapBenchmarks();
int gsoapWriteListReply(int entries, const char* file);
int gsoapPeakMemory(const std::string& bytes);

}  // namespace jexbench

#endif
