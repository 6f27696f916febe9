// The HTTP side: Boost.Beast over Asio, plain or TLS (OpenSSL), IPv4 or
// IPv6.
//
// Connections are multiplexed on a few I/O threads and never hold a worker
// while they wait: a connection's bytes are read as they come, under
// deadlines (its request head within --request-timeout seconds of the
// connection or of the previous reply; its body, and the client's reading
// of the reply, at --min-rate bytes a second after that grace), and the
// request body is held to --max-body as it arrives, chunked or not (413).
// Only a complete request goes to one of the --threads workers, which runs
// the operation; a reply the login throttle holds back waits on a timer.
// At --max-clients open connections, a new one makes room by closing the
// connection that has waited longest for its request head; when there is
// none, the new one is closed. Bytes of request bodies being received are
// held to --max-pending-bytes in all.
//
// Errors (404, 405, 415, 400, 413, 431, 503) have an empty body and close
// the connection; other replies keep it open for a further request
// (HTTP/1.1 keep-alive) unless the client asks otherwise. One log line per
// request once the reply has been handed to the socket.
#pragma once

#include <memory>
#include <string>

#include "Call.h"

namespace jexbroker {

class HttpServer {
 public:
  explicit HttpServer(BrokerEnv& env);
  ~HttpServer();
  // Loads the TLS certificate and key when configured; false when they
  // cannot be used, with a message naming the files and the reason, put into
  // *error when given, otherwise logged.
  bool setUpTls(std::string* error = nullptr);
  // Binds the listening socket; returns the port, or -1 with the system's
  // reason in *error when given.
  int bind(std::string* error = nullptr);
  // Serves until stop(); requests in progress finish first.
  void run();
  // Stops accepting and ends idle connections; safe from any thread.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// True for "text/xml" with no charset or charset UTF-8 (case ignored).
bool acceptableContentType(const std::string& value);

}  // namespace jexbroker
