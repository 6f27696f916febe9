#include "jex/soap/internal/HttpClient.h"

#include <string>

#include "jex/port/internal/CodePage.h"
#include "jex/soap/MalformedURLException.h"
#include "jex/soap/SoapExceptions.h"
#include "jex/soap/internal/ConnectionPool.h"
#include "jex/soap/internal/HttpLimits.h"
#include "jex/soap/internal/TcpClient.h"
#include "jex/soap/internal/Tls.h"
#include "jex/soap/internal/Transport.h"

HttpClient::HttpClient(const DOMString& url) { setURL(url); }

HttpClient::~HttpClient() = default;

// A refused URL leaves the client's previous URL in place.
void HttpClient::setURL(const DOMString& url) {
  jex::detail::ParsedUrl parsed = jex::detail::parseUrl(url.utf8());
  if (parsed.scheme != "http" && parsed.scheme != "https")
    throw MalformedURLException(MalformedURLException::UNSUPPORTED_PROTOCOL, "not an http resource");
  fURL = std::move(parsed);
  fURLText = url;
}

int HttpClient::port() const { return fURL.portOr(isSecure() ? 443 : 80); }

// The request line and headers for a body of bodyBytes UTF-8 bytes, as local
// text (the URL is ASCII).
std::string HttpClient::requestHead(std::size_t bodyBytes, const DOMString& soapMethodName) const {
  const int portNumber = port();
  std::string request = "POST ";
  request += fURL.path;
  request += " HTTP/1.1\r\nHost: ";
  request += fURL.hostForHeader();
  if (portNumber != (isSecure() ? 443 : 80)) request += ":" + std::to_string(portNumber);
  request += "\r\nContent-type: text/xml; charset=UTF-8\r\nContent-length: ";
  request += std::to_string(bodyBytes);
  request += "\r\nSOAPMethodName:";
  request += soapMethodName.transcode();
  request += "\r\n\r\n";
  return request;
}

std::string HttpClient::requestText(const std::string& localBody, const DOMString& soapMethodName) const {
  const std::size_t bodyLength = jex::detail::localToUtf8(localBody.data(), localBody.size()).size();
  return requestHead(bodyLength, soapMethodName) + localBody;
}

DOMString HttpClient::post(const DOMString& body, const DOMString& soapMethodName) {
  std::string bytes;
  jex::detail::appendUtf8ThroughLocal(bytes, body.rawBuffer(), body.length());
  const std::string reply = postUtf8(bytes, soapMethodName);
  return DOMString::fromUTF8(reply.data(), reply.size());
}

std::string HttpClient::postUtf8(const std::string& utf8Body, const DOMString& soapMethodName) {
  jex::detail::CallContext context;
  return postUtf8(utf8Body, soapMethodName, context);
}

namespace {

// A request on a kept-alive connection that failed before any reply byte
// arrived may go again on a fresh connection: when none of it was written,
// or when the operation only reads. A reached limit is no sign of a
// connection the server closed, and is not tried again.
bool mayRetry(const SOAP_Exception& e, const TcpClient& client, const jex::detail::CallContext& context) {
  if (client.receivedAny()) return false;
  if (client.bytesSent() != 0 && !context.readsOnly) return false;
  const auto* noted = dynamic_cast<const jex::detail::NotedFailure*>(&e);
  if (noted == nullptr) return false;
  const JexCallFailure::Phase phase = noted->note().phase;
  return phase == JexCallFailure::Send || phase == JexCallFailure::Receive;
}

}  // namespace

// The key of the connections this client may share: scheme, host, port and
// the TLS options.
std::string HttpClient::poolKey(const jex::detail::CallContext& context) const {
  std::string key = fURL.scheme + "://" + fURL.host + ":" + std::to_string(port());
  if (isSecure()) {
    key += '\n';
    key += context.tlsOptions.caFile;
    key += '\n';
    key += context.tlsOptions.caPath;
    key += context.tlsOptions.verifyPeer ? "\nverify" : "\nno-verify";
  }
  return key;
}

std::unique_ptr<TcpClient> HttpClient::openFresh(jex::detail::CallContext& context,
                                                 std::shared_ptr<jex::detail::TlsContext>* tls) {
  using jex::detail::throwServerError;
  auto client = std::make_unique<TcpClient>(fURL.host.c_str(), port(), context);
  client->connect(0);
  if (isSecure() && !client->hasError()) {
    try {
      *tls = context.tlsShared();
    } catch (const std::exception& e) {
      jex::detail::FailureNote note;
      note.phase = JexCallFailure::Tls;
      note.detail = std::string("TLS with ") + client->peerText() + ": " + e.what();
      throwServerError(599, "communication (connect) error", note);
    }
    client->startTls(**tls, fURL.host);
  }
  if (client->hasError()) throwServerError(599, "communication (connect) error", *client->failureNote());
  return client;
}

std::string HttpClient::exchange(std::unique_ptr<TcpClient>& client, const std::string& bytes,
                                 jex::detail::CallContext& context, const std::string& key,
                                 std::shared_ptr<jex::detail::TlsContext> tls) {
  using jex::detail::throwServerError;
  if (!client->sendAll(bytes.data(), bytes.size()))
    throwServerError(599, "communication (send) error", *client->failureNote());

  jex::detail::ReplyLimits limits;
  limits.maxBodyBytes = context.limits.maxReplyBytes;
  jex::detail::ReplyEnd end;
  std::string reply = jex::detail::readReplyBody(*client, limits, context.pool ? &end : nullptr);
  context.times.lastByte = jex::detail::SteadyClock::now();
  // Kept for the next call only when the reply was read to its end and
  // the server lets the connection go on.
  if (context.pool != nullptr && end.keepAlive && client->reusable()) {
    client->forgetContext();
    context.pool->give(key, std::move(client), std::move(tls),
                       jex::detail::ConnectionPool::idleTimeFor(end.keepAliveSeconds));
  }
  return reply;
}

std::string HttpClient::postUtf8(const std::string& utf8Body, const DOMString& soapMethodName,
                                 jex::detail::CallContext& context) {
  const std::string head = requestHead(utf8Body.size(), soapMethodName);
  std::string bytes;
  bytes.reserve(head.size() + utf8Body.size());
  jex::detail::appendLocalAsUtf8(bytes, head.data(), head.size());
  bytes += utf8Body;

  std::string key;
  std::shared_ptr<jex::detail::TlsContext> tls;
  if (context.pool != nullptr) {
    key = poolKey(context);
    if (std::unique_ptr<TcpClient> kept = context.pool->take(key, &tls)) {
      context.reused = true;
      kept->rebind(context);
      try {
        return exchange(kept, bytes, context, key, tls);
      } catch (const SOAP_Exception& e) {
        if (!mayRetry(e, *kept, context)) throw;
      }
      kept.reset();
      tls.reset();
      context.retried = true;
      context.times.firstByte = context.times.lastByte = context.times.sent = jex::detail::SteadyTime();
    }
  }
  std::unique_ptr<TcpClient> client = openFresh(context, &tls);
  return exchange(client, bytes, context, key, std::move(tls));
}
