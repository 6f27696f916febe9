#include "Throttle.h"

#include <algorithm>

namespace jexbroker {

std::int64_t Throttle::delayFor(int failures) {
  if (failures < kFreeFailures) return 0;
  int doublings = std::min(failures - kFreeFailures, 15);
  return std::min<std::int64_t>(kMaxDelayMs, std::int64_t{1000} << doublings);
}

std::int64_t Throttle::left(const Table& t, const std::string& key, std::int64_t nowMs) {
  auto it = t.find(key);
  return it == t.end() ? 0 : std::max<std::int64_t>(0, it->second.lockedUntilMs - nowMs);
}

Throttle::Verdict Throttle::before(const std::string& account, const std::string& address, std::int64_t nowMs) {
  std::lock_guard<std::mutex> lock(m_);
  Verdict v{left(accounts_, account, nowMs), left(addresses_, address, nowMs)};
  auto it = accounts_.find(account);
  if (it != accounts_.end() && v.accountLockedMs == 0) {
    Entry& e = it->second;
    if (e.failures >= kFreeFailures && e.checking > 0)
      v.accountLockedMs = 1000;
    else
      ++e.checking, v.marked = true;
  }
  return v;
}

void Throttle::finished(const std::string& account) {
  std::lock_guard<std::mutex> lock(m_);
  auto it = accounts_.find(account);
  if (it != accounts_.end() && it->second.checking > 0) --it->second.checking;
}

std::int64_t Throttle::fail(Table& t, const std::string& key, std::int64_t nowMs) {
  auto it = t.find(key);
  if (it == t.end()) {
    if (t.size() >= kMaxEntries) return 0;
    it = t.emplace(key, Entry{}).first;
  }
  Entry& e = it->second;
  ++e.failures;
  e.lastMs = nowMs;
  std::int64_t d = delayFor(e.failures);
  if (d > 0) e.lockedUntilMs = std::max(e.lockedUntilMs, nowMs + d);
  return d;
}

std::int64_t Throttle::failed(const std::string& account, const std::string& address, std::int64_t nowMs) {
  std::lock_guard<std::mutex> lock(m_);
  std::int64_t a = fail(accounts_, account, nowMs);
  std::int64_t b = fail(addresses_, address, nowMs);
  return std::max(a, b);
}

void Throttle::succeeded(const std::string& account) {
  std::lock_guard<std::mutex> lock(m_);
  accounts_.erase(account);
}

void Throttle::sweep(std::int64_t nowMs) {
  std::lock_guard<std::mutex> lock(m_);
  for (Table* t : {&accounts_, &addresses_})
    for (auto it = t->begin(); it != t->end();)
      it = nowMs - it->second.lastMs > kForgetMs ? t->erase(it) : std::next(it);
}

}  // namespace jexbroker
