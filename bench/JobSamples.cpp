/*
 * Makes the job and parameter texts that the benchmarks put on the wire. make derives a record
 * from its index alone: mix scatters the index over 64 bits, and shifts and remainders of that
 * value choose the members, so each run yields the same data. jobSample builds the whole set on
 * its first call and hands out references into it, while parameterSample makes a new value per
 * call.
 */
#include "JobSamples.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace jexbench {
namespace {

// A well-mixed 64-bit value of i (the splitmix64 finaliser), so that the
// members of one sample do not move in step.
std::uint64_t mix(std::uint64_t x) {
  // Unsigned arithmetic wraps, as the mixing needs. Each step can be undone, so different inputs
  // give different results.
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

template <class... A>
std::string format(const char* f, A... args) {
  char buffer[256];
  // snprintf returns the length it wanted, not the length it wrote: for a text of 300 characters n
  // is 300, and 255 are kept.
  const int n = std::snprintf(buffer, sizeof buffer, f, args...);
  if (n < 0) return std::string();
  return std::string(buffer, std::min(static_cast<std::size_t>(n), sizeof buffer - 1));
}

// A job identifier in the broker's form.
std::string jobId(std::uint64_t seed) {
  const std::uint64_t a = mix(seed);
  const std::uint64_t b = mix(seed ^ 0x5bd1e995);
  // The groups take the upper 32 bits of a, its next 16, the upper 16 bits of b and its lower 48,
  // so an identifier has 32 characters.
  return format("J%08" PRIx64 "-%04" PRIx64 "-%04" PRIx64 "-%012" PRIx64, a >> 32, (a >> 16) & 0xffff, b >> 48,
                b & 0xffffffffffffULL);
}

// A date in the broker's text form, t seconds into 2024 (months of 28 days).
std::string date(std::uint64_t t, int millis) {
  // For t = 1000000: month 1, day 1 + 11, 277 % 24 = 13 hours, 16666 % 60 = 46 minutes and 40
  // seconds, giving 2024-01-12T13:46:40.
  return format("2024-%02d-%02dT%02d:%02d:%02d.%03dZ00:00", static_cast<int>(1 + (t / 2419200) % 12),
                static_cast<int>(1 + (t / 86400) % 28), static_cast<int>((t / 3600) % 24),
                static_cast<int>((t / 60) % 60), static_cast<int>(t % 60), millis % 1000);
}

const char* const kServices[] = {"render", "transcode", "nightly-report", "geometry-bake"};
const char* const kStatus[] = {"queued", "dispatched", "running", "completing", "finished", "failed"};

JobSample make(int i) {
  const std::uint64_t r = mix(static_cast<std::uint64_t>(i));
  JobSample s;
  s.id = jobId(static_cast<std::uint64_t>(i));
  // Records share a batch in groups of eight, except every fourth, which has none: 9, 10, 11, 13,
  // 14 and 15 use i / 8 = 1. The offset keeps batch seeds apart from the job seeds.
  s.batchID = i % 4 == 0 ? std::string() : jobId(0x100000000ULL + static_cast<std::uint64_t>(i / 8));
  s.service = kServices[r % 4];
  s.priority = static_cast<int>(r % 10);
  s.state = static_cast<int>((r >> 8) % 5);
  s.provider = format("node-%03d.farm.example.net", static_cast<int>((r >> 16) % 400));
  s.preferredProvider =
      (r >> 24) % 3 ? std::string() : format("node-%03d.farm.example.net", static_cast<int>((r >> 28) % 400));
  s.consumer = format("ws-%04d.desk.example.net", static_cast<int>((r >> 32) % 5000));
  s.user = format("artist.%04d", static_cast<int>((r >> 40) % 3000));
  s.name = format("Shot %04d seq %03d lighting pass %d, frames 1001-%d", i % 10000, i % 997, static_cast<int>(r % 9),
                  1001 + static_cast<int>((r >> 12) % 500));
  s.ignoreResults = (r >> 44) % 13 == 0;
  const std::uint64_t t = 1000000 + static_cast<std::uint64_t>(i) * 37;
  const int ms = static_cast<int>((r >> 4) % 1000);
  s.submitTime = date(t, ms);
  s.startTime = date(t + 11, ms + 250);
  s.stateTime = date(t + 23, ms + 10);
  // States run from 0 to 4; only 3 and 4 get a completion time of their own.
  s.completeTime = s.state >= 3 ? date(t + 97, ms + 500) : s.stateTime;
  s.percentDone = static_cast<double>((r >> 20) % 401) * 0.25;
  s.millisecondsLeft = static_cast<int>((r >> 5) % 3600000);
  s.totalItems = 240;
  // Drawn separately from percentDone, so the two need not agree.
  s.itemsDone = static_cast<int>((r >> 9) % 241);
  s.statusName = kStatus[(r >> 3) % 6];
  s.statusDetail =
      format("frame %d of 240 on %d threads & writing tiles to seq%03d", s.itemsDone, 1 << ((r >> 50) % 6), i % 997);
  s.errorDescription =
      (r >> 36) % 5 ? std::string() : std::string("worker reported a recoverable cache miss; retrying");
  s.errorSeverity = static_cast<int>((r >> 52) % 4);
  s.notifyAddress = (r >> 54) % 2 ? std::string() : format("notify-%02d.example.net", static_cast<int>((r >> 56) % 32));
  s.notifyPort = 5000 + static_cast<int>((r >> 13) % 1000);
  s.notifyType = static_cast<int>((r >> 17) % 3);
  s.notifyErrors = (r >> 21) & 1;
  s.notifyComplete = (r >> 22) & 1;
  return s;
}

}  // namespace

// i must not be negative; 130 gives sample 2. The vector is never changed after it is built, so
// references and pointers into its texts stay valid, which the gSOAP records rely on.
const JobSample& jobSample(int i) {
  static const std::vector<JobSample> samples = [] {
    std::vector<JobSample> v;
    for (int k = 0; k < kJobSamples; ++k) v.push_back(make(k));
    return v;
  }();
  return samples[static_cast<std::size_t>(i % kJobSamples)];
}

ParameterSample parameterSample(int i) {
  const std::string k = std::to_string(i);
  return {"frame" + k, "/projects/demo/frames/f" + k + ".exr", "Frame " + k, "input frame"};
}

}  // namespace jexbench
