/*
 * Measures gSOAP on the benchmarks' job records by running its generated serialisers against
 * memory instead of a socket. fill and SubmitJob put the shared samples into gSOAP's classes,
 * encode writes them into a string through sendToString, and decode reads such a string back
 * through receiveFromMemory. Both callbacks find their data through soap->user, so encode and
 * decode set that pointer before they call the runtime. listReply keeps the encoded replies, which
 * the decode benchmark reads in its timed loop and same compares with the samples. The functions
 * outside the unnamed namespace register the benchmarks, write a reply to a file and measure one
 * decode's peak memory.
 */
#include "GsoapPeer.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "JobSamples.h"
#include "jexpeerH.h"
// The namespace table gSOAP's runtime looks up (one definition per program).
#include "jexpeer.nsmap"

namespace jexbench {
namespace {

// ---- records ---------------------------------------------------------------

unsigned char* bytesOf(const std::string& s) { return reinterpret_cast<unsigned char*>(const_cast<char*>(s.data())); }

// The Base64 members point at the sample texts, which live for the process.
void fill(ns__JobInfo& j, const JobSample& s) {
  j.iID.iID = s.id;
  j.iBatchID.iID = s.batchID;
  j.iService = s.service;
  j.iPriority = s.priority;
  j.iState = s.state;
  j.iProvider = s.provider;
  j.iPreferredProvider = s.preferredProvider;
  j.iConsumer = s.consumer;
  j.iUser = s.user;
  // gSOAP declares the bytes non-const, so bytesOf casts const away. Encoding only reads them, and
  // they must stay unchanged because later comparisons use the same samples.
  j.iName.__ptr = bytesOf(s.name);
  j.iName.__size = static_cast<int>(s.name.size());
  j.iIgnoreResults = s.ignoreResults;
  j.iStartTime = s.startTime;
  j.iSubmitTime = s.submitTime;
  j.iStateTime = s.stateTime;
  j.iCompleteTime = s.completeTime;
  j.iStatus.iPercentDone = s.percentDone;
  j.iStatus.iMillisecondsLeft = s.millisecondsLeft;
  j.iStatus.iItemsDone = s.itemsDone;
  j.iStatus.iTotalItems = s.totalItems;
  j.iStatus.iStatusName = s.statusName;
  j.iStatus.iStatusDetail = s.statusDetail;
  j.iErr.iDescription = s.errorDescription;
  j.iErr.iSeverity = s.errorSeverity;
  j.iNotify.iAddress = s.notifyAddress;
  j.iNotify.iPort = s.notifyPort;
  j.iNotify.iType = s.notifyType;
  j.iNotify.iNotifyErrors = s.notifyErrors;
  j.iNotify.iNotifyComplete = s.notifyComplete;
}

// Sizes are compared before the bytes, so memcmp stays within both buffers. An empty name skips
// memcmp, which must not be given a null pointer even for a length of 0.
bool same(const ns__JobInfo& j, const JobSample& s) {
  return j.iID.iID == s.id && j.iBatchID.iID == s.batchID && j.iService == s.service && j.iPriority == s.priority &&
         j.iState == s.state && j.iProvider == s.provider && j.iPreferredProvider == s.preferredProvider &&
         j.iConsumer == s.consumer && j.iUser == s.user && j.iName.__size == static_cast<int>(s.name.size()) &&
         (s.name.empty() || std::memcmp(j.iName.__ptr, s.name.data(), s.name.size()) == 0) &&
         j.iIgnoreResults == s.ignoreResults && j.iStartTime == s.startTime && j.iSubmitTime == s.submitTime &&
         j.iStateTime == s.stateTime && j.iCompleteTime == s.completeTime && j.iStatus.iPercentDone == s.percentDone &&
         j.iStatus.iMillisecondsLeft == s.millisecondsLeft && j.iStatus.iItemsDone == s.itemsDone &&
         j.iStatus.iTotalItems == s.totalItems && j.iStatus.iStatusName == s.statusName &&
         j.iStatus.iStatusDetail == s.statusDetail && j.iErr.iDescription == s.errorDescription &&
         j.iErr.iSeverity == s.errorSeverity && j.iNotify.iAddress == s.notifyAddress &&
         j.iNotify.iPort == s.notifyPort && j.iNotify.iType == s.notifyType &&
         j.iNotify.iNotifyErrors == s.notifyErrors && j.iNotify.iNotifyComplete == s.notifyComplete;
}

// The reply's records: record i is sample i % kJobSamples.
std::unique_ptr<ns__ListJobsInfoResponse> listResponse(int n) {
  auto response = std::make_unique<ns__ListJobsInfoResponse>();
  response->JobInfo.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) fill(response->JobInfo[static_cast<std::size_t>(i)], jobSample(i));
  return response;
}

// SubmitJob's request: the job description as WriterBench.cpp's request has
// it (name and priority set, the dates a job description gets when made)
// and n text parameters.
struct SubmitJob {
  // Holds pointers into name and parameters below, so both must stay in place, unchanged, while
  // request is in use. A copied SubmitJob would still point into its source.
  ns__SubmitJobRequest request;
  std::vector<ParameterSample> parameters;
  std::string name = kSubmitJobName;

