#include "Server.h"

#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include "Dispatch.h"
#include "Log.h"

namespace jexbroker {

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kHeadLimit = 16 * 1024;      // request line and headers
constexpr std::size_t kFreeBodyBytes = 64 * 1024;  // per request, outside the pending budget
constexpr int kMaxRequestsPerConnection = 1000;

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return std::string();
  std::size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// The bytes of request bodies being received, across all connections.
class PendingBudget {
 public:
  explicit PendingBudget(std::size_t limit) : limit_(limit) {}
  bool take(std::size_t n) {
    std::size_t now = used_.load(std::memory_order_relaxed);
    do {
      if (now + n > limit_) return false;
    } while (!used_.compare_exchange_weak(now, now + n, std::memory_order_relaxed));
    return true;
  }
  void give(std::size_t n) { used_.fetch_sub(n, std::memory_order_relaxed); }

 private:
  std::size_t limit_;
  std::atomic<std::size_t> used_{0};
};

// The error a body reader reports when the pending budget is spent.
const beast::error_code& budgetSpent() {
  static const beast::error_code ec = net::error::no_buffer_space;
  return ec;
}

// A request body held in a string that grows as bytes arrive (never
// reserved from an announced length beyond kFreeBodyBytes), each byte past
// the first kFreeBodyBytes taken from the pending budget.
struct BoundedBody {
  struct value_type {
    std::string text;
    PendingBudget* budget = nullptr;
    std::size_t charged = 0;
    value_type() = default;
    value_type(const value_type&) = delete;
    value_type& operator=(const value_type&) = delete;
    ~value_type() { release(); }
    void release() {
      if (budget && charged) budget->give(charged);
      charged = 0;
    }
  };

  static std::uint64_t size(const value_type& v) { return v.text.size(); }

  class reader {
   public:
    template <bool isRequest, class Fields>
    reader(http::header<isRequest, Fields>&, value_type& b) : body_(b) {}
    void init(const boost::optional<std::uint64_t>& length, beast::error_code& ec) {
      if (length) body_.text.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(*length, kFreeBodyBytes)));
      ec = {};
    }
    template <class ConstBufferSequence>
    std::size_t put(const ConstBufferSequence& buffers, beast::error_code& ec) {
      std::size_t n = net::buffer_size(buffers);
      std::size_t after = body_.text.size() + n;
      if (after > kFreeBodyBytes && body_.budget) {
        std::size_t more = after - kFreeBodyBytes - body_.charged;
        if (more > 0) {
          if (!body_.budget->take(more)) {
            ec = budgetSpent();
            return 0;
          }
          body_.charged += more;
        }
      }
      for (auto it = net::buffer_sequence_begin(buffers); it != net::buffer_sequence_end(buffers); ++it) {
        net::const_buffer b = *it;
        body_.text.append(static_cast<const char*>(b.data()), b.size());
      }
      ec = {};
      return n;
    }
    void finish(beast::error_code& ec) { ec = {}; }

   private:
    value_type& body_;
  };
};

using Request = http::request<BoundedBody>;
using Parser = http::request_parser<BoundedBody>;
using Response = http::response<http::string_body>;

std::string peerText(const tcp::endpoint& ep) {
  net::ip::address a = ep.address();
  if (a.is_v6() && a.to_v6().is_v4_mapped()) a = net::ip::make_address_v4(net::ip::v4_mapped, a.to_v6());
  return a.to_string();
}

// What the server shares with its connections.
struct Shared {
  BrokerEnv& env;
  net::io_context ioc;
  net::thread_pool workers;
  std::optional<ssl::context> tls;
  PendingBudget budget;
  std::atomic<bool> stopping{false};
  Shared(BrokerEnv& e) : env(e), workers(static_cast<std::size_t>(e.opts.threads)), budget(e.opts.maxPendingBytes) {}
};

class SessionBase;

