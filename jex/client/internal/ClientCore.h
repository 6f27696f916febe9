// Internal: what a Client and its sessions share (the broker URL, the
// options and the pool of proxies), a session's connection, and the
// running of one broker operation on a pooled proxy with its result turned
// into jex::Error.
#ifndef JEX_CLIENT_INTERNAL_CLIENTCORE_H
#define JEX_CLIENT_INTERNAL_CLIENTCORE_H

#include <atomic>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "jex/client/Client.h"
#include "jex/proxy/BrokerProxy.h"
#include "jex/records/Identifiers.h"

namespace jex {

// The pool: a call takes an idle proxy (or makes one) and hands it back
// when done; the lock is held only to take and to hand back, never across
// a call. A proxy is configured once, when it is made.
class ClientCore {
 public:
  ClientCore(std::string url, ClientOptions options);
  ClientCore(const ClientCore&) = delete;
  ClientCore& operator=(const ClientCore&) = delete;

  const std::string& url() const { return fUrl; }
  const ClientOptions& options() const { return fOptions; }

  std::unique_ptr<BrokerProxy> acquire();
  void release(std::unique_ptr<BrokerProxy> proxy);

 private:
  void configure(BrokerProxy& proxy) const;

  const std::string fUrl;
  const ClientOptions fOptions;
  std::mutex fMutex;
  std::vector<std::unique_ptr<BrokerProxy>> fIdle;
};

// A pooled proxy for the length of one call.
class ProxyLease {
 public:
  explicit ProxyLease(ClientCore& core) : fCore(core), fProxy(core.acquire()) {}
  ~ProxyLease() { fCore.release(std::move(fProxy)); }
  ProxyLease(const ProxyLease&) = delete;
  ProxyLease& operator=(const ProxyLease&) = delete;
  BrokerProxy& operator*() const { return *fProxy; }
  BrokerProxy* operator->() const { return fProxy.get(); }

 private:
  ClientCore& fCore;
  std::unique_ptr<BrokerProxy> fProxy;
};

// A session's connection. The identifier never changes while the session
// is open; every call sends a copy of its own (operations write element
// names into the objects they send).
class SessionCore {
 public:
  SessionCore(std::shared_ptr<ClientCore> client, ConnectionId id, std::string user)
      : fClient(std::move(client)), fId(std::move(id)), fUser(std::move(user)) {}

  ClientCore& client() const { return *fClient; }
  const ConnectionId& id() const { return fId; }
  const std::string& user() const { return fUser; }
  // A record of the connection for one call; raises jex::Error
  // BadConnectionId once logged out.
  ConnectionID record(const char* operation) const;
  bool open() const { return fOpen.load(); }
  // True for the one caller that closes it.
  bool close() { return fOpen.exchange(false); }

 private:
  std::shared_ptr<ClientCore> fClient;
  ConnectionId fId;
  std::string fUser;
  std::atomic<bool> fOpen{true};
};

namespace detail {

// Checks the result of the operation that ran on the proxy: true for
// success, false for a result among nothing (an empty list), jex::Error
// for every other.
bool accept(BrokerProxy& proxy, const char* operation, const JexResult& result,
            std::initializer_list<ResultCode> nothing = {});
// Raises the jex::Error of a refused URL.
[[noreturn]] void raiseRefusedUrl(BrokerProxy& proxy, const char* operation);

// Runs op(proxy) on a pooled proxy and checks its result as accept() does.
template <class Op>
bool runOn(ClientCore& core, const char* operation, Op&& op, std::initializer_list<ResultCode> nothing = {}) {
  ProxyLease proxy(core);
  const JexResult* result = nullptr;
  try {
    result = &op(*proxy);
  } catch (const std::runtime_error&) {
    // The one exception an operation raises: its URL was refused.
    if (proxy->lastFailure().phase != JexCallFailure::Url) throw;
    raiseRefusedUrl(*proxy, operation);
  }
  return accept(*proxy, operation, *result, nothing);
}

}  // namespace detail
}  // namespace jex

#endif
