/*
 * Turns failed logins, counted per address, per pair and per account, into milliseconds to wait. A
 * caller asks before an attempt and reports the outcome after it: failures make entries, while the
 * questions only look them up, apart from booking an account's next check. The tables are touched
 * only under m_. Each Table pairs a list in order of last failure with an index of iterators into
 * it, and the two must change together.
 */
#include "Throttle.h"

#include <arpa/inet.h>
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace jexbroker {

std::int64_t Throttle::steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int64_t Throttle::delayFor(int failures) {
  if (failures < kFreeFailures) return 0;
  // The fifth failure shifts by 0 and gives 1000 ms, the ninth by 4 for 16000, and the tenth's
  // 32000 is cut to 30000. Capping the shift at 15 keeps the result within 64 bits however high
  // the count climbs.
  int doublings = std::min(failures - kFreeFailures, 15);
  return std::min<std::int64_t>(kMaxDelayMs, std::int64_t{1000} << doublings);
}

std::size_t Throttle::KeyHash::operator()(const Key& k) const {
  std::size_t h;
  // The map still compares whole keys, so two that agree in these bytes merely share a bucket.
  std::memcpy(&h, k.data(), sizeof h);  // already a keyed hash
  return h;
}

Throttle::Entry* Throttle::Table::find(const Key& k) {
  auto it = index_.find(k);
  return it == index_.end() ? nullptr : &*it->second;
}

Throttle::Entry& Throttle::Table::fail(const Key& k, std::int64_t nowMs) {
  auto it = index_.find(k);
  if (it != index_.end()) {
    // Splicing relinks the node without copying it, so the iterator in index_ stays valid and the
    // count and lock survive.
    order_.splice(order_.end(), order_, it->second);
  } else {
    // Makes room before adding, so that the size stays at max_. The index entry goes first because
    // its key is read from the list node.
    if (index_.size() >= max_ && !order_.empty()) {
      index_.erase(order_.front().key);
      order_.pop_front();
    }
    order_.push_back(Entry{});
    order_.back().key = k;
    it = index_.emplace(k, std::prev(order_.end())).first;
  }
  it->second->lastMs = nowMs;
  return *it->second;
}

void Throttle::Table::erase(const Key& k) {
  auto it = index_.find(k);
  if (it == index_.end()) return;
  order_.erase(it->second);
  index_.erase(it);
}

void Throttle::Table::forgetBefore(std::int64_t ms) {
  // Relies on the list being sorted by lastMs: the first entry young enough ends the loop.
  while (!order_.empty() && order_.front().lastMs < ms) {
    index_.erase(order_.front().key);
    order_.pop_front();
  }
}

Throttle::Throttle(std::size_t maxEntries, Clock clock)
    : clock_(std::move(clock)), addresses_(maxEntries), pairs_(maxEntries), accounts_(maxEntries) {
  randombytes_buf(secret_.data(), secret_.size());
}

Throttle::Key Throttle::key(char kind, std::string_view a, std::string_view b) const {
  Key out;
  crypto_generichash_state st;
  crypto_generichash_init(&st, secret_.data(), secret_.size(), out.size());
  // Kind and length first, so that no two (a, b) give the same input.
  unsigned char head[9];
  head[0] = static_cast<unsigned char>(kind);
  // ("ab", "c") and ("a", "bc") join to the same bytes, but the lengths 2 and 1 tell them apart.
  std::uint64_t n = a.size();
  std::memcpy(head + 1, &n, sizeof n);
  crypto_generichash_update(&st, head, sizeof head);
  crypto_generichash_update(&st, reinterpret_cast<const unsigned char*>(a.data()), a.size());
  crypto_generichash_update(&st, reinterpret_cast<const unsigned char*>(b.data()), b.size());
  crypto_generichash_final(&st, out.data(), out.size());
  return out;
}

namespace {

// The part of an address that identifies a client: an IPv4 address whole,
// an IPv6 address by its /64 prefix (one site's or one host's addresses).
std::string addressIdentity(std::string_view text) {
  std::string s(text);
  unsigned char raw[16];
  if (inet_pton(AF_INET, s.c_str(), raw) == 1) return std::string("4") + std::string(reinterpret_cast<char*>(raw), 4);
  if (inet_pton(AF_INET6, s.c_str(), raw) == 1) return std::string("6") + std::string(reinterpret_cast<char*>(raw), 8);
  // Text that parses as neither kind is still counted, under its own spelling.
  return "?" + s;
}

}  // namespace

Throttle::Key Throttle::addressKey(std::string_view address) const { return key('A', addressIdentity(address)); }

Throttle::Key Throttle::pairKey(std::string_view account, std::string_view address) const {
  return key('P', account, addressIdentity(address));
}

std::int64_t Throttle::lockLeft(const Entry* e, std::int64_t nowMs) {
  return e ? std::max<std::int64_t>(0, e->lockedUntilMs - nowMs) : 0;
}

std::int64_t Throttle::failOne(Entry& e, std::int64_t nowMs) {
  ++e.failures;
  std::int64_t d = delayFor(e.failures);
  if (d > 0) e.lockedUntilMs = std::max(e.lockedUntilMs, nowMs + d);
  return d;
}

Throttle::Verdict Throttle::beforeConnect(std::string_view account, std::string_view address, bool mayDefer) {
  Key ak = addressKey(address), pk = pairKey(account, address), nk = key('N', account);
  std::lock_guard<std::mutex> lock(m_);
  const std::int64_t now = clock_();
  Verdict v;
  Entry* pair = pairs_.find(pk);
  // The pair's lock comes first and ignores mayDefer, so an attempt run again after its wait can
  // still be refused.
  if ((v.refuseMs = lockLeft(pair, now)) > 0) return v;
  if (mayDefer && (v.deferMs = lockLeft(addresses_.find(ak), now)) > 0) return v;
  // Guesses from addresses that have failed for this account share one
  // check a second once the account has failed often enough.
  if (pair && pair->failures > 0) {
    Entry* acc = accounts_.find(nk);
    if (acc && acc->failures >= kFreeFailures) {
      if (now < acc->nextCheckMs) {
        v.refuseMs = acc->nextCheckMs - now;
        return v;
      }
      // Books the slot under the same mutex hold that tested it, so two callers cannot both pass.
      // A check at 10000 sets 11000, and one at 10400 is refused for 600 ms.
      acc->nextCheckMs = now + kAccountCheckEveryMs;
    }
  }
  return v;
}

Throttle::Verdict Throttle::beforeOther(std::string_view address, bool mayDefer) {
  Key ak = addressKey(address);
  std::lock_guard<std::mutex> lock(m_);
  Verdict v;
  if (mayDefer) v.deferMs = lockLeft(addresses_.find(ak), clock_());
  return v;
}

std::int64_t Throttle::failedCheck(std::string_view account, std::string_view address) {
  Key ak = addressKey(address), pk = pairKey(account, address), nk = key('N', account);
  std::lock_guard<std::mutex> lock(m_);
  const std::int64_t now = clock_();
  std::int64_t a = failOne(addresses_.fail(ak, now), now);
  std::int64_t p = failOne(pairs_.fail(pk, now), now);
  // The account gets a count but no lock; beforeConnect does the limiting from it.
  ++accounts_.fail(nk, now).failures;
  return std::max(a, p);
}

std::int64_t Throttle::failedWithoutCheck(std::string_view address) {
  Key ak = addressKey(address);
  std::lock_guard<std::mutex> lock(m_);
  const std::int64_t now = clock_();
  return failOne(addresses_.fail(ak, now), now);
}

void Throttle::succeeded(std::string_view account, std::string_view address) {
  Key pk = pairKey(account, address);
  std::lock_guard<std::mutex> lock(m_);
  // The address's and the account's counts stay as they are.
  pairs_.erase(pk);
}

void Throttle::sweep() {
  std::lock_guard<std::mutex> lock(m_);
  // A lock lasts at most 30 s from its entry's last failure, so forgetting after 15 minutes cannot
  // cut one short.
  const std::int64_t before = clock_() - kForgetMs;
  for (Table* t : {&addresses_, &pairs_, &accounts_}) t->forgetBefore(before);
}

std::size_t Throttle::entries() {
  std::lock_guard<std::mutex> lock(m_);
  return addresses_.size() + pairs_.size() + accounts_.size();
}

}  // namespace jexbroker