// The open connections, for the connection cap, eviction and stopping.
class Registry {
 public:
  void add(SessionBase* s, std::weak_ptr<SessionBase> w) {
    std::lock_guard<std::mutex> lock(m_);
    all_[s] = std::move(w);
  }
  void remove(SessionBase* s) {
    std::lock_guard<std::mutex> lock(m_);
    all_.erase(s);
  }
  std::size_t size() {
    std::lock_guard<std::mutex> lock(m_);
    return all_.size();
  }
  std::vector<std::shared_ptr<SessionBase>> snapshot() {
    std::lock_guard<std::mutex> lock(m_);
    std::vector<std::shared_ptr<SessionBase>> out;
    for (auto& [p, w] : all_)
      if (auto s = w.lock()) out.push_back(std::move(s));
    return out;
  }

 private:
  std::mutex m_;
  std::unordered_map<SessionBase*, std::weak_ptr<SessionBase>> all_;
};

// What a connection is doing, for eviction and stopping.
enum class Phase { Handshake, Head, Body, Working, Holding, Writing, Closing };

class SessionBase : public std::enable_shared_from_this<SessionBase> {
 public:
  virtual ~SessionBase() = default;
  // Closes the connection when it is not serving a request (stopping) or
  // unconditionally (eviction); runs on the connection's own executor.
  virtual void end(bool onlyIfIdle) = 0;
  std::atomic<Phase> phase{Phase::Handshake};
  std::atomic<Clock::rep> waitingSince{0};  // when the current wait for a head began
};

template <class Stream>
class Session : public SessionBase {
 public:
  Session(Shared& sh, Registry& reg, Stream stream, std::string peer, unsigned short port)
      : sh_(sh),
        reg_(reg),
        stream_(std::move(stream)),
        hold_(stream_.get_executor()),
        peer_(std::move(peer)),
        port_(port) {}
  ~Session() override { reg_.remove(this); }

  void start() {
    reg_.add(this, weak_from_this());
    waitingSince = Clock::now().time_since_epoch().count();
    if constexpr (kTls) {
      phase = Phase::Handshake;
      beast::get_lowest_layer(stream_).expires_after(timeout());
      stream_.async_handshake(ssl::stream_base::server, [self = self()](beast::error_code ec) {
        if (ec) return self->closeNow();
        self->readRequest();
      });
    } else {
      readRequest();
    }
  }

  void end(bool onlyIfIdle) override {
    net::post(stream_.get_executor(), [self = self(), onlyIfIdle] {
      Phase p = self->phase;
      bool idle = p == Phase::Handshake || p == Phase::Head || p == Phase::Holding;
      if (!onlyIfIdle || idle) self->closeNow();
    });
  }

 private:
  static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

  std::shared_ptr<Session> self() { return std::static_pointer_cast<Session>(shared_from_this()); }
  Clock::duration timeout() const { return std::chrono::seconds(sh_.env.opts.requestTimeoutSec); }
  // Grace plus the time bytes need at the minimum rate.
  Clock::time_point rateDeadline(Clock::time_point from, std::size_t bytes) const {
    auto need = std::chrono::milliseconds(
        static_cast<long long>(static_cast<double>(bytes) * 1000.0 / static_cast<double>(sh_.env.opts.minRate)));
    return from + timeout() + need;
  }

  void readRequest() {
    if (sh_.stopping) return closeNow();
    phase = Phase::Head;
    waitingSince = Clock::now().time_since_epoch().count();
    parser_.emplace();
    parser_->header_limit(kHeadLimit);
    parser_->body_limit(sh_.env.opts.maxBody);
    parser_->get().body().budget = &sh_.budget;
    headDeadline_ = Clock::now() + timeout();
    readMore();
  }

  void readMore() {
    Clock::time_point deadline = headDeadline_;
    if (parser_->is_header_done()) deadline = rateDeadline(bodyStart_, parser_->get().body().text.size());
    beast::get_lowest_layer(stream_).expires_at(deadline);
    http::async_read_some(stream_, buffer_, *parser_,
                          [self = self()](beast::error_code ec, std::size_t) { self->onRead(ec); });
  }

