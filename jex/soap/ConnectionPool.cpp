#include "jex/soap/internal/ConnectionPool.h"

#include <vector>

#include "jex/soap/internal/TcpClient.h"
#include "jex/soap/internal/Tls.h"

namespace jex::detail {

ConnectionPool::ConnectionPool(std::size_t maxIdlePerKey) : fMaxIdlePerKey(maxIdlePerKey) {}

ConnectionPool::~ConnectionPool() = default;

std::unique_ptr<TcpClient> ConnectionPool::take(const std::string& key, std::shared_ptr<TlsContext>* tls) {
  std::vector<Idle> closing;  // closed outside the lock
  std::unique_ptr<TcpClient> found;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    auto it = fIdle.find(key);
    if (it == fIdle.end()) return nullptr;
    const auto now = std::chrono::steady_clock::now();
    std::deque<Idle>& idle = it->second;
    // Expired ones first (the oldest sit at the front).
    while (!idle.empty() && idle.front().expires <= now) {
      closing.push_back(std::move(idle.front()));
      idle.pop_front();
    }
    while (!idle.empty() && !found) {
      Idle entry = std::move(idle.back());
      idle.pop_back();
      if (entry.connection->stillIdle()) {
        found = std::move(entry.connection);
        *tls = std::move(entry.tls);
      } else {
        closing.push_back(std::move(entry));
      }
    }
    if (idle.empty()) fIdle.erase(it);
  }
  return found;
}

void ConnectionPool::give(const std::string& key, std::unique_ptr<TcpClient> connection,
                          std::shared_ptr<TlsContext> tls, std::chrono::milliseconds idleTime) {
  if (!connection || idleTime.count() <= 0 || fMaxIdlePerKey == 0) return;
  Idle closing;
  std::lock_guard<std::mutex> lock(fMutex);
  std::deque<Idle>& idle = fIdle[key];
  if (idle.size() >= fMaxIdlePerKey) {
    closing = std::move(idle.front());
    idle.pop_front();
  }
  idle.push_back({std::move(tls), std::move(connection), std::chrono::steady_clock::now() + idleTime});
}

void ConnectionPool::clear() {
  std::map<std::string, std::deque<Idle>> closing;
  std::lock_guard<std::mutex> lock(fMutex);
  closing.swap(fIdle);
}

std::size_t ConnectionPool::idleCount() const {
  std::lock_guard<std::mutex> lock(fMutex);
  std::size_t n = 0;
  for (const auto& kept : fIdle) n += kept.second.size();
  return n;
}

std::chrono::milliseconds ConnectionPool::idleTimeFor(int serverSeconds) {
  if (serverSeconds < 0) return kDefaultIdleTime;
  const long long ms = serverSeconds * 1000LL;
  return std::chrono::milliseconds(ms >= 2000 ? ms - 1000 : ms / 2);
}

}  // namespace jex::detail
