// The login throttle: failed login attempts, counted in memory in tables of
// fixed size whose keys are 16-byte keyed hashes (BLAKE2b, with a key drawn
// at start), never the names or addresses themselves, so that what clients
// send cannot make the throttle grow or switch it off.
//
// Three counts, each in a table of at most maxEntries entries:
// - per address (an IPv6 address by its /64 prefix): every failure from it,
//   with or without a password check. From the fifth on, each failure locks
//   the address for 1 s, then 2, 4, 8, 16 and 30 s (the most) from that
//   failure. An attempt from a locked address waits until the lock ends and
//   is then checked as usual.
// - per (account, address): failed password checks of Connect. The same
//   schedule; while it is locked, a Connect for that account from that
//   address is not checked at all: its reply (BAD_USER_OR_PASSWORD) is held
//   until the lock ends.
// - per account: failed password checks from every address. Once it holds
//   five, Connects for the account from addresses that have failed for it
//   get one password check a second between them; the others are refused
//   unchecked, held until the next second. An address that has not failed
//   for the account is never held or refused because of the account's count.
// A failing reply is held as long as the longest lock it sets. Failures that
// involve no password check (ChangePassword's BAD_CONNECTION_ID and
// INSUFFICIENT_PRIVILEGES) count against the address only.
//
// A full table forgets its least recently failed entry (it never stops
// counting); entries are also forgotten 15 minutes after their last failure.
// A successful Connect clears its (account, address) count. All times come
// from one clock, steady by default (a step of the wall clock neither
// lengthens nor shortens a lock); tests inject their own. Thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace jexbroker {

class Throttle {
 public:
  // Milliseconds on a clock that never steps back.
  using Clock = std::function<std::int64_t()>;
  static std::int64_t steadyMs();

  struct Verdict {
    std::int64_t refuseMs = 0;  // > 0: refuse unchecked, holding the reply this long
    std::int64_t deferMs = 0;   // > 0: run the attempt again after this long
  };

  explicit Throttle(std::size_t maxEntries = kMaxEntries, Clock clock = steadyMs);

  // Before a Connect's password check. mayDefer: false for an attempt that
  // already waited once for its address's lock (it then runs regardless).
  Verdict beforeConnect(std::string_view account, std::string_view address, bool mayDefer);
  // Before another guarded attempt (ChangePassword): the address's lock only.
  Verdict beforeOther(std::string_view address, bool mayDefer);
  // A failed password check; returns how long its reply is held.
  std::int64_t failedCheck(std::string_view account, std::string_view address);
  // A failure without a password check; returns how long its reply is held.
  std::int64_t failedWithoutCheck(std::string_view address);
  void succeeded(std::string_view account, std::string_view address);
  // Forgets counts 15 minutes after their last failure.
  void sweep();

  // Entries held over the three tables.
  std::size_t entries();

  static constexpr int kFreeFailures = 5;
  static constexpr std::int64_t kMaxDelayMs = 30000;
  static constexpr std::int64_t kAccountCheckEveryMs = 1000;
  static constexpr std::int64_t kForgetMs = 15 * 60 * 1000;
  static constexpr std::size_t kMaxEntries = 100000;  // per table
  // Names longer than an account name may be are refused before counting.
  static constexpr std::size_t kMaxNameBytes = 255;
  // The lock a failure count sets.
  static std::int64_t delayFor(int failures);

 private:
  using Key = std::array<unsigned char, 16>;
  struct KeyHash {
    std::size_t operator()(const Key& k) const;
  };
  struct Entry {
    Key key{};
    int failures = 0;
    std::int64_t lastMs = 0;
    std::int64_t lockedUntilMs = 0;
    std::int64_t nextCheckMs = 0;  // accounts: when the next check from a failing address may run
  };
  // Entries in the order of their last failure, least recent first.
  class Table {
   public:
    explicit Table(std::size_t max) : max_(max) {}
    Entry* find(const Key& k);
    // The entry, made when missing (evicting the least recently failed one
    // when full), marked as failed now.
    Entry& fail(const Key& k, std::int64_t nowMs);
    void erase(const Key& k);
    void forgetBefore(std::int64_t ms);
    std::size_t size() const { return index_.size(); }

   private:
    std::size_t max_;
    std::list<Entry> order_;
    std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> index_;
  };

  Key key(char kind, std::string_view a, std::string_view b = {}) const;
  Key addressKey(std::string_view address) const;
  Key pairKey(std::string_view account, std::string_view address) const;
  static std::int64_t lockLeft(const Entry* e, std::int64_t nowMs);
  static std::int64_t failOne(Entry& e, std::int64_t nowMs);

  Clock clock_;
  std::array<unsigned char, 32> secret_{};
  std::mutex m_;
  Table addresses_, pairs_, accounts_;
};

}  // namespace jexbroker
