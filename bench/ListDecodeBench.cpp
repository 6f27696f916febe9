// List decoding: a list reply of N entries decoded through the library from
// memory, beside a plain DOM parse of the same envelope and of its CDATA
// document. One pair of benchmarks per entry class of kListEntryKinds.
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>

#include "ListReplies.h"
#include "jex/value/JexList.h"

namespace jexbench {
namespace {

const ListReply& replyFor(const ListEntryKind& kind, int n) {
  static std::map<std::pair<std::string, int>, ListReply> cache;
  auto key = std::make_pair(std::string(kind.className), n);
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, kind.make(kind.className, n)).first;
  return it->second;
}

void libraryDecode(benchmark::State& state, const ListEntryKind* kind) {
  const int n = static_cast<int>(state.range(0));
  const ListReply& reply = replyFor(*kind, n);
  for (auto _ : state) {
    if (decodeThroughLibrary(reply.body, kind->className) != static_cast<std::size_t>(n))
      state.SkipWithError("wrong number of entries");
  }
  state.counters["reply_bytes"] = static_cast<double>(reply.body.size());
}

void plainParses(benchmark::State& state, const ListEntryKind* kind) {
  const int n = static_cast<int>(state.range(0));
  const ListReply& reply = replyFor(*kind, n);
  const std::string entryName = std::string(jex::detail::kPackagePrefix) + kind->className;
  for (auto _ : state) {
    if (plainParse(reply.body, kListMember) != 1 ||
        plainParse(reply.cdata, entryName.c_str()) != static_cast<std::size_t>(n))
      state.SkipWithError("wrong number of entries");
  }
  state.counters["reply_bytes"] = static_cast<double>(reply.body.size());
}

// Entries that refer to multi-reference elements: the same decoding path.
void libraryDecodeReferences(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  static std::map<int, ListReply> cache;
  auto it = cache.find(n);
  if (it == cache.end()) it = cache.emplace(n, referenceListReply(n)).first;
  for (auto _ : state) {
    if (decodeThroughLibrary(it->second.body, "JobID") != static_cast<std::size_t>(n))
      state.SkipWithError("wrong number of entries");
  }
  state.counters["reply_bytes"] = static_cast<double>(it->second.body.size());
}

}  // namespace

void registerListDecodeBenchmarks() {
  benchmark::RegisterBenchmark("BM_ListDecode_References<JobID>", libraryDecodeReferences)
      ->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
  for (int i = 0; i < kListEntryKindCount; ++i) {
    const ListEntryKind* kind = &kListEntryKinds[i];
    const std::string suffix = std::string("<") + kind->className + ">";
    // 100,000 entries: one iteration per run (a JobInfo reply of that size
    // takes seconds), three runs, so that the median is not the first run,
    // which also pays for the process growing to its peak.
    for (const char* family : {"BM_ListDecode_Library", "BM_ListDecode_PlainParse"}) {
      const auto run = std::string(family) == "BM_ListDecode_Library" ? libraryDecode : plainParses;
      benchmark::RegisterBenchmark((family + suffix).c_str(), run, kind)
          ->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark((family + suffix).c_str(), run, kind)
          ->Arg(100000)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
    }
  }
}

}  // namespace jexbench
