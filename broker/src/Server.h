// The HTTP side: Boost.Beast over Asio, plain or TLS (OpenSSL), IPv4 or
// IPv6.
//
// Connections are multiplexed on a few I/O threads and never hold a worker
// while they wait: a connection's bytes are read as they come, under
// deadlines (its request head within --request-timeout seconds of the
// connection or of the previous reply; after that grace, its body, and the
// client's reading of the reply, at --min-rate bytes a second over the
// last seconds, so that nothing sent earlier earns time), and the request
// body is held to --max-body as it arrives, chunked or not (413). Only a
// complete request goes to one of the --threads workers, which runs the
// operation; password checks go on to threads of their own (a bounded
// queue, 503 past it), so that hashing never keeps the workers from other
// requests; a reply the login throttle holds back waits on a timer.
//
// Places: at most --max-clients open connections, and a share of them for
// one address (IPv6 by its /64). A new connection always gets a place, at
// its address's cap in that of one of the address's own, at the limit in
// anyone's: first one that waits (head, held reply, handshake, closing) or
// trickles, then one that moves well, last one a worker serves; the one
// longest in its phase among equals. Bytes of request bodies being received
// and of replies waiting to be written are held to --max-pending-bytes in
// all, a quarter of them for one address.
//
// Errors (404, 405, 415, 400, 413, 431, 503) have an empty body and close
// the connection; other replies keep it open for a further request
// (HTTP/1.1 keep-alive) unless the client asks otherwise. One log line per
// request once the reply has been handed to the socket (or the connection
// was cut off while it was written).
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
