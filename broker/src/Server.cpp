#include "Server.h"

#include <malloc.h>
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

// The bytes of request bodies being received and of replies waiting to be
// written, across all connections; no one address may hold more than a
// quarter of them, so that one client cannot spend what the others need.
// Thread-safe.
class ByteBudget {
 public:
  explicit ByteBudget(std::size_t limit) : limit_(limit), share_(std::max<std::size_t>(1, limit / 4)) {}
  bool take(const std::string& address, std::size_t n) {
    std::lock_guard<std::mutex> lock(m_);
    std::size_t& mine = byAddress_[address];
    // An address that holds nothing may take more than its share at once
    // (a reply larger than a quarter still goes out, one at a time).
    if (used_ + n > limit_ || (mine > 0 && mine + n > share_)) {
      if (mine == 0) byAddress_.erase(address);
      return false;
    }
    used_ += n;
    mine += n;
    return true;
  }
  // Charges n whatever the limits say: for a reply whose operation has
  // already changed state, so that its outcome is never thrown away.
  void force(const std::string& address, std::size_t n) {
    std::lock_guard<std::mutex> lock(m_);
    used_ += n;
    byAddress_[address] += n;
  }
  void give(const std::string& address, std::size_t n) {
    std::lock_guard<std::mutex> lock(m_);
    used_ -= n;
    auto it = byAddress_.find(address);
    if (it != byAddress_.end() && (it->second -= n) == 0) byAddress_.erase(it);
  }

 private:
  std::size_t limit_, share_;
  std::mutex m_;
  std::size_t used_ = 0;
  std::unordered_map<std::string, std::size_t> byAddress_;
};

// One connection's hand in the budget: its address and what it holds.
class BudgetShare {
 public:
  BudgetShare(ByteBudget& b, std::string address) : budget_(b), address_(std::move(address)) {}
  bool take(std::size_t n) { return budget_.take(address_, n); }
  void force(std::size_t n) { budget_.force(address_, n); }
  void give(std::size_t n) { budget_.give(address_, n); }

 private:
  ByteBudget& budget_;
  std::string address_;
};

// Whether an operation only reads (a refused reply then loses nothing: the
// client may ask again).
bool onlyReads(const std::string& method) {
  return method.rfind("Get", 0) == 0 || method.rfind("List", 0) == 0 || method == "Heartbeat";
}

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
    BudgetShare* budget = nullptr;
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

// The address whose connections and bytes are counted together: an IPv4
// address, or the /64 network of an IPv6 address (one host often holds a
// whole /64).
std::string addressKey(const tcp::endpoint& ep) {
  net::ip::address a = ep.address();
  if (a.is_v6() && a.to_v6().is_v4_mapped()) a = net::ip::make_address_v4(net::ip::v4_mapped, a.to_v6());
  if (a.is_v4()) return a.to_string();
  net::ip::address_v6::bytes_type b = a.to_v6().to_bytes();
  std::fill(b.begin() + 8, b.end(), 0);
  return net::ip::address_v6(b).to_string() + "/64";
}

std::string peerText(const tcp::endpoint& ep) {
  net::ip::address a = ep.address();
  if (a.is_v6() && a.to_v6().is_v4_mapped()) a = net::ip::make_address_v4(net::ip::v4_mapped, a.to_v6());
  return a.to_string();
}

// Password checks wait here and run on threads of their own, so that
// however many logins arrive, the workers stay free for everything else.
constexpr int kPasswordQueue = 128;  // waiting or running, at most; beyond, 503

// Transfers are timed over a sliding window: once the grace has passed, a
// body or a reply that moved fewer than --min-rate bytes a second over the
// last kWindowSec seconds is closed. Nothing earned earlier counts.
constexpr int kWindowSec = 4;
// Below this many times --min-rate, a transfer counts as trickling when
// a place must be made for a new connection.
constexpr std::size_t kBriskFactor = 16;

