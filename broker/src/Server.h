// The HTTP side: cpp-httplib on --threads workers, one request per TCP
// connection (the client opens a fresh one for every call), the table of
// bad-input replies, and one log line per request once the reply has been
// handed to the socket.
#pragma once

#include <memory>

#include "Call.h"

namespace httplib {
class Server;
}

namespace jexbroker {

class HttpServer {
 public:
  explicit HttpServer(BrokerEnv& env);
  ~HttpServer();
  // Binds the listening socket; returns the port, or -1.
  int bind();
  // Serves until stop(); requests in progress finish first.
  void run();
  void stop();

 private:
  BrokerEnv& env_;
  std::unique_ptr<httplib::Server> svr_;
};

// True for "text/xml" with no charset or charset UTF-8 (case ignored).
bool acceptableContentType(const std::string& value);

}  // namespace jexbroker
