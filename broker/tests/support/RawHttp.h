// Raw HTTP over a TCP socket: send exact bytes, read the reply as the client
// library does (status line, headers, a body framed by Content-Length or by
// the closing of the connection). Every wait is bounded.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace jexbroker {

struct HttpReply {
  bool complete = false;  // a status line arrived and the body was read to its end
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string raw;  // every byte received
  // The value of a header (name compared without case), or "" when absent.
  std::string header(const std::string& name) const;
  bool hasHeader(const std::string& name) const;
};

// Connects to 127.0.0.1:port, sends the bytes, reads the reply.
HttpReply httpExchange(int port, const std::string& request, int timeoutMs = 15000);
// The same with a numeric host address, IPv4 or IPv6 ("::1").
HttpReply httpExchange(const std::string& host, int port, const std::string& request, int timeoutMs = 15000);
// The same from a chosen IPv4 source address (empty: the system's choice).
HttpReply httpExchangeFrom(const std::string& source, const std::string& host, int port, const std::string& request,
                           int timeoutMs = 15000);

// Parses the bytes of a reply received so far; true when it is complete
// (closed: the connection has ended).
bool parseReply(HttpReply& r, bool closed);

// The request the client library sends: "POST path HTTP/1.1", Host,
// "Content-type: text/xml; charset=UTF-8", "Content-length", and
// "SOAPMethodName:urn:schemas-zarq-com:jexbroker#{method}Request", then the body.
std::string libraryPost(int port, const std::string& path, const std::string& method, const std::string& body);

// A POST with headers of the caller's choice (each "Name: value", no CR LF).
std::string customPost(const std::string& path, const std::vector<std::string>& headers, const std::string& body,
                       const std::string& verb = "POST");

}  // namespace jexbroker
