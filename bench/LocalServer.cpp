#include "LocalServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <stdexcept>

namespace jexbench {
namespace {

constexpr int kWaitMs = 5000;

bool readable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, ms) > 0;
}

// The Content-Length of a request head (0 when it names none).
std::size_t contentLength(const std::string& head) {
  std::string lower = head;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::size_t at = lower.find("content-length:");
  return at == std::string::npos ? 0 : std::stoul(lower.substr(at + 15));
}

}  // namespace

LocalServer::LocalServer(std::string reply) : fReply(std::move(reply)) {
  fListen = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  ::setsockopt(fListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fListen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fListen, 64) != 0)
    throw std::runtime_error("benchmark server cannot listen");
  socklen_t len = sizeof a;
  ::getsockname(fListen, reinterpret_cast<sockaddr*>(&a), &len);
  fPort = ntohs(a.sin_port);
  fThread = std::thread([this] { serve(); });
}

LocalServer::~LocalServer() {
  fStop = true;
  ::shutdown(fListen, SHUT_RDWR);
  fThread.join();
  ::close(fListen);
}

std::string LocalServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(fPort) + path;
}

std::string LocalServer::firstRequest() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fFirstRequest;
}

void LocalServer::serve() {
  while (!fStop) {
    if (!readable(fListen, 200)) continue;
    int client = ::accept(fListen, nullptr, nullptr);
    if (client < 0) continue;
    handle(client);
    ::close(client);
  }
}

void LocalServer::handle(int client) {
  std::string request;
  std::size_t headEnd = std::string::npos;
  std::size_t expected = 0;
  char buffer[16384];
  while (readable(client, kWaitMs)) {
    ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    request.append(buffer, static_cast<std::size_t>(n));
    if (headEnd == std::string::npos && (headEnd = request.find("\r\n\r\n")) != std::string::npos)
      expected = contentLength(request.substr(0, headEnd));
    if (headEnd != std::string::npos && request.size() >= headEnd + 4 + expected) break;
  }
  {
    std::lock_guard<std::mutex> lock(fMutex);
    if (fFirstRequest.empty()) fFirstRequest = request;
  }
  std::size_t sent = 0;
  while (sent < fReply.size()) {
    ssize_t n = ::send(client, fReply.data() + sent, fReply.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
  // Wait for the client to close its end.
  while (readable(client, kWaitMs) && ::recv(client, buffer, sizeof buffer, 0) > 0) {
  }
}

}  // namespace jexbench
