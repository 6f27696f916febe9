#include "jex/soap/HttpClient.h"

#include <memory>
#include <string>

#include <xercesc/util/XMLURL.hpp>
#include <xercesc/util/XMLString.hpp>

#include "jex/port/CodePage.h"
#include "jex/soap/HttpLimits.h"
#include "jex/soap/SoapExceptions.h"
#include "jex/soap/TcpClient.h"

XERCES_CPP_NAMESPACE_USE

// setURL keeps no parsed URL that it refuses, so a refusing constructor
// leaks nothing.
HttpClient::HttpClient(const DOMString& url) { setURL(url); }

HttpClient::~HttpClient() { delete fURL; }

void HttpClient::setURL(const DOMString& url) {
  fURLText = url;
  delete fURL;
  fURL = nullptr;
  std::unique_ptr<XMLURL> parsed(new XMLURL(url.rawBuffer()));
  static const XMLCh kHttp[] = {u'h', u't', u't', u'p', 0};
  if (!XMLString::equals(parsed->getProtocolName(), kHttp)) {
    static const XMLCh kText[] = u"not an http resource";
    throw MalformedURLException(__FILE__, __LINE__, XMLExcepts::URL_UnsupportedProto1, kText);
  }
  fURL = parsed.release();
}

int HttpClient::port() const {
  const std::u16string& text = fURLText.units();
  std::size_t i = text.find(u"//");
  if (i == std::u16string::npos) return 80;
  int port = 80;
  bool digits = false;
  for (i += 2; i < text.size(); ++i) {
    char16_t c = text[i];
    if (!digits) {
      if (c == u'/') break;
      if (c == u':') {
        port = 0;
        digits = true;
      }
      continue;
    }
    if (c < u'0' || c > u'9') break;
    port = port * 10 + (c - u'0');
    if (port > 0xFFFFFF) port = 0xFFFFFF;  // keeps a long digit run from overflowing
  }
  return port;
}

namespace {

// The request line and headers for a body of bodyBytes UTF-8 bytes, as local
// text.
std::string requestHead(const XMLURL& url, int portNumber, std::size_t bodyBytes, const DOMString& soapMethodName) {
  const std::string hostHeader = DOMString(url.getHost()).transcode();
  std::string request = "POST ";
  request += DOMString(url.getPath()).transcode();
  request += " HTTP/1.1\r\nHost: ";
  request += hostHeader;
  if (portNumber != 80) request += ":" + std::to_string(portNumber);
  request += "\r\nContent-type: text/xml; charset=UTF-8\r\nContent-length: ";
  request += std::to_string(bodyBytes);
  request += "\r\nSOAPMethodName:";
  request += soapMethodName.transcode();
  request += "\r\n\r\n";
  return request;
}

}  // namespace

std::string HttpClient::requestText(const std::string& localBody, const DOMString& soapMethodName) const {
  const std::size_t bodyLength = jex::detail::localToUtf8(localBody.data(), localBody.size()).size();
  return requestHead(*fURL, port(), bodyLength, soapMethodName) + localBody;
}

DOMString HttpClient::post(const DOMString& body, const DOMString& soapMethodName) {
  const std::string reply = postForBytes(body, soapMethodName);
  return DOMString::fromUTF8(reply.data(), reply.size());
}

// The bytes sent are those of requestText converted to UTF-8, with the body
// converted once.
std::string HttpClient::postForBytes(const DOMString& body, const DOMString& soapMethodName) {
  const std::string hostHeader = DOMString(fURL->getHost()).transcode();
  const std::string host = hostHeader.substr(0, hostHeader.find(':'));
  const int portNumber = port();
  TcpClient client(host.c_str(), portNumber);
  const std::string localBody = body.transcode();
  const std::string bodyBytes = jex::detail::localToUtf8(localBody.data(), localBody.size());
  const std::string head = requestHead(*fURL, portNumber, bodyBytes.size(), soapMethodName);
  const std::string bytes = jex::detail::localToUtf8(head.data(), head.size()) + bodyBytes;

  client.connect(jex::detail::kConnectTimeoutSeconds);
  if (client.hasError()) throw HTTP_SOAPServerErrorException(599, DOMString("communication (connect) error"));
  if (!client.sendAll(bytes.data(), bytes.size()))
    throw HTTP_SOAPServerErrorException(599, DOMString("communication (send) error"));

  return jex::detail::readReplyBody(client);
}
