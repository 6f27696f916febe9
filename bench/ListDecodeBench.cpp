// Decoding: list replies of N entries decoded through the library from
// memory, beside a plain parse of the same envelope and of its CDATA
// document, one pair of benchmarks per entry class of kListEntryKinds; a
// list whose entries refer to multi-reference elements; and one record
// whose element holds N extra members or N attributes. The first decode of
// every reply of up to 10,000 entries is checked entry by entry against the
// records written, outside the timing (a reply of 100,000 entries holds the
// same records again and is checked by its count). Every benchmark decodes
// (or parses) its reply once before the timing, as the gSOAP peer does, so
// that no size is timed on memory the process has never touched while
// another is timed on memory it reuses.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>

#include "ListReplies.h"

namespace jexbench {
namespace {

constexpr int kCheckedUpTo = 10000;

const ListReply& replyFor(const ListEntryKind& kind, int n) {
  static std::map<std::pair<const ListEntryKind*, int>, ListReply> cache;
  auto key = std::make_pair(&kind, n);
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, kind.make(n)).first;
  return it->second;
}

// The untimed first decode: checked entry by entry up to kCheckedUpTo
// entries, by its count above.
bool checked(benchmark::State& state, const ListEntryKind& kind, const ListReply& reply, int n) {
  const bool same = n <= kCheckedUpTo ? kind.check(reply.body, n)
                                      : decodeThroughLibrary(reply.body, kind) == static_cast<std::size_t>(n);
  if (!same) state.SkipWithError("the decoded entries differ from the records written");
  return same;
}

void libraryDecode(benchmark::State& state, const ListEntryKind* kind) {
  const int n = static_cast<int>(state.range(0));
  const ListReply& reply = replyFor(*kind, n);
  if (!checked(state, *kind, reply, n)) return;
  for (auto _ : state) {
    if (decodeThroughLibrary(reply.body, *kind) != static_cast<std::size_t>(n))
      state.SkipWithError("wrong number of entries");
  }
  state.counters["reply_bytes"] = static_cast<double>(reply.body.size());
}

void plainParses(benchmark::State& state, const ListEntryKind* kind) {
  const int n = static_cast<int>(state.range(0));
  const ListReply& reply = replyFor(*kind, n);
  const std::string entryName = std::string("com.zarq.jex.utils.") + kind->className;
  plainParse(reply.body, kind->member);
  plainParse(reply.cdata, entryName.c_str());
  for (auto _ : state) {
    if (plainParse(reply.body, kind->member) != 1 ||
        plainParse(reply.cdata, entryName.c_str()) != static_cast<std::size_t>(n))
      state.SkipWithError("wrong number of entries");
  }
  state.counters["reply_bytes"] = static_cast<double>(reply.body.size());
}

// The same JobInfo replies read through jex::Client into plain values.
void clientDecode(benchmark::State& state, const ListEntryKind* kind) {
  const int n = static_cast<int>(state.range(0));
  const ListReply& reply = replyFor(*kind, n);
  const bool same = n <= kCheckedUpTo ? checkClientDecode(reply.body, n)
                                      : decodeThroughClient(reply.body) == static_cast<std::size_t>(n);
  if (!same) {
    state.SkipWithError("the values read differ from the records written");
    return;
  }
  for (auto _ : state) {
    if (decodeThroughClient(reply.body) != static_cast<std::size_t>(n)) state.SkipWithError("wrong number of entries");
  }
  state.counters["reply_bytes"] = static_cast<double>(reply.body.size());
}

std::string recordReplyFor(int n, bool attributes) { return attributes ? recordReply(0, n) : recordReply(n, 0); }

// One record with n extra members (or attributes), checked on every decode.
void recordDecode(benchmark::State& state, bool attributes) {
  const int n = static_cast<int>(state.range(0));
  const std::string body = recordReplyFor(n, attributes);
  if (!decodeRecordThroughLibrary(body)) state.SkipWithError("the record read differs from the one written");
  for (auto _ : state) {
    if (!decodeRecordThroughLibrary(body)) state.SkipWithError("the record read differs from the one written");
  }
  state.counters["reply_bytes"] = static_cast<double>(body.size());
}

// The plain parse of the same reply: the floor of its decode.
void recordPlainParse(benchmark::State& state, bool attributes) {
  const int n = static_cast<int>(state.range(0));
  const std::string body = recordReplyFor(n, attributes);
  plainParse(body, "iExtra");
  for (auto _ : state) {
    if (plainParse(body, "iExtra") != static_cast<std::size_t>(attributes ? 0 : n))
      state.SkipWithError("wrong number of extra members");
  }
  state.counters["reply_bytes"] = static_cast<double>(body.size());
}

// Repeated for at least the minimum time; a reply that takes seconds to
// decode (100,000 JobInfo entries) once per run.
template <class F, class... A>
void registerSizes(const std::string& name, bool slowAtLargest, F fn, A... args) {
  benchmark::RegisterBenchmark(name.c_str(), fn, args...)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
  auto* largest = benchmark::RegisterBenchmark(name.c_str(), fn, args...)->Arg(100000)->Unit(benchmark::kMillisecond);
  if (slowAtLargest) largest->Iterations(1);
}

}  // namespace

void registerListDecodeBenchmarks() {
  for (int i = 0; i < kListEntryKindCount; ++i) {
    const ListEntryKind* kind = &kListEntryKinds[i];
    const std::string suffix = std::string("<") + kind->className + ">";
    const bool slow = std::string(kind->className) == "JobInfo";
    registerSizes("BM_ListDecode_Library" + suffix, slow, libraryDecode, kind);
    registerSizes("BM_ListDecode_PlainParse" + suffix, slow, plainParses, kind);
  }
  registerSizes("BM_ListDecode_Client<JobInfo>", true, clientDecode, findListEntryKind("JobInfo"));
  registerSizes("BM_ListDecode_References<JobID>", false, libraryDecode, &referenceListKind());
  registerSizes("BM_RecordDecode_Members", false, recordDecode, false);
  registerSizes("BM_RecordDecode_Attributes", false, recordDecode, true);
  registerSizes("BM_RecordDecode_PlainParse_Members", false, recordPlainParse, false);
  registerSizes("BM_RecordDecode_PlainParse_Attributes", false, recordPlainParse, true);
}

}  // namespace jexbench