  explicit SubmitJob(int n) {
    request.connectionID = kSubmitConnection;
    request.serviceName = kSubmitService;
    ns__JobInfo& info = request.jobInfo;
    info.iName.__ptr = bytesOf(name);
    info.iName.__size = static_cast<int>(name.size());
    info.iPriority = kSubmitPriority;
    info.iStartTime = info.iSubmitTime = info.iStateTime = info.iCompleteTime = "2024-05-01T12:00:00.000Z00:00";
    // All parameters are stored before the next loop takes their addresses. push_back may
    // reallocate the vector, and the bytes of a string short enough to be kept inside its object
    // would move with it, leaving __ptr dangling.
    for (int i = 0; i < n; ++i) parameters.push_back(parameterSample(i));
    request.parameterList.iList.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      const ParameterSample& s = parameters[static_cast<std::size_t>(i)];
      ns__Parameter& p = request.parameterList.iList[static_cast<std::size_t>(i)];
      p.iName = s.name;
      p.iValue.__ptr = bytesOf(s.value);
      p.iValue.__size = static_cast<int>(s.value.size());
      p.iType.iType = "STRING";
      p.iType.iPrimitiveType = "STRING";
      p.iUIName = s.uiName;
      p.iUIDescription = s.uiDescription;
      p.iRequired = false;
      p.iCanBeArray = false;
    }
  }
};

// ---- gSOAP on memory --------------------------------------------------------

struct MemoryInput {
  // The first unread byte. receiveFromMemory advances it and lowers left by the same amount, so
  // next + left stays at the end of the input.
  const char* next;
  std::size_t left;
};

// The runtime calls this to refill its receive buffer. It gets at most what remains, and 0 once
// nothing is left, which means end of input: with 10 bytes left and a buffer of 4, the calls
// return 4, 4, 2 and 0.
std::size_t receiveFromMemory(struct soap* soap, char* buffer, std::size_t size) {
  auto* in = static_cast<MemoryInput*>(soap->user);
  const std::size_t n = std::min(size, in->left);
  std::memcpy(buffer, in->next, n);
  in->next += n;
  in->left -= n;
  return n;
}

// A message may arrive in several pieces, so each is appended; encode empties the string before
// the first. soap->user must point at a std::string here, not at a MemoryInput.
int sendToString(struct soap* soap, const char* bytes, std::size_t n) {
  static_cast<std::string*>(soap->user)->append(bytes, n);
  return SOAP_OK;
}

struct Context {
  struct soap* soap;
  // SOAP_C_UTFSTRING makes the runtime hold UTF-8 in plain char strings, both when reading and
  // when writing.
  Context() : soap(soap_new1(SOAP_C_UTFSTRING)) {
    soap->maxoccurs = static_cast<std::size_t>(-1);  // the default allows 100,000 items per container
    soap->fsend = sendToString;
    soap->frecv = receiveFromMemory;
  }
  ~Context() {
    // The order matters: soap_destroy deletes the C++ objects the context manages, soap_end frees
    // its remaining data, and only then may soap_free release the context itself.
    soap_destroy(soap);
    soap_end(soap);
    soap_free(soap);
  }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
};

// Writes the body element under tag as a document/literal SOAP 1.1
// envelope: the calls of a generated stub's send path, into out.
template <class T>
bool encode(struct soap* soap, const T& body, const char* tag, std::string& out) {
  out.clear();
  soap->user = &out;
  soap_begin(soap);
  soap->encodingStyle = nullptr;
  soap_serializeheader(soap);
  body.soap_serialize(soap);
  // Each call returns nonzero on error and || stops at the first one, so the parts of the envelope
  // are written in exactly this order and none follows a failure.
  const bool ok =
      !(soap_begin_send(soap) || soap_envelope_begin_out(soap) || soap_putheader(soap) || soap_body_begin_out(soap) ||
        body.soap_put(soap, tag, "") || soap_body_end_out(soap) || soap_envelope_end_out(soap) || soap_end_send(soap));
  // Runs after a failure too, so temporary data does not pile up in a context that a timed loop
  // uses again and again.
  soap_end(soap);
  return ok;
}

// Reads the reply from memory: the calls of a generated stub's receive path.
bool decode(struct soap* soap, const std::string& in, ns__ListJobsInfoResponse& response) {
  MemoryInput input{in.data(), in.size()};
  // input is a local, so this pointer is good only until decode returns; the next encode or decode
  // on the context sets it afresh.
  soap->user = &input;
  soap_begin(soap);
  // The getter reports failure by a null pointer where the other calls return a nonzero code,
  // hence its negation. What the runtime allocates for response, such as the bytes of iName,
  // belongs to the context, so response must be read before soap_end.
  return !(soap_begin_recv(soap) || soap_envelope_begin_in(soap) || soap_recv_header(soap) ||
           soap_body_begin_in(soap) ||
           !soap_get_ns__ListJobsInfoResponse(soap, &response, "ns:ListJobsInfoResponse", nullptr) ||
           soap_body_end_in(soap) || soap_envelope_end_in(soap) || soap_end_recv(soap));
}

