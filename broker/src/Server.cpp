#include "Server.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>

#include "Dispatch.h"
#include "Log.h"

namespace jexbroker {

namespace {

// What the log line of the request being served on this thread says.
struct RequestNote {
  bool active = false;
  std::chrono::steady_clock::time_point start;
  double ms = 0;
  std::string method = "-";
  std::string result = "-";
};

thread_local RequestNote tNote;

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return std::string();
  std::size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

void stamp() {
  tNote.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                       tNote.start)
                 .count();
}

void logRequest(const httplib::Request& req, const httplib::Response& res) {
  char line[512];
  std::snprintf(line, sizeof line, "peer=%s:%d method=%s result=\"%s\" status=%d ms=%.3f in=%zu out=%zu",
                req.remote_addr.c_str(), req.remote_port, tNote.method.c_str(),
                tNote.result.c_str(), res.status, tNote.ms, req.body.size(),
                res.body.size());
  logLine(line);
  tNote = RequestNote();
}

}  // namespace

bool acceptableContentType(const std::string& value) {
  std::string v = lower(value);
  std::size_t semi = v.find(';');
  if (trim(v.substr(0, semi)) != "text/xml") return false;
  while (semi != std::string::npos) {
    std::size_t next = v.find(';', semi + 1);
    std::string param = trim(v.substr(semi + 1, next == std::string::npos ? next : next - semi - 1));
    std::size_t eq = param.find('=');
    if (eq != std::string::npos && trim(param.substr(0, eq)) == "charset") {
      std::string cs = trim(param.substr(eq + 1));
      if (cs.size() >= 2 && cs.front() == '"' && cs.back() == '"') cs = cs.substr(1, cs.size() - 2);
      if (cs != "utf-8") return false;
    }
    semi = next;
  }
  return true;
}

HttpServer::HttpServer(BrokerEnv& env) : env_(env), svr_(std::make_unique<httplib::Server>()) {
  httplib::Server& s = *svr_;
  int threads = env.opts.threads;
  s.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  // The client opens a fresh connection for each call and reads the reply by
  // its length; one request per connection keeps every worker free for new ones.
  s.set_keep_alive_max_count(1);
  s.set_payload_max_length(env.opts.maxBody);
  s.set_tcp_nodelay(true);
  // SO_REUSEADDR only: cpp-httplib's default also sets SO_REUSEPORT, which
  // would let a second broker bind the same port and share its requests.
  s.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });

  s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    tNote = RequestNote();
    tNote.active = true;
    tNote.start = std::chrono::steady_clock::now();
#ifdef JEXBROKER_BENCH
    if (req.path == "/jexbroker-bench/fixed") {
      // A fixed 400-byte reply: the floor the round-trip benchmark compares with.
      res.set_content(std::string(400, 'x'), "text/xml; charset=UTF-8");
      stamp();
      return httplib::Server::HandlerResponse::Handled;
    }
#endif
    if (req.path != env_.opts.path) {
      res.status = 404;
    } else if (req.method != "POST") {
      res.status = 405;
      res.set_header("Allow", "POST");
    } else if (!acceptableContentType(req.get_header_value("Content-Type"))) {
      res.status = 415;
    } else {
      return httplib::Server::HandlerResponse::Unhandled;
    }
    stamp();
    return httplib::Server::HandlerResponse::Handled;
  });

  s.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
    tNote.start = std::chrono::steady_clock::now();  // the body has been read by now
    std::string header;
    bool hasHeader = req.has_header("SOAPMethodName");
    if (hasHeader) header = trim(req.get_header_value("SOAPMethodName"));
    Outcome o;
    try {
      o = handleRequest(env_, req.body, hasHeader ? &header : nullptr, req.remote_addr);
    } catch (const std::exception& e) {
      logLine(std::string("internal error: ") + e.what());
      o = Outcome{500, faultBody("s:Server", "internal error"), "-", "FAULT"};
    }
    res.status = o.status;
    res.set_content(std::move(o.body), "text/xml; charset=UTF-8");
    tNote.method = o.method;
    tNote.result = o.result;
    stamp();
  });

  s.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    if (!tNote.active) tNote.start = std::chrono::steady_clock::now();
    logRequest(req, res);
  });
}

HttpServer::~HttpServer() = default;

int HttpServer::bind() {
  if (env_.opts.port == 0) return svr_->bind_to_any_port(env_.opts.listen);
  return svr_->bind_to_port(env_.opts.listen, env_.opts.port) ? env_.opts.port : -1;
}

void HttpServer::run() { svr_->listen_after_bind(); }

void HttpServer::stop() { svr_->stop(); }

}  // namespace jexbroker