// What the server shares with its connections.
struct Shared {
  BrokerEnv& env;
  ByteBudget budget;  // before the I/O context: connections it still holds give their bytes back
  std::atomic<int> passwordsQueued{0};
  net::io_context ioc;
  net::thread_pool workers;
  net::thread_pool passwords;
  std::optional<ssl::context> tls;
  std::atomic<bool> stopping{false};
  Shared(BrokerEnv& e)
      : env(e),
        budget(e.opts.maxPendingBytes),
        workers(static_cast<std::size_t>(e.opts.threads)),
        passwords(static_cast<std::size_t>(std::max(1, e.opts.threads / 4))) {}
};

// What a connection is doing, for eviction and stopping.
enum class Phase { Handshake, Head, Body, Working, Holding, Writing, Closing };

class SessionBase : public std::enable_shared_from_this<SessionBase> {
 public:
  explicit SessionBase(std::string address) : address(std::move(address)) {}
  virtual ~SessionBase() = default;
  // Closes the connection when it is not serving a request (stopping) or
  // unconditionally (eviction); runs on the connection's own executor.
  virtual void end(bool onlyIfIdle) = 0;
  const std::string address;  // addressKey()
  std::atomic<Phase> phase{Phase::Handshake};
  std::atomic<Clock::rep> phaseSince{0};  // when the current phase began
  std::atomic<bool> lagging{false};       // a body or reply moving slowly
  std::atomic<bool> leaving{false};       // chosen for eviction (set under the registry's lock)
};

// The open connections, for the connection caps, eviction and stopping.
class Registry {
 public:
  void add(SessionBase* s, std::weak_ptr<SessionBase> w) {
    std::lock_guard<std::mutex> lock(m_);
    all_[s] = std::move(w);
    ++byAddress_[s->address];
  }
  void remove(SessionBase* s) {
    std::lock_guard<std::mutex> lock(m_);
    if (all_.erase(s) == 0) return;
    if (s->leaving) --leaving_;
    auto it = byAddress_.find(s->address);
    if (it != byAddress_.end() && --it->second == 0) byAddress_.erase(it);
  }
  // Open connections not already on their way out.
  std::size_t staying() {
    std::lock_guard<std::mutex> lock(m_);
    return all_.size() - leaving_;
  }
  int countOf(const std::string& address) {
    std::lock_guard<std::mutex> lock(m_);
    auto it = byAddress_.find(address);
    return it == byAddress_.end() ? 0 : it->second;
  }
  std::vector<std::shared_ptr<SessionBase>> snapshot() {
    std::lock_guard<std::mutex> lock(m_);
    std::vector<std::shared_ptr<SessionBase>> out;
    for (auto& [p, w] : all_)
      if (auto s = w.lock()) out.push_back(std::move(s));
    return out;
  }
  // Marks a connection as leaving; false when it already was.
  bool markLeaving(SessionBase* s) {
    std::lock_guard<std::mutex> lock(m_);
    if (s->leaving || all_.count(s) == 0) return false;
    s->leaving = true;
    ++leaving_;
    return true;
  }

 private:
  std::mutex m_;
  std::unordered_map<SessionBase*, std::weak_ptr<SessionBase>> all_;
  std::unordered_map<std::string, int> byAddress_;
  std::size_t leaving_ = 0;
};

template <class Stream>
class Session : public SessionBase {
 public:
  Session(Shared& sh, Registry& reg, Stream stream, std::string address, std::string peer, unsigned short port)
      : SessionBase(address),
        sh_(sh),
        reg_(reg),
        stream_(std::move(stream)),
        hold_(stream_.get_executor()),
        watch_(stream_.get_executor()),
        share_(sh.budget, std::move(address)),
        peer_(std::move(peer)),
        port_(port) {}
  ~Session() override {
    giveReplyBack();
    reg_.remove(this);
  }

