// Call: the one pipeline that every BrokerProxy operation runs.
//
// An operation declares its method name, its arguments (element name and
// object, in order, with the conversions the operation applies), its
// out-values and list outputs, and then runs:
//
//   return Call(*this, "GetUserInfo")
//       .arg("connectionID", connection)
//       .arg("userName", userName)
//       .out("info", info)
//       .run();
//
// The constructor parses the URL (a MalformedURLException leaves the
// operation from there, noted as the proxy's last failure). run() then,
// inside the guarded section: makes the Base64 copies, writes the element
// names into the argument objects in order, makes the converted copies and
// runs the in-place conversions, encodes the envelope (Base64 copies are
// destroyed right after), rewrites the request if asked, posts it under the
// proxy's limits and TLS options, parses the reply, returns errUnknown for
// a SOAP fault without touching any out-value, decodes the out-values in
// order, reads the result, notes how the call went (the proxy's
// lastFailure), calls the logging hook and the trace hook, and returns the
// result. Any exception on the way gives errUnknown, with the failure's
// phase and detail noted; out-values decoded before it stay filled. A list
// output is decoded into a temporary vector and assigned to the caller's
// OUT vector only once it has been read whole; on failure the temporary
// entries are freed and the OUT vector is untouched.
//
// The texts for the trace hook (a copy of the request and the reply, with
// their secrets masked) are made only when a hook is set.
#ifndef JEX_PROXY_INTERNAL_CALL_H
#define JEX_PROXY_INTERNAL_CALL_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "jex/proxy/BrokerProxy.h"
#include "jex/soap/JexCallTypes.h"
#include "jex/soap/internal/Transport.h"
#include "jex/value/JexString.h"
#include "jex/value/internal/ListStream.h"

class HttpClient;
class SOAP_Message;

namespace jex::detail {
class TlsContext;
class ConnectionPool;
}  // namespace jex::detail

// What a BrokerProxy keeps beside its URL: how its last operation went and
// the settings of its calls. The TLS configuration is made from the
// options by the first https call and kept until the options change.
// With connection reuse on, the proxy keeps its own pool of kept-alive
// connections (made on the first call; a copy of the proxy starts with none).
struct JexProxyState {
  JexCallFailure failure;
  std::function<void(const JexTraceEvent&)> traceHook;
  JexCallLimits limits;
  JexTlsOptions tlsOptions;
  std::shared_ptr<jex::detail::TlsContext> tlsContext;
  bool reuseConnections = false;
  std::unique_ptr<jex::detail::ConnectionPool> pool;
  // The HTTP client of the URL the last call went to (httpUrl), kept so
  // that a call to the same URL does not parse it again.
  std::string httpUrl;
  std::unique_ptr<HttpClient> http;
};

// The parts of a proxy the call pipeline works with.
struct JexProxyAccess {
  static const char* url(const BrokerProxy& proxy) { return proxy.fURL; }
  static JexProxyState& state(BrokerProxy& proxy) { return *proxy.fState; }
  static void log(BrokerProxy& proxy, const char* operation, const JexResult& result) {
    proxy.LogSOAPMsg(operation, result, DOMString(), DOMString());
  }
};

namespace jex::detail {

using ProxyState = ::JexProxyState;

// The text with its passwords replaced by "***" (see TraceText.cpp).
std::string maskedTraceText(std::string text);

// A copy of text converted from UTF-8 to local text: what the operations
// that convert texts of the caller's records in place store back.
JexString convertedToLocal(const JexString& text);

class Call {
 public:
  Call(BrokerProxy& proxy, const char* method);
  ~Call();
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  // An argument sent as the caller holds it (named through its own class's
  // setTagName, since texts and scalars keep an own tag name).
  template <class T>
  Call& arg(const char* name, T& value) {
    fArgs.push_back({Kind::Plain, name, &value, &nameAs<T>, nullptr});
    return *this;
  }
  // A copy of the caller's text, taken after the caller's object got the
  // element name and converted from UTF-8 to local text; the caller's text
  // is unchanged.
  Call& convertedCopy(const char* name, JexString& value);
  // A Base64 copy of the caller's text, made before any element name is
  // written and destroyed right after the envelope is encoded; the caller's
  // object receives no element name.
  Call& base64Copy(const char* name, const JexString& value);
  // Names an object that is not sent (an argument the method does not carry).
  template <class T>
  Call& nameOnly(const char* name, T& value) {
    fArgs.push_back({Kind::NameOnly, name, &value, &nameAs<T>, nullptr});
    return *this;
  }
  // Work done after the element names are written and before encoding, such
  // as converting texts of the caller's records in place.
  Call& before(std::function<void()> work);
  // Rewrites the request text after encoding.
  Call& rewrite(DOMString (*rewriter)(const DOMString&));

  // An out-value decoded from the reply member of that name.
  Call& out(const char* name, BaseConstruct* receiver);
  // A list output: the member holds a CDATA-wrapped list whose entries carry
  // itemTag and are created as objects of className.
  Call& outList(const char* member, const char* itemTag, const char* className, std::vector<BaseConstruct*>* outVector);
  // An out-value read by the caller's own reader from the reply member of
  // that name (a null handle when the reply has none), in the order of the
  // out-values, after the fault check and before the result is read.
  Call& outWith(const char* member, std::function<void(const DOM_Element&)> reader);

  const JexResult& run();

 private:
  enum class Kind { Plain, ConvertedCopy, Base64Copy, NameOnly };
  struct Arg {
    Kind kind;
    const char* name;
    BaseConstruct* value;
    void (*setName)(BaseConstruct*, const char*);
    std::unique_ptr<JexString> copy;
  };
  struct Out {
    const char* name;
    BaseConstruct* receiver;
    const char* itemTag;    // list outputs only
    const char* className;  // list outputs only
    std::vector<BaseConstruct*>* outVector;
    std::function<void(const DOM_Element&)> reader;  // outWith only
  };

  template <class T>
  static void nameAs(BaseConstruct* value, const char* name) {
    static_cast<T*>(value)->setTagName(name);
  }

  // raised: the operation raises instead of returning (a refused URL).
  const JexResult& finish(const JexResult& result, const FailureNote& note, const std::string* reply,
                          bool raised = false);
  void decodeList(SOAP_Message& message, const Out& out);

  BrokerProxy& fProxy;
  std::string fMethod;
  HttpClient* fHttp = nullptr;  // the proxy's (JexProxyState::http)
  std::vector<Arg> fArgs;
  std::vector<Out> fOuts;
  std::vector<std::function<void()>> fBefore;
  DOMString (*fRewrite)(const DOMString&) = nullptr;
  DOMString fRequest;
  CallContext fContext;
  // The thread's count of list documents read by each path, when the call began.
  ListPaths fListsBefore;
  // Fault code and text of a SOAP fault reply (UTF-8).
  std::string fFaultCode;
  std::string fFaultString;
};

}  // namespace jex::detail

#endif
