// The login throttle: failed Connect and ChangePassword attempts, counted
// for the account they name and for the address they come from, in memory.
//
// From the fifth failure on, each further failure sets a lock that grows
// with the count (1 s, 2 s, 4 s, ... up to 30 s from the last failure), and
// the failing reply is held for that long. While an account is locked, a
// Connect naming it is not checked at all: its reply (BAD_USER_OR_PASSWORD)
// is held until the lock ends. While an address is locked, its attempts
// wait until the lock ends and are then checked as usual. Holding is done
// by the HTTP side on a timer, so no worker waits and other clients are
// served meanwhile. Once an account has reached the threshold, only one
// attempt for it is checked at a time: others arriving meanwhile count as
// locked for a second. A successful Connect clears its account's count;
// counts are forgotten 15 minutes after their last failure. Thread-safe.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace jexbroker {

class Throttle {
 public:
  struct Verdict {
    std::int64_t accountLockedMs = 0;  // time left on the account's lock
    std::int64_t addressLockedMs = 0;  // time left on the address's lock
    bool marked = false;               // finished() must follow
  };
  // Before an attempt. When the attempt may go on (no lock), it is marked
  // as being checked until finished() is called for the account.
  Verdict before(const std::string& account, const std::string& address, std::int64_t nowMs);
  void finished(const std::string& account);
  // Records a failure; returns how long its reply is held (0 below the
  // threshold).
  std::int64_t failed(const std::string& account, const std::string& address, std::int64_t nowMs);
  void succeeded(const std::string& account);
  // Forgets old counts.
  void sweep(std::int64_t nowMs);

  static constexpr int kFreeFailures = 5;
  static constexpr std::int64_t kMaxDelayMs = 30000;
  static constexpr std::int64_t kForgetMs = 15 * 60 * 1000;
  static constexpr std::size_t kMaxEntries = 100000;  // per kind; beyond, new names are not counted
  // The lock a failure count sets.
  static std::int64_t delayFor(int failures);

 private:
  struct Entry {
    int failures = 0;
    std::int64_t lastMs = 0;
    std::int64_t lockedUntilMs = 0;
    int checking = 0;  // attempts past before() and not finished
  };
  using Table = std::unordered_map<std::string, Entry>;
  std::int64_t fail(Table& t, const std::string& key, std::int64_t nowMs);
  static std::int64_t left(const Table& t, const std::string& key, std::int64_t nowMs);

  std::mutex m_;
  Table accounts_, addresses_;
};

}  // namespace jexbroker
