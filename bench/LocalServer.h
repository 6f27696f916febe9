// LocalServer: a small HTTP server for the round-trip benchmark. It listens
// on 127.0.0.1 on an ephemeral port in a thread of its own and answers every
// connection with the same fixed reply bytes: it reads the request (headers
// and a Content-Length body), sends the reply, and closes once the client
// has closed (so the client, which closes first, keeps the TIME_WAIT state
// as it would against a real broker). The first request's bytes are kept.
#ifndef JEX_BENCH_LOCALSERVER_H
#define JEX_BENCH_LOCALSERVER_H

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace jexbench {

class LocalServer {
 public:
  explicit LocalServer(std::string reply);
  ~LocalServer();
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  int port() const { return fPort; }
  std::string url(const std::string& path) const;
  const std::string& reply() const { return fReply; }
  // The bytes of the first request received (empty before it).
  std::string firstRequest() const;

 private:
  void serve();
  void handle(int client);

  std::string fReply;
  int fListen = -1;
  int fPort = 0;
  std::atomic<bool> fStop{false};
  mutable std::mutex fMutex;
  std::string fFirstRequest;
  std::thread fThread;
};

}  // namespace jexbench

#endif
