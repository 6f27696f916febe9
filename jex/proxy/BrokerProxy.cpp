// BrokerProxy: its lifetime, the URL, and the connection-lifetime
// operations.
#include "jex/proxy/BrokerProxy.h"

#include <cstring>

#include "jex/dom/internal/Document.h"
#include "jex/port/internal/CodePage.h"
#include "jex/proxy/internal/Call.h"
#include "jex/records/Identifiers.h"
#include "jex/soap/SoapExceptions.h"
#include "jex/soap/internal/ConnectionPool.h"
#include "jex/soap/internal/HttpClient.h"
#include "jex/value/internal/ValueSupport.h"

namespace {

// Used by the constructor without arguments alone; a null URL given to the other constructor
// becomes an empty one instead.
constexpr const char* kDefaultUrl = "http://localhost:8080/servlet/com.zarq.jex.broker.soap.brokerSoapServlet";

// Whatever the platform start throws leaves here as the 599 SOAP exception, so a caller has one
// type to catch.
void startXmlPlatform() {
  try {
    jex::detail::initializePlatform();
  } catch (...) {
    throw HTTP_SOAPServerErrorException(599, DOMString("communication (connect) error"));
  }
}

}  // namespace

// When the platform start throws, the destructor does not run, so terminatePlatform is called only
// for a proxy whose start succeeded.
BrokerProxy::BrokerProxy() : fState(std::make_unique<JexProxyState>()) {
  startXmlPlatform();
  jex::detail::copyCut(fURL, sizeof fURL, kDefaultUrl);
}

BrokerProxy::BrokerProxy(const char* url) : fState(std::make_unique<JexProxyState>()) {
  startXmlPlatform();
  // The URL is kept as Mac OS Roman text, so a two-byte UTF-8 "é" takes one byte in fURL.
  utf8ToLocal(url ? url : "", fURL, sizeof fURL, 0);
}

// The copy starts the platform itself because its own destructor will end it. It takes the URL and
// the settings, but not the kept connections or the last failure.
BrokerProxy::BrokerProxy(const BrokerProxy& other) : fState(std::make_unique<JexProxyState>()) {
  startXmlPlatform();
  std::memcpy(fURL, other.fURL, sizeof fURL);
  fState->traceHook = other.fState->traceHook;
  fState->limits = other.fState->limits;
  fState->tlsOptions = other.fState->tlsOptions;
  fState->tlsContext = other.fState->tlsContext;
  fState->reuseConnections = other.fState->reuseConnections;
}

// Destructors are noexcept by default, and without noexcept(false) the throw below would end the
// program. The body runs before fState is destroyed, so the platform ends while the state still
// exists.
BrokerProxy::~BrokerProxy() noexcept(false) {
  try {
    jex::detail::terminatePlatform();
  } catch (...) {
    throw HTTP_SOAPServerErrorException(599, DOMString("communication (connect) error"));
  }
}

BrokerProxy& BrokerProxy::operator=(const BrokerProxy& other) {
  // Assigning a proxy to itself keeps its pool. Both sides have already started the platform, so
  // it is not started again, and the last failure of this proxy stays.
  if (this != &other) {
    std::memcpy(fURL, other.fURL, sizeof fURL);
    fState->traceHook = other.fState->traceHook;
    fState->limits = other.fState->limits;
    fState->tlsOptions = other.fState->tlsOptions;
    fState->tlsContext = other.fState->tlsContext;
    fState->reuseConnections = other.fState->reuseConnections;
    // The connections kept for the old URL go.
    fState->pool.reset();
  }
  return *this;
}

// No size is passed, so the buffer must hold the URL and its terminator; sizeof fURL bytes are
// always enough.
void BrokerProxy::vGetUrl(char* buffer) const { std::memcpy(buffer, fURL, std::strlen(fURL) + 1); }

// The reference points into this proxy's state and must not be used after the proxy is gone.
const JexCallFailure& BrokerProxy::lastFailure() const { return fState->failure; }

void BrokerProxy::setTraceHook(std::function<void(const JexTraceEvent&)> hook) { fState->traceHook = std::move(hook); }

void BrokerProxy::setCallLimits(const JexCallLimits& limits) { fState->limits = limits; }

const JexCallLimits& BrokerProxy::callLimits() const { return fState->limits; }

// The TLS configuration made from the old options goes; the next https call
// makes one from the new options.
void BrokerProxy::setTlsOptions(const JexTlsOptions& options) {
  fState->tlsOptions = options;
  fState->tlsContext.reset();
  // Connections made under the old options are not used again.
  if (fState->pool) fState->pool->clear();
}

const JexTlsOptions& BrokerProxy::tlsOptions() const { return fState->tlsOptions; }

void BrokerProxy::setConnectionReuse(bool reuse) {
  fState->reuseConnections = reuse;
  // Turning reuse off drops the kept connections at once; turning it on only sets the flag.
  if (!reuse) fState->pool.reset();
}

bool BrokerProxy::connectionReuse() const { return fState->reuseConnections; }

void BrokerProxy::LogSOAPMsg(const char*, const JexResult&, DOMString, DOMString) {}

void BrokerProxy::FormSOAPLogFileName() {}

using jex::detail::Call;

const JexResult& BrokerProxy::Heartbeat(ConnectionID& connection) {
  // The Call is a temporary that ends with this statement, so the result run() refers to has to
  // live outside it.
  return Call(*this, "Heartbeat").arg("connectionID", connection).run();
}

const JexResult& BrokerProxy::Disconnect(ConnectionID& connection) {
  return Call(*this, "Disconnect").arg("connectionID", connection).run();
}
