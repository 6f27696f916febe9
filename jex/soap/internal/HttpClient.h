// HttpClient: posts one envelope to the broker URL over a fresh connection
// and returns the reply body.
//
// The URL is parsed by the library's strict URL parser (Url.h); a text it
// cannot parse, or a scheme other than http and https, raises
// MalformedURLException. https:// URLs are served over TLS (the default
// port then is 443). post sends the request line with the URL's path, Host
// (with ":port" unless it is the scheme's default), Content-type,
// Content-length (UTF-8 bytes of the body) and SOAPMethodName headers and
// the body in UTF-8, then reads the reply (see HttpReply.h); the reply body
// is decoded as UTF-8. The call's limits (JexCallLimits, the defaults
// unless a CallContext gives others) bound connecting, every wait and the
// reply's size. Failures raise 599 exceptions ("communication
// (connect|send|read|body read) error") or the reply's HTTP status, each
// carrying a note of what failed (Transport.h); the connection is closed on
// every way out.
//
// With a connection pool in the call's context (a proxy that reuses
// connections) the request goes over an idle kept-alive connection when
// there is one, and the connection is handed back when the reply was read
// to its end and the server keeps it open. A request that failed on a
// kept-alive connection before any reply byte arrived goes once more over a
// fresh connection when none of it was written or when the operation only
// reads (CallContext::readsOnly); a changing operation is never sent twice.
#ifndef JEX_SOAP_INTERNAL_HTTPCLIENT_H
#define JEX_SOAP_INTERNAL_HTTPCLIENT_H

#include <memory>
#include <string>

#include "jex/dom/DOMString.h"
#include "jex/soap/internal/Url.h"

class TcpClient;

namespace jex::detail {
struct CallContext;
class TlsContext;
}  // namespace jex::detail

class HttpClient {
 public:
  explicit HttpClient(const DOMString& url);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  void setURL(const DOMString& url);
  // The body is sent as it reads after a trip through local text (a
  // character without a local form goes as '?').
  DOMString post(const DOMString& body, const DOMString& soapMethodName);
  // The same for a body that already is such UTF-8 (the envelope writer's
  // output), answering the reply body's bytes as received (UTF-8).
  std::string postUtf8(const std::string& utf8Body, const DOMString& soapMethodName);
  // The same under a call's limits and TLS settings, recording its phase
  // times in the context.
  std::string postUtf8(const std::string& utf8Body, const DOMString& soapMethodName, jex::detail::CallContext& context);

  // Whether the URL is https.
  bool isSecure() const { return fURL.scheme == "https"; }
  // The URL's port (80, or 443 for https, when it names none).
  int port() const;
  // The request post sends, as local text (post converts it to UTF-8).
  std::string requestText(const std::string& localBody, const DOMString& soapMethodName) const;

 private:
  std::string requestHead(std::size_t bodyBytes, const DOMString& soapMethodName) const;
  std::string poolKey(const jex::detail::CallContext& context) const;
  // A new connection (with its TLS handshake for https); raises when none.
  std::unique_ptr<TcpClient> openFresh(jex::detail::CallContext& context,
                                       std::shared_ptr<jex::detail::TlsContext>* tls);
  // Sends the request and reads the reply; hands the connection to the
  // context's pool when it may serve another call.
  std::string exchange(std::unique_ptr<TcpClient>& client, const std::string& bytes,
                       jex::detail::CallContext& context, const std::string& key,
                       std::shared_ptr<jex::detail::TlsContext> tls);

  jex::detail::ParsedUrl fURL;
  DOMString fURLText;
};

#endif