  void onRead(beast::error_code ec) {
    if (ec) {
      if (ec == http::error::body_limit) return refuse(413);
      if (ec == http::error::header_limit) return refuse(431);
      if (ec == budgetSpent()) return refuse(503);
      bool started = parser_->got_some() || buffer_.size() > 0;
      bool transport = ec == http::error::end_of_stream || ec == net::error::eof || ec == beast::error::timeout ||
                       ec == net::error::operation_aborted || ec == net::error::connection_reset ||
                       ec == net::error::bad_descriptor || ec.category() == net::error::get_ssl_category() ||
                       ec == net::ssl::error::stream_truncated;
      if (transport || !started) return closeNow();
      return refuse(400);
    }
    if (parser_->is_header_done() && phase == Phase::Head) {
      phase = Phase::Body;
      bodyStart_ = Clock::now();
      // Refuse at once what the body cannot mend.
      const Request& req = parser_->get();
      std::string target(req.target());
#ifdef JEXBROKER_BENCH
      fixed_ = target == "/jexbroker-bench/fixed";
      if (fixed_) return parser_->is_done() ? fixedReply() : readMore();
#endif
      if (target != sh_.env.opts.path) return refuse(404);
      if (req.method() != http::verb::post) return refuse(405);
      if (!acceptableContentType(std::string(req[http::field::content_type]))) return refuse(415);
      // A client that waits for leave to send its body (curl does for
      // larger ones) gets it now rather than after its own timeout.
      if (!parser_->is_done() && beast::iequals(req[http::field::expect], "100-continue")) {
        static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
        return net::async_write(stream_, net::buffer(kContinue, sizeof kContinue - 1),
                                [self = self()](beast::error_code ec, std::size_t) {
                                  if (ec) return self->closeNow();
                                  self->readMore();
                                });
      }
    }
    if (!parser_->is_done()) return readMore();
#ifdef JEXBROKER_BENCH
    if (fixed_) return fixedReply();
#endif
    dispatch(false);
  }

#ifdef JEXBROKER_BENCH
  // A fixed 400-byte reply: the floor the round-trip benchmark compares with.
  void fixedReply() {
    start_ = Clock::now();
    note_ = Note{};
    reply(200, std::string(400, 'x'), false);
  }
  bool fixed_ = false;
#endif

  // The request is complete: a worker runs it.
  void dispatch(bool deferredOnce) {
    phase = Phase::Working;
    beast::get_lowest_layer(stream_).expires_never();
    // The work guard keeps the I/O threads running while a worker holds the
    // request, so that its reply can still be written during a stop.
    net::post(sh_.workers, [self = self(), deferredOnce, w = net::make_work_guard(stream_.get_executor())] {
      self->work(deferredOnce);
    });
  }

  void work(bool deferredOnce) {
    const Request& req = parser_->get();
    start_ = Clock::now();
    std::string header;
    auto it = req.find("SOAPMethodName");
    bool hasHeader = it != req.end();
    if (hasHeader) header = trim(std::string(it->value()));
    Outcome o;
    try {
      o = handleRequest(sh_.env, req.body().text, hasHeader ? &header : nullptr, peer_, deferredOnce);
    } catch (const std::exception& e) {
      logLine(std::string("internal error: ") + e.what());
      o = Outcome{500, faultBody("s:Server", "internal error"), "-", "FAULT"};
    }
    net::post(stream_.get_executor(), [self = self(), o = std::move(o)]() mutable { self->answer(std::move(o)); });
  }

  void answer(Outcome o) {
    if (o.deferMs > 0) {
      // Held before it runs (the login throttle); no worker waits.
      phase = Phase::Holding;
      hold_.expires_after(std::chrono::milliseconds(o.deferMs));
      hold_.async_wait([self = self()](beast::error_code ec) {
        if (ec || self->phase != Phase::Holding) return;
        self->dispatch(true);
      });
      return;
    }
    note_.method = o.method;
    note_.result = o.result;
    note_.ms = std::chrono::duration<double, std::milli>(Clock::now() - start_).count();
    note_.heldMs = o.holdMs;
    note_.unchecked = o.unchecked;
    if (o.holdMs > 0) {
      phase = Phase::Holding;
      held_ = std::move(o);
      hold_.expires_after(std::chrono::milliseconds(held_.holdMs));
      hold_.async_wait([self = self()](beast::error_code ec) {
        if (ec || self->phase != Phase::Holding) return;
        self->reply(self->held_.status, std::move(self->held_.body), true);
      });
      return;
    }
    reply(o.status, std::move(o.body), true);
  }

  // An error found before the operation: empty body, connection closed.
  void refuse(int status) {
    start_ = Clock::now();
    note_ = Note{};
    reply(status, std::string(), false);
  }

