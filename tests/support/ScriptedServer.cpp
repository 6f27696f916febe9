#include "support/ScriptedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <stdexcept>

namespace jextest {
namespace {

constexpr int kWaitMs = 10000;

bool waitReadable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, ms) > 0;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

ScriptedServer::ScriptedServer() {
  fListen = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  ::setsockopt(fListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  if (::bind(fListen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fListen, 16) != 0)
    throw std::runtime_error("scripted server cannot listen");
  socklen_t len = sizeof a;
  ::getsockname(fListen, reinterpret_cast<sockaddr*>(&a), &len);
  fPort = ntohs(a.sin_port);
  fThread = std::thread([this] { serve(); });
}

ScriptedServer::~ScriptedServer() {
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fStop = true;
  }
  ::shutdown(fListen, SHUT_RDWR);
  fThread.join();
  ::close(fListen);
}

std::string ScriptedServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(fPort) + path;
}

void ScriptedServer::reply(const std::string& bytes) {
  std::lock_guard<std::mutex> lock(fMutex);
  fReplies.push_back(bytes);
}

void ScriptedServer::replyBody(const std::string& body) { reply(httpOk(body)); }

std::vector<std::string> ScriptedServer::requests() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fRequests;
}

std::string ScriptedServer::lastRequest() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fRequests.empty() ? std::string() : fRequests.back();
}

std::string ScriptedServer::lastBody() const {
  std::string r = lastRequest();
  std::size_t at = r.find("\r\n\r\n");
  return at == std::string::npos ? std::string() : r.substr(at + 4);
}

void ScriptedServer::serve() {
  for (;;) {
    pollfd p{fListen, POLLIN, 0};
    int r = ::poll(&p, 1, 200);
    {
      std::lock_guard<std::mutex> lock(fMutex);
      if (fStop) return;
    }
    if (r <= 0) continue;
    int client = ::accept(fListen, nullptr, nullptr);
    if (client < 0) continue;
    handle(client);
    ::close(client);
  }
}

void ScriptedServer::handle(int client) {
  std::string request;
  std::size_t headerEnd = std::string::npos;
  std::size_t expected = 0;
  char buffer[4096];
  while (waitReadable(client, kWaitMs)) {
    ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    request.append(buffer, static_cast<std::size_t>(n));
    if (headerEnd == std::string::npos) {
      headerEnd = request.find("\r\n\r\n");
      if (headerEnd != std::string::npos) {
        std::string head = lower(request.substr(0, headerEnd));
        std::size_t cl = head.find("content-length:");
        if (cl != std::string::npos) expected = std::stoul(head.substr(cl + 15));
      }
    }
    if (headerEnd != std::string::npos && request.size() >= headerEnd + 4 + expected) break;
  }
  std::string answer;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fRequests.push_back(request);
    if (!fReplies.empty()) {
      answer = fReplies.front();
      fReplies.pop_front();
    } else {
      answer = httpOk(replyEnvelope("Unscripted"));
    }
  }
  std::size_t sent = 0;
  while (sent < answer.size()) {
    ssize_t n = ::send(client, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  ::shutdown(client, SHUT_WR);
  // Let the client read to the end before the socket closes.
  while (waitReadable(client, 1000) && ::recv(client, buffer, sizeof buffer, 0) > 0) {
  }
}

std::string replyEnvelope(const std::string& method, const std::string& members, const std::string& multiRefs,
                          const std::string& result) {
  return "<?xml version='1.0' encoding='UTF-8'?>\n"
         "<s:Envelope xmlns:s=\"urn:schemas-xmlsoap-org:soap.v1\" "
         "xmlns:xsi=\"http://www.w3.org/1999/XMLSchema/instance\" "
         "xmlns:ns2=\"urn:schemas-zarq-com:jexbroker\"><s:Body><ns2:" +
         method + "Response>" + members + "<jexresult s:href=\"#sid900\"/></ns2:" + method + "Response>" +
         multiRefs + "<ns2:JexResult s:id=\"sid900\"><resultString>" + result +
         "</resultString></ns2:JexResult></s:Body></s:Envelope>\n";
}

std::string faultEnvelope(const std::string& reason, const std::string& after) {
  return "<?xml version='1.0'?><s:Envelope xmlns:s=\"urn:schemas-xmlsoap-org:soap.v1\"><s:Body><s:Fault>"
         "<faultcode>s:Server</faultcode><faultstring>" +
         reason + "</faultstring></s:Fault>" + after + "</s:Body></s:Envelope>";
}

std::string httpOk(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=UTF-8\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string cdataList(const std::string& tag, const std::string& entryClass, const std::string& entries) {
  return "<![CDATA[<?xml version='1.0' encoding='UTF-8'?><com.zarq.jex.utils." + tag +
         "List><iList><vectorOfcom.zarq.jex.utils." + entryClass + ">" + entries +
         "</vectorOfcom.zarq.jex.utils." + entryClass + "></iList></com.zarq.jex.utils." + tag + "List>]]>";
}

std::vector<std::string> requestArgumentNames(const std::string& body) {
  std::vector<std::string> names;
  std::size_t start = body.find("Request");
  if (start == std::string::npos) return names;
  start = body.find('>', start);
  if (start == std::string::npos || body[start - 1] == '/') return names;
  std::size_t end = body.find("Request>", start);
  if (end == std::string::npos) return names;
  end = body.rfind("</", end);
  std::size_t pos = start + 1;
  int depth = 0;
  while (pos < end) {
    std::size_t lt = body.find('<', pos);
    if (lt == std::string::npos || lt >= end) break;
    if (body.compare(lt, 9, "<![CDATA[") == 0) {
      pos = body.find("]]>", lt) + 3;
      continue;
    }
    std::size_t gt = body.find('>', lt);
    bool closing = body[lt + 1] == '/';
    bool selfClosing = body[gt - 1] == '/';
    if (closing) {
      --depth;
    } else {
      if (depth == 0) {
        std::size_t nameEnd = body.find_first_of(" />", lt + 1);
        names.push_back(body.substr(lt + 1, nameEnd - lt - 1));
      }
      if (!selfClosing) ++depth;
    }
    pos = gt + 1;
  }
  return names;
}

}  // namespace jextest
