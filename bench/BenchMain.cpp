// The benchmark program. Without options of its own it runs the Google
// Benchmark suite (any --benchmark_* option applies), with the gSOAP peer's
// benchmarks when it was built with them. More modes serve the peak-memory
// figures of list decoding, each in a fresh process:
//
//   jex_bench --write-list-reply CLASS ENTRIES FILE   writes a reply body
//   jex_bench --peak-memory CLASS FILE                decodes it once through
//       the library and prints "entries=N reply_bytes=B peak_before_kib=P0
//       peak_after_kib=P1" (the process's peak resident size before and
//       after the decode; the reply text is held before it)
//   jex_bench --write-list-reply gsoap:JobInfo ENTRIES FILE
//   jex_bench --peak-memory gsoap:JobInfo FILE        the same for the gSOAP
//       peer's reply of the same records, decoded the same way
//   jex_bench --write-list-reply client:JobInfo ENTRIES FILE
//   jex_bench --peak-memory client:JobInfo FILE       the JobInfo reply read
//       through jex::Client into plain values
//   jex_bench --list-kinds                            prints the CLASS names
//       (client:JobInfo, then gsoap:JobInfo last when the peer is built in)
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "ListReplies.h"
#ifdef JEX_BENCH_GSOAP
#include "GsoapPeer.h"
#endif

namespace jexbench {
void registerListDecodeBenchmarks();
}

namespace {

long peakKib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

const jexbench::ListEntryKind& kindOrExit(const char* className) {
  const jexbench::ListEntryKind* kind = jexbench::findListEntryKind(className);
  if (kind == nullptr) {
    std::fprintf(stderr, "no list entry kind %s\n", className);
    std::exit(2);
  }
  return *kind;
}

constexpr const char* kGsoapJobInfo = "gsoap:JobInfo";
// The JobInfo replies read through jex::Client.
constexpr const char* kClientJobInfo = "client:JobInfo";

int writeListReply(const char* className, int entries, const char* file) {
#ifdef JEX_BENCH_GSOAP
  if (std::strcmp(className, kGsoapJobInfo) == 0) return jexbench::gsoapWriteListReply(entries, file);
#endif
  if (std::strcmp(className, kClientJobInfo) == 0) className = "JobInfo";
  const jexbench::ListReply reply = kindOrExit(className).make(entries);
  std::ofstream(file, std::ios::binary) << reply.body;
  return 0;
}

// The file's bytes in a string of exactly their size (a string grown while
// reading would leave a peak of its own that differs from reply to reply).
std::string readFile(const char* file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  std::string bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
  in.seekg(0);
  in.read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

int peakMemory(const char* className, const char* file) {
  const std::string body = readFile(file);
#ifdef JEX_BENCH_GSOAP
  if (std::strcmp(className, kGsoapJobInfo) == 0) return jexbench::gsoapPeakMemory(body);
#endif
  if (std::strcmp(className, kClientJobInfo) == 0) {
    const long before = peakKib();
    const std::size_t n = jexbench::decodeThroughClient(body);
    const long after = peakKib();
    std::printf("entries=%zu reply_bytes=%zu peak_before_kib=%ld peak_after_kib=%ld\n", n, body.size(), before, after);
    return n == 0 ? 1 : 0;
  }
  const jexbench::ListEntryKind& kind = kindOrExit(className);
  const long before = peakKib();
  const std::size_t n = jexbench::decodeThroughLibrary(body, kind);
  const long after = peakKib();
  std::printf("entries=%zu reply_bytes=%zu peak_before_kib=%ld peak_after_kib=%ld\n", n, body.size(), before, after);
  return n == 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--write-list-reply") == 0)
    return writeListReply(argv[2], std::atoi(argv[3]), argv[4]);
  if (argc == 4 && std::strcmp(argv[1], "--peak-memory") == 0) return peakMemory(argv[2], argv[3]);

  if (argc == 2 && std::strcmp(argv[1], "--list-kinds") == 0) {
    for (int i = 0; i < jexbench::kListEntryKindCount; ++i) std::printf("%s\n", jexbench::kListEntryKinds[i].className);
    std::printf("%s\n", kClientJobInfo);
#ifdef JEX_BENCH_GSOAP
    std::printf("%s\n", kGsoapJobInfo);
#endif
    return 0;
  }

  jexbench::registerListDecodeBenchmarks();
#ifdef JEX_BENCH_GSOAP
  jexbench::registerGsoapBenchmarks();
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
