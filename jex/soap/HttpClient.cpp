#include "jex/soap/HttpClient.h"

#include <string>

#include "jex/port/CodePage.h"
#include "jex/soap/HttpLimits.h"
#include "jex/soap/MalformedURLException.h"
#include "jex/soap/SoapExceptions.h"
#include "jex/soap/TcpClient.h"

HttpClient::HttpClient(const DOMString& url) { setURL(url); }

HttpClient::~HttpClient() = default;

// A refused URL leaves the client's previous URL in place.
void HttpClient::setURL(const DOMString& url) {
  jex::detail::ParsedUrl parsed = jex::detail::parseUrl(url.utf8());
  if (parsed.scheme != "http")
    throw MalformedURLException(MalformedURLException::UNSUPPORTED_PROTOCOL, "not an http resource");
  fURL = std::move(parsed);
  fURLText = url;
}

int HttpClient::port() const { return fURL.portOr(80); }

// The request line and headers for a body of bodyBytes UTF-8 bytes, as local
// text (the URL is ASCII).
std::string HttpClient::requestHead(std::size_t bodyBytes, const DOMString& soapMethodName) const {
  const int portNumber = port();
  std::string request = "POST ";
  request += fURL.path;
  request += " HTTP/1.1\r\nHost: ";
  request += fURL.hostForHeader();
  if (portNumber != 80) request += ":" + std::to_string(portNumber);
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
  TcpClient client(fURL.host.c_str(), port());
  const std::string head = requestHead(utf8Body.size(), soapMethodName);
  std::string bytes = jex::detail::localToUtf8(head.data(), head.size());
  bytes += utf8Body;

  client.connect(jex::detail::kConnectTimeoutSeconds);
  if (client.hasError()) throw HTTP_SOAPServerErrorException(599, DOMString("communication (connect) error"));
  if (!client.sendAll(bytes.data(), bytes.size()))
    throw HTTP_SOAPServerErrorException(599, DOMString("communication (send) error"));

  return jex::detail::readReplyBody(client);
}
