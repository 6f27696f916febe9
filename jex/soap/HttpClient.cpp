#include "jex/soap/internal/HttpClient.h"

#include <string>

#include "jex/port/internal/CodePage.h"
#include "jex/soap/MalformedURLException.h"
#include "jex/soap/SoapExceptions.h"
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

std::string HttpClient::postUtf8(const std::string& utf8Body, const DOMString& soapMethodName,
                                 jex::detail::CallContext& context) {
  using jex::detail::throwServerError;
  TcpClient client(fURL.host.c_str(), port(), context);
  const std::string head = requestHead(utf8Body.size(), soapMethodName);
  std::string bytes = jex::detail::localToUtf8(head.data(), head.size());
  bytes += utf8Body;

  client.connect(0);
  if (isSecure() && !client.hasError()) {
    jex::detail::TlsContext* tls = nullptr;
    try {
      tls = &context.tls();
    } catch (const std::exception& e) {
      jex::detail::FailureNote note;
      note.phase = JexCallFailure::Tls;
      note.detail = std::string("TLS with ") + client.peerText() + ": " + e.what();
      throwServerError(599, "communication (connect) error", note);
    }
    client.startTls(*tls, fURL.host);
  }
  if (client.hasError()) throwServerError(599, "communication (connect) error", *client.failureNote());
  if (!client.sendAll(bytes.data(), bytes.size()))
    throwServerError(599, "communication (send) error", *client.failureNote());

  jex::detail::ReplyLimits limits;
  limits.maxBodyBytes = context.limits.maxReplyBytes;
  std::string reply = jex::detail::readReplyBody(client, limits);
  context.times.lastByte = jex::detail::SteadyClock::now();
  return reply;
}