  void start() {
    reg_.add(this, weak_from_this());
    enter(Phase::Handshake);
    if constexpr (kTls) {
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

  void enter(Phase p) {
    phase = p;
    phaseSince = Clock::now().time_since_epoch().count();
    lagging = false;
  }

  // Starts timing a body or a reply: a tick a second looks at the bytes
  // moved over the last kWindowSec seconds.
  void startProgress() {
    ++progressRun_;
    moved_ = 0;
    ticks_ = 0;
    window_[0] = 0;
    progressStart_ = Clock::now();
    armTick();
  }

  void armTick() {
    watch_.expires_at(progressStart_ + std::chrono::seconds(ticks_ + 1));
    watch_.async_wait([self = self(), run = progressRun_](beast::error_code ec) {
      if (!ec && run == self->progressRun_) self->tick();
    });
  }

  void tick() {
    if (closed_ || (phase != Phase::Body && phase != Phase::Writing)) return;
    ++ticks_;
    window_[ticks_ % (kWindowSec + 1)] = moved_;
    int span = std::min(ticks_, kWindowSec);
    std::size_t recent = moved_ - window_[(ticks_ - span) % (kWindowSec + 1)];
    std::size_t rate = sh_.env.opts.minRate;
    if (ticks_ >= kWindowSec && ticks_ >= sh_.env.opts.requestTimeoutSec &&
        recent < rate * static_cast<std::size_t>(kWindowSec))
      return closeNow();
    lagging = recent < kBriskFactor * rate * static_cast<std::size_t>(span);
    armTick();
  }

  void readRequest() {
    if (sh_.stopping) return closeNow();
    enter(Phase::Head);
    parser_.emplace();
    parser_->header_limit(kHeadLimit);
    parser_->body_limit(sh_.env.opts.maxBody);
    parser_->get().body().budget = &share_;
    headDeadline_ = Clock::now() + timeout();
    readMore();
  }

  void readMore() {
    // The head has a fixed deadline; the body is timed by its progress.
    if (parser_->is_header_done())
      beast::get_lowest_layer(stream_).expires_never();
    else
      beast::get_lowest_layer(stream_).expires_at(headDeadline_);
    http::async_read_some(stream_, buffer_, *parser_,
                          [self = self()](beast::error_code ec, std::size_t n) { self->onRead(ec, n); });
  }

  void onRead(beast::error_code ec, std::size_t n) {
    moved_ += n;
    if (ec) {
      if (closed_) return;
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
      enter(Phase::Body);
      startProgress();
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
    enter(Phase::Working);
    watch_.cancel();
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
    Parsed parsed;
    try {
      parsed = parseRequest(req.body().text, hasHeader ? &header : nullptr);
    } catch (const std::exception& e) {
      logLine(std::string("internal error: ") + e.what());
      parsed.done = Outcome{500, faultBody("s:Server", "internal error"), "-", "FAULT"};
    }
    if (parsed.done) return post(std::move(*parsed.done));
    if (!parsed.checksPassword) return post(run(parsed, deferredOnce));
    // A password check: on its own threads, or 503 when too many wait.
    if (sh_.passwordsQueued.fetch_add(1) >= kPasswordQueue) {
      --sh_.passwordsQueued;
      Outcome busy{503, std::string(), parsed.request->method(), "-"};
      return post(std::move(busy));
    }
    net::post(sh_.passwords, [self = self(), parsed = std::move(parsed), deferredOnce,
                              w = net::make_work_guard(stream_.get_executor())] {
      Outcome o = self->run(parsed, deferredOnce);
      --self->sh_.passwordsQueued;
      self->post(std::move(o));
    });
  }

  Outcome run(const Parsed& parsed, bool deferredOnce) {
    try {
      return runRequest(sh_.env, parsed, peer_, deferredOnce);
    } catch (const std::exception& e) {
      logLine(std::string("internal error: ") + e.what());
      return Outcome{500, faultBody("s:Server", "internal error"), "-", "FAULT"};
    }
  }

  void post(Outcome o) {
    net::post(stream_.get_executor(), [self = self(), o = std::move(o)]() mutable { self->answer(std::move(o)); });
  }

  void answer(Outcome o) {
    if (closed_) return;
    if (o.deferMs > 0) {
      // Held before it runs (the login throttle); no worker waits.
      enter(Phase::Holding);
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
      enter(Phase::Holding);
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

  void giveReplyBack() {
    if (replyCharged_) share_.give(replyCharged_);
    replyCharged_ = 0;
  }

  void reply(int status, std::string body, bool mayKeep) {
    if (closed_) return;
    enter(Phase::Writing);
    // The request body is done with; a reply past its free part waits in
    // the budget until it has been written.
    inBytes_ = parser_->get().body().text.size();
    parser_->get().body().release();
    std::string().swap(parser_->get().body().text);
    std::size_t charge = body.size() > kFreeBodyBytes ? body.size() - kFreeBodyBytes : 0;
    if (charge > 0) {
      if (share_.take(charge)) {
        replyCharged_ = charge;
      } else if (!onlyReads(note_.method)) {
        // The operation has run (AcceptResults, AcceptRequests, ...): its
        // reply is the only copy of what it handed out, so it goes out.
        share_.force(charge);
        replyCharged_ = charge;
      } else {
        std::string().swap(body);
        status = 503;
      }
    }
    bool keep = mayKeep && status < 400 && parser_->is_done() && parser_->get().keep_alive() && !sh_.stopping &&
                ++served_ < kMaxRequestsPerConnection;
    out_ = std::make_unique<Outgoing>(static_cast<http::status>(status), parser_->get().version());
    Response& res = out_->res;
    if (status == 405) res.set(http::field::allow, "POST");
    if (!body.empty() || status == 200 || status == 500) res.set(http::field::content_type, "text/xml; charset=UTF-8");
    res.body() = std::move(body);
    res.keep_alive(keep);
    res.prepare_payload();
    outBytes_ = res.body().size();
    out_->sr.emplace(res);
    keep_ = keep;
    status_ = status;
    beast::get_lowest_layer(stream_).expires_never();
    startProgress();
    writeSome();
  }

  void writeSome() {
    http::async_write_some(stream_, *out_->sr,
                           [self = self()](beast::error_code ec, std::size_t n) { self->wrote(ec, n); });
  }

  void wrote(beast::error_code ec, std::size_t n) {
    moved_ += n;
    if (!ec && !out_->sr->is_done()) return writeSome();
    watch_.cancel();
    logRequest(status_);
    out_.reset();
    giveReplyBack();
    if (ec) return closeNow();
    if (keep_) return readRequest();
    closeGracefully();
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
    enter(Phase::Closing);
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
    closed_ = true;
    enter(Phase::Closing);
    hold_.cancel();
    watch_.cancel();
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

  // A reply being written, with the serializer that walks it.
  struct Outgoing {
    Outgoing(http::status status, unsigned version) : res(status, version) {}
    Response res;
    std::optional<http::response_serializer<http::string_body>> sr;
  };

  Shared& sh_;
  Registry& reg_;
  Stream stream_;
  net::steady_timer hold_;
  net::steady_timer watch_;  // the progress ticks
  BudgetShare share_;
  std::string peer_;
  unsigned short port_;
  beast::flat_buffer buffer_{kHeadLimit + 8192};
  std::optional<Parser> parser_;
  Clock::time_point headDeadline_, start_, progressStart_;
  Note note_;
  Outcome held_;
  std::unique_ptr<Outgoing> out_;
  bool keep_ = false;
  int status_ = 0;
  std::size_t replyCharged_ = 0;
  std::size_t inBytes_ = 0, outBytes_ = 0;
  int served_ = 0;
  bool closed_ = false;
  // Progress of the current body or reply: bytes moved, and the count at
  // each of the last ticks.
  unsigned progressRun_ = 0;
  std::size_t moved_ = 0;
  int ticks_ = 0;
  std::size_t window_[kWindowSec + 1] = {};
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
  // The acceptor's handlers run on a strand of their own, and stop() closes
  // the acceptor there, so that closing never meets an accept being started
  // on another I/O thread.
  explicit Impl(BrokerEnv& env) : sh(env), acceptor(net::make_strand(sh.ioc)) {}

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
    std::string address = addressKey(peer);
    // One address holds its share of the places at most: at its cap, a new
    // connection takes the place of one of the address's own; at the limit
    // of all places, of anyone's.
    bool room = registry.countOf(address) < clientsPerAddress(sh.env.opts) || evictOne(&address);
    if (room && registry.staying() >= static_cast<std::size_t>(sh.env.opts.maxClients)) room = evictOne(nullptr);
    if (!room) {
      socket.close(ec);
      return;
    }
    std::string text = peerText(peer);
    if (sh.tls) {
      using TlsStream = beast::ssl_stream<beast::tcp_stream>;
      std::make_shared<Session<TlsStream>>(sh, registry, TlsStream(beast::tcp_stream(std::move(socket)), *sh.tls),
                                           address, text, peer.port())
          ->start();
    } else {
      std::make_shared<Session<beast::tcp_stream>>(sh, registry, beast::tcp_stream(std::move(socket)), address, text,
                                                   peer.port())
          ->start();
    }
  }

  // How readily a connection gives up its place: first those that wait
  // (for a head, a held reply, a handshake, their closing) or trickle, then
  // transfers that move well, last those a worker is serving.
  static int evictionRank(const SessionBase& s) {
    switch (s.phase.load()) {
      case Phase::Body:
      case Phase::Writing:
        return s.lagging ? 0 : 1;
      case Phase::Working:
        return 2;
      default:
        return 0;
    }
  }

  // Closes the connection (of the address, when one is given) that gives up
  // its place most readily, the one longest in its phase among equals.
  bool evictOne(const std::string* address) {
    for (;;) {
      std::shared_ptr<SessionBase> pick;
      int pickRank = 0;
      for (auto& s : registry.snapshot()) {
        if (s->leaving || (address && s->address != *address)) continue;
        int rank = evictionRank(*s);
        if (!pick || rank < pickRank || (rank == pickRank && s->phaseSince < pick->phaseSince)) {
          pick = s;
          pickRank = rank;
        }
      }
      if (!pick) return false;
      if (!registry.markLeaving(pick.get())) continue;
      pick->end(false);
      return true;
    }
  }

  Registry registry;  // outlives the connections the I/O context may still hold
  Shared sh;
  tcp::acceptor acceptor;
  std::optional<net::executor_work_guard<net::io_context::executor_type>> guard;
};

namespace {

// Clients resume their sessions on later connections (a shorter handshake):
// TLS 1.3 tickets, TLS 1.2 tickets and session ids from the server's cache.
void enableSessionResumption(SSL_CTX* ctx) {
  static const unsigned char kContext[] = "jexbroker";
  SSL_CTX_set_session_id_context(ctx, kContext, sizeof kContext - 1);
  SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_SERVER);
  SSL_CTX_sess_set_cache_size(ctx, 20000);
  SSL_CTX_set_timeout(ctx, 7200);
  SSL_CTX_clear_options(ctx, SSL_OP_NO_TICKET);
  SSL_CTX_set_num_tickets(ctx, 2);
}

}  // namespace

HttpServer::HttpServer(BrokerEnv& env) : impl_(std::make_unique<Impl>(env)) {
  // Large buffers (bodies, replies, the lists a reply is built from) are
  // mapped from the system one by one, so that their memory goes back the
  // moment they are freed instead of staying in the allocator's arenas
  // (whose threshold would otherwise rise with the first large reply).
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}

HttpServer::~HttpServer() {
  impl_->sh.workers.join();
  impl_->sh.passwords.join();
}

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
    enableSessionResumption(ctx.native_handle());
    // The usual "intermediate" server settings: TLS 1.2 only with ECDHE key
    // exchange (forward secrecy) and AEAD ciphers, TLS 1.3 with its own
    // suites, the server's order, no renegotiation.
    if (SSL_CTX_set_cipher_list(ctx.native_handle(),
                                "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
                                "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
                                "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305") != 1 ||
        SSL_CTX_set_ciphersuites(ctx.native_handle(),
                                 "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256") != 1 ||
        SSL_CTX_set1_groups_list(ctx.native_handle(), "X25519:P-256:P-384") != 1) {
      logLine("cannot set the TLS ciphers");
      return false;
    }
    SSL_CTX_set_options(ctx.native_handle(),
                        SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION);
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
  net::post(im.acceptor.get_executor(), [&im] {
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
