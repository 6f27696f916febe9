// ConnectionPool: the kept-alive connections of one proxy (HTTP/1.1
// persistent connections).
//
// Connections are kept by key (scheme, host, port and the TLS options: a
// connection made under one set of TLS options never serves another), at
// most maxIdlePerKey idle ones per key; one beyond that is closed. An idle
// connection is kept until its time runs out (shorter than the server's
// own, see idleTimeFor), and take() checks that the server has neither
// closed it nor sent anything since before handing it out; a connection
// failing either check is closed. The most recently used connection goes
// out first. A TLS connection keeps the TLS configuration it was made with
// alive. Safe to use from several threads at once.
#ifndef JEX_SOAP_INTERNAL_CONNECTIONPOOL_H
#define JEX_SOAP_INTERNAL_CONNECTIONPOOL_H

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class TcpClient;

namespace jex::detail {

class TlsContext;

class ConnectionPool {
 public:
  static constexpr std::size_t kDefaultMaxIdlePerKey = 8;
  // How long a connection stays idle when the server names no time.
  static constexpr std::chrono::milliseconds kDefaultIdleTime{4000};

  explicit ConnectionPool(std::size_t maxIdlePerKey = kDefaultMaxIdlePerKey);
  ~ConnectionPool();
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  // An idle connection for the key that is still open and quiet, or null;
  // *tls gets the TLS configuration it was made with (to be kept alive as
  // long as the connection).
  std::unique_ptr<TcpClient> take(const std::string& key, std::shared_ptr<TlsContext>* tls);
  // Keeps a connection whose reply was read to its end for idleTime.
  void give(const std::string& key, std::unique_ptr<TcpClient> connection, std::shared_ptr<TlsContext> tls,
            std::chrono::milliseconds idleTime);
  // Closes every idle connection.
  void clear();
  // The idle connections kept now (all keys).
  std::size_t idleCount() const;

  // The idle time for a server's "Keep-Alive: timeout=" seconds (-1: not
  // given): a second short of the server's, half of it below 2 s; zero
  // means "do not keep".
  static std::chrono::milliseconds idleTimeFor(int serverSeconds);

 private:
  struct Idle {
    std::shared_ptr<TlsContext> tls;  // declared first: outlives the connection
    std::unique_ptr<TcpClient> connection;
    std::chrono::steady_clock::time_point expires;
  };

  std::size_t fMaxIdlePerKey;
  mutable std::mutex fMutex;
  std::map<std::string, std::deque<Idle>> fIdle;
};

}  // namespace jex::detail

#endif