const std::string& listReply(int n) {
  // Each size is built once per process. A std::map does not move its elements when others are
  // added, so a caller can hold the returned reference through a whole benchmark.
  static std::map<int, std::string> cache;
  auto it = cache.find(n);
  if (it == cache.end()) {
    // A context of its own, so that building the reply leaves nothing behind in the one being
    // measured.
    Context context;
    std::string bytes;
    encode(context.soap, *listResponse(n), "ns:ListJobsInfoResponse", bytes);
    it = cache.emplace(n, std::move(bytes)).first;
  }
  return it->second;
}

// ---- benchmarks --------------------------------------------------------------

// Decodes the reply and frees what the decode made; false when it failed
// or, with check, when a record differs from the one written.
bool decodeOnce(struct soap* soap, const std::string& bytes, int n, bool check) {
  auto response = std::make_unique<ns__ListJobsInfoResponse>();
  bool ok = decode(soap, bytes, *response) && response->JobInfo.size() == static_cast<std::size_t>(n);
  for (int i = 0; ok && check && i < n; ++i) ok = same(response->JobInfo[static_cast<std::size_t>(i)], jobSample(i));
  // The response came from make_unique, not from the context, so it is deleted here. The two calls
  // after it free what the runtime allocated while decoding, which keeps memory from growing with
  // the number of iterations.
  response.reset();
  soap_destroy(soap);
  soap_end(soap);
  return ok;
}

// The untimed first decode is checked record by record up to 10,000
// records, as the library's first decode is (ListDecodeBench.cpp).
void listDecode(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string& bytes = listReply(n);
  Context context;
  if (!decodeOnce(context.soap, bytes, n, n <= 10000)) {
    state.SkipWithError("gSOAP decoded a record that differs from the one written");
    return;
  }
  for (auto _ : state) {
    if (!decodeOnce(context.soap, bytes, n, false)) state.SkipWithError("gSOAP decode failed");
  }
  state.counters["reply_bytes"] = static_cast<double>(bytes.size());
}

void listEncode(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto response = listResponse(n);
  Context context;
  std::string out;
  // Room for the whole reply and 64 KiB more, reserved ahead so that growing the string is not
  // timed. listReply encodes the same records, so its size is the one to expect here.
  out.reserve(listReply(n).size() + 65536);
  encode(context.soap, *response, "ns:ListJobsInfoResponse", out);
  for (auto _ : state) {
    if (!encode(context.soap, *response, "ns:ListJobsInfoResponse", out)) state.SkipWithError("gSOAP encode failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}

void submitJobEncode(benchmark::State& state) {
  const SubmitJob job(static_cast<int>(state.range(0)));
  Context context;
  std::string out;
  // The size of this request is not known beforehand, so an untimed encode finds it and the
  // reserve follows.
  encode(context.soap, job.request, "ns:SubmitJobRequest", out);
  out.reserve(out.size() + 65536);
  for (auto _ : state) {
    if (!encode(context.soap, job.request, "ns:SubmitJobRequest", out)) state.SkipWithError("gSOAP encode failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}

// ru_maxrss is a high-water mark, in KiB on Linux. It does not fall when memory is freed, so work
// that stays below an earlier peak leaves it unchanged.
long peakKib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

void registerGsoapBenchmarks() {
  // The sizes and repetitions of the library's list figures.
  for (auto* fn : {listDecode, listEncode}) {
    const char* name = fn == listDecode ? "BM_Gsoap_ListDecode<JobInfo>" : "BM_Gsoap_ListEncode<JobInfo>";
    benchmark::RegisterBenchmark(name, fn)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
    // Iterations applies to a whole registration, so the largest size gets one of its own, under
    // the same name, and runs once.
    benchmark::RegisterBenchmark(name, fn)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("BM_Gsoap_SubmitJob_Encode", submitJobEncode)
      ->Arg(1000)
      ->Arg(10000)
      ->Unit(benchmark::kMillisecond);
}

int gsoapWriteListReply(int entries, const char* file) {
  // Binary mode keeps the bytes as encoded. The stream is a temporary, so the file is flushed and
  // closed at the end of this statement.
  std::ofstream(file, std::ios::binary) << listReply(entries);
  return 0;
}

int gsoapPeakMemory(const std::string& bytes) {
  // Taken with bytes already in memory, so the reply text counts in both figures and the
  // difference comes from the context and the decode.
  const long before = peakKib();
  // Declared before response so that it is destroyed after it: locals go in reverse order.
  Context context;
  ns__ListJobsInfoResponse response;
  const bool ok = decode(context.soap, bytes, response);
  const long after = peakKib();
  std::printf("entries=%zu reply_bytes=%zu peak_before_kib=%ld peak_after_kib=%ld\n", response.JobInfo.size(),
              bytes.size(), before, after);
  // A reply that decodes to no records counts as a failure as well, so a list of 0 entries gives
  // 1.
  return ok && !response.JobInfo.empty() ? 0 : 1;
}

}  // namespace jexbench