  void reply(int status, std::string body, bool mayKeep) {
    phase = Phase::Writing;
    bool keep = mayKeep && status < 400 && parser_->is_done() && parser_->get().keep_alive() && !sh_.stopping &&
                ++served_ < kMaxRequestsPerConnection;
    inBytes_ = parser_->get().body().text.size();
    auto res = std::make_shared<Response>(static_cast<http::status>(status), parser_->get().version());
    if (status == 405) res->set(http::field::allow, "POST");
    if (!body.empty() || status == 200 || status == 500) res->set(http::field::content_type, "text/xml; charset=UTF-8");
    res->body() = std::move(body);
    res->keep_alive(keep);
    res->prepare_payload();
    outBytes_ = res->body().size();
    beast::get_lowest_layer(stream_).expires_at(rateDeadline(Clock::now(), outBytes_));
    http::async_write(stream_, *res, [self = self(), res, keep, status](beast::error_code ec, std::size_t) {
      self->logRequest(status);
      self->parser_->get().body().release();
      if (ec) return self->closeNow();
      if (keep) return self->readRequest();
      self->closeGracefully();
    });
  }

  void logRequest(int status) {
    char line[512];
    std::string peer = peer_.find(':') != std::string::npos ? "[" + peer_ + "]" : peer_;
    int n = std::snprintf(line, sizeof line, "peer=%s:%u method=%s result=\"%s\" status=%d ms=%.3f in=%zu out=%zu",
                          peer.c_str(), static_cast<unsigned>(port_), note_.method.c_str(), note_.result.c_str(),
                          status, note_.ms, inBytes_, outBytes_);
    if (note_.heldMs > 0 && n > 0 && static_cast<std::size_t>(n) < sizeof line)
      std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), " held=%lld%s",
                    static_cast<long long>(note_.heldMs), note_.unchecked ? " unchecked" : "");
    logLine(line);
    note_ = Note{};
  }

  // After an error reply: stop sending, read what the client still sends
  // (briefly), then close, so that the reply is not lost to a reset.
  void closeGracefully() {
    phase = Phase::Closing;
    beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(2));
    if constexpr (kTls) {
      stream_.async_shutdown([self = self()](beast::error_code) { self->closeNow(); });
    } else {
      beast::error_code ec;
      stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
      drain(0);
    }
  }

  void drain(std::size_t seen) {
    if constexpr (!kTls) {
      stream_.async_read_some(net::buffer(discard_), [self = self(), seen](beast::error_code ec, std::size_t n) {
        if (ec || seen + n > (1u << 20)) return self->closeNow();
        self->drain(seen + n);
      });
    }
  }

  void closeNow() {
    phase = Phase::Closing;
    hold_.cancel();
    beast::error_code ec;
    beast::get_lowest_layer(stream_).socket().close(ec);
  }

  struct Note {
    std::string method = "-";
    std::string result = "-";
    double ms = 0;
    std::int64_t heldMs = 0;
    bool unchecked = false;
  };

  Shared& sh_;
  Registry& reg_;
  Stream stream_;
  net::steady_timer hold_;
  std::string peer_;
  unsigned short port_;
  beast::flat_buffer buffer_{kHeadLimit + 8192};
  std::optional<Parser> parser_;
  Clock::time_point headDeadline_, bodyStart_, start_;
  Note note_;
  Outcome held_;
  std::size_t inBytes_ = 0, outBytes_ = 0;
  int served_ = 0;
  char discard_[4096];
};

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

struct HttpServer::Impl {
  explicit Impl(BrokerEnv& env) : sh(env), acceptor(sh.ioc) {}

  void accept() {
    acceptor.async_accept(net::make_strand(sh.ioc), [this](beast::error_code ec, tcp::socket socket) {
      if (ec == net::error::operation_aborted || !acceptor.is_open()) return;
      if (!ec) admit(std::move(socket));
      accept();
    });
  }

