#include "RawHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace jexbroker {

namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

bool parseReply(HttpReply& r, bool closed) {
  std::size_t end = r.raw.find("\r\n\r\n");
  if (end == std::string::npos) return false;
  std::size_t lineEnd = r.raw.find("\r\n");
  std::string status = r.raw.substr(0, lineEnd);
  if (status.rfind("HTTP/1.", 0) != 0 || status.size() < 12) return false;
  r.status = std::stoi(status.substr(9, 3));
  r.headers.clear();
  std::size_t pos = lineEnd + 2;
  while (pos < end) {
    std::size_t e = r.raw.find("\r\n", pos);
    std::string line = r.raw.substr(pos, e - pos);
    std::size_t colon = line.find(':');
    std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    r.headers.emplace_back(line.substr(0, colon), value);
    pos = e + 2;
  }
  std::string body = r.raw.substr(end + 4);
  if (r.hasHeader("Content-Length")) {
    std::size_t len = std::stoul(r.header("Content-Length"));
    if (body.size() < len) return false;
    r.body = body.substr(0, len);
    return true;
  }
  r.body = body;
  return closed;
}

std::string HttpReply::header(const std::string& name) const {
  for (const auto& [n, v] : headers)
    if (lower(n) == lower(name)) return v;
  return std::string();
}

bool HttpReply::hasHeader(const std::string& name) const {
  for (const auto& h : headers)
    if (lower(h.first) == lower(name)) return true;
  return false;
}

HttpReply httpExchange(int port, const std::string& request, int timeoutMs) {
  return httpExchange("127.0.0.1", port, request, timeoutMs);
}

HttpReply httpExchange(const std::string& host, int port, const std::string& request, int timeoutMs) {
  return httpExchangeFrom("", host, port, request, timeoutMs);
}

HttpReply httpExchangeFrom(const std::string& source, const std::string& host, int port, const std::string& request,
                           int timeoutMs) {
  HttpReply r;
  sockaddr_storage addr{};
  socklen_t len = 0;
  auto* a4 = reinterpret_cast<sockaddr_in*>(&addr);
  auto* a6 = reinterpret_cast<sockaddr_in6*>(&addr);
  if (inet_pton(AF_INET, host.c_str(), &a4->sin_addr) == 1) {
    a4->sin_family = AF_INET;
    a4->sin_port = htons(static_cast<uint16_t>(port));
    len = sizeof *a4;
  } else if (inet_pton(AF_INET6, host.c_str(), &a6->sin6_addr) == 1) {
    a6->sin6_family = AF_INET6;
    a6->sin6_port = htons(static_cast<uint16_t>(port));
    len = sizeof *a6;
  } else {
    return r;
  }
  int fd = socket(addr.ss_family, SOCK_STREAM, 0);
  if (fd < 0) return r;
  if (!source.empty()) {
    // An IPv4 source address of the loopback range (127.0.0.2, ...).
    sockaddr_in from{};
    from.sin_family = AF_INET;
    if (addr.ss_family != AF_INET || inet_pton(AF_INET, source.c_str(), &from.sin_addr) != 1 ||
        bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
      close(fd);
      return r;
    }
  }
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
    close(fd);
    return r;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  auto remaining = [&] {
    auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return static_cast<int>(std::max<long long>(ms, 0));
  };
  std::size_t sent = 0;
  while (sent < request.size()) {
    pollfd p{fd, POLLOUT, 0};
    if (poll(&p, 1, remaining()) <= 0) break;
    ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  char buf[65536];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, remaining()) <= 0) break;
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) {
      r.complete = parseReply(r, true);
      break;
    }
    r.raw.append(buf, static_cast<std::size_t>(n));
    if (parseReply(r, false)) {
      r.complete = true;
      break;
    }
  }
  close(fd);
  return r;
}

std::string libraryPost(int port, const std::string& path, const std::string& method, const std::string& body) {
  std::string s = "POST " + path + " HTTP/1.1\r\n";
  s += "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  s += "Content-type: text/xml; charset=UTF-8\r\n";
  s += "Content-length: " + std::to_string(body.size()) + "\r\n";
  s += "SOAPMethodName:urn:schemas-zarq-com:jexbroker#" + method + "Request\r\n";
  s += "\r\n";
  s += body;
  return s;
}

std::string customPost(const std::string& path, const std::vector<std::string>& headers, const std::string& body,
                       const std::string& verb) {
  std::string s = verb + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  for (const auto& h : headers) s += h + "\r\n";
  s += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  s += body;
  return s;
}

}  // namespace jexbroker