  void admit(tcp::socket socket) {
    beast::error_code ec;
    tcp::endpoint peer = socket.remote_endpoint(ec);
    if (ec) return;
    socket.set_option(tcp::no_delay(true), ec);
    if (registry.size() >= static_cast<std::size_t>(sh.env.opts.maxClients) && !evictOne()) {
      socket.close(ec);
      return;
    }
    std::string addr = peerText(peer);
    if (sh.tls) {
      using TlsStream = beast::ssl_stream<beast::tcp_stream>;
      std::make_shared<Session<TlsStream>>(sh, registry, TlsStream(beast::tcp_stream(std::move(socket)), *sh.tls), addr,
                                           peer.port())
          ->start();
    } else {
      std::make_shared<Session<beast::tcp_stream>>(sh, registry, beast::tcp_stream(std::move(socket)), addr,
                                                   peer.port())
          ->start();
    }
  }

  // Closes the connection that has waited longest for its request head.
  bool evictOne() {
    std::shared_ptr<SessionBase> oldest;
    for (auto& s : registry.snapshot()) {
      Phase p = s->phase;
      if (p != Phase::Head && p != Phase::Handshake) continue;
      if (!oldest || s->waitingSince < oldest->waitingSince) oldest = s;
    }
    if (!oldest) return false;
    oldest->end(false);
    return true;
  }

  Shared sh;
  tcp::acceptor acceptor;
  Registry registry;
  std::optional<net::executor_work_guard<net::io_context::executor_type>> guard;
};

HttpServer::HttpServer(BrokerEnv& env) : impl_(std::make_unique<Impl>(env)) {}

HttpServer::~HttpServer() { impl_->sh.workers.join(); }

bool HttpServer::setUpTls(std::string* error) {
  const Options& o = impl_->sh.env.opts;
  if (o.tlsCert.empty()) return true;
  auto failed = [&](const std::string& why) {
    std::string message = "cannot use the TLS certificate " + o.tlsCert + " and key " + o.tlsKey + ": " + why;
    if (error)
      *error = message;
    else
      logLine(message);
    return false;
  };
  try {
    ssl::context ctx(ssl::context::tls_server);
    ctx.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                    ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
    SSL_CTX_set_min_proto_version(ctx.native_handle(), TLS1_2_VERSION);
    ctx.use_certificate_chain_file(o.tlsCert);
    ctx.use_private_key_file(o.tlsKey, ssl::context::pem);
    if (SSL_CTX_check_private_key(ctx.native_handle()) != 1) return failed("the key does not belong to the certificate");
    impl_->sh.tls.emplace(std::move(ctx));
  } catch (const std::exception& e) {
    return failed(e.what());
  }
  return true;
}

int HttpServer::bind(std::string* error) {
  const Options& o = impl_->sh.env.opts;
  beast::error_code ec;
  auto failed = [&] {
    if (error) *error = ec.message();
    return -1;
  };
  net::ip::address addr = net::ip::make_address(o.listen, ec);
  if (ec) return failed();
  tcp::endpoint ep(addr, static_cast<unsigned short>(o.port));
  tcp::acceptor& a = impl_->acceptor;
  a.open(ep.protocol(), ec);
  if (ec) return failed();
  // SO_REUSEADDR only: no second broker may bind the same port and share
  // its requests.
  a.set_option(net::socket_base::reuse_address(true), ec);
  if (addr.is_v6()) a.set_option(net::ip::v6_only(true), ec);
  a.bind(ep, ec);
  if (ec) return failed();
  a.listen(net::socket_base::max_listen_connections, ec);
  if (ec) return failed();
  return a.local_endpoint().port();
}

void HttpServer::run() {
  Impl& im = *impl_;
  im.guard.emplace(im.sh.ioc.get_executor());
  im.accept();
  // A few I/O threads: reading and writing is cheap, the operations run on
  // the workers. TLS handshakes are the costliest step they take.
  std::vector<std::thread> io;
  for (int i = 1; i < 2; ++i) io.emplace_back([&im] { im.sh.ioc.run(); });
  im.sh.ioc.run();
  for (auto& t : io) t.join();
}

void HttpServer::stop() {
  Impl& im = *impl_;
  net::post(im.sh.ioc, [&im] {
    im.sh.stopping = true;
    beast::error_code ec;
    im.acceptor.close(ec);
    // Connections serving a request finish it; the others end now, and the
    // I/O threads return once no connection is left.
    for (auto& s : im.registry.snapshot()) s->end(true);
    im.guard.reset();
  });
}

}  // namespace jexbroker
