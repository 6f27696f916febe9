#include "jex/proxy/internal/Call.h"

#include <new>

#include "jex/dom/internal/XmlParser.h"
#include "jex/port/internal/Clock.h"
#include "jex/port/internal/CodePage.h"
#include "jex/soap/MalformedURLException.h"
#include "jex/soap/SOAP_Message.h"
#include "jex/soap/SoapExceptions.h"
#include "jex/soap/internal/ConnectionPool.h"
#include "jex/soap/internal/HttpClient.h"
#include "jex/soap/internal/Reply.h"
#include "jex/value/JexList.h"
#include "jex/value/internal/ListEntries.h"

namespace jex::detail {

JexString convertedToLocal(const JexString& text) {
  JexString copy(text);
  copy.convertToMultiByte();
  return copy;
}

Call::Call(BrokerProxy& proxy, const char* method) : fProxy(proxy), fMethod(method) {
  fContext.times.start = SteadyClock::now();
  try {
    ProxyState& state = JexProxyAccess::state(proxy);
    const char* url = JexProxyAccess::url(proxy);
    if (!state.http || state.httpUrl != url) {
      state.http.reset();
      state.http = std::make_unique<HttpClient>(DOMString(url));
      state.httpUrl = url;
    }
    fHttp = state.http.get();
  } catch (const MalformedURLException& e) {
    FailureNote note;
    note.phase = JexCallFailure::Url;
    note.detail = std::string("broker URL refused: ") + e.what();
    finish(JexResult::errUnknown, note, nullptr, true);
    throw;
  }
}

Call::~Call() = default;

Call& Call::convertedCopy(const char* name, JexString& value) {
  fArgs.push_back({Kind::ConvertedCopy, name, &value, &nameAs<JexString>, nullptr});
  return *this;
}

Call& Call::base64Copy(const char* name, const JexString& value) {
  fArgs.push_back({Kind::Base64Copy, name, const_cast<JexString*>(&value), &nameAs<JexString>, nullptr});
  return *this;
}

Call& Call::before(std::function<void()> work) {
  fBefore.push_back(std::move(work));
  return *this;
}

Call& Call::rewrite(DOMString (*rewriter)(const DOMString&)) {
  fRewrite = rewriter;
  return *this;
}

Call& Call::out(const char* name, BaseConstruct* receiver) {
  fOuts.push_back({name, receiver, nullptr, nullptr, nullptr, {}});
  return *this;
}

Call& Call::outList(const char* member, const char* itemTag, const char* className,
                    std::vector<BaseConstruct*>* outVector) {
  fOuts.push_back({member, nullptr, itemTag, className, outVector, {}});
  return *this;
}

namespace {

// Hands the reply member the envelope finds to a reader of its own.
class ElementReader final : public BaseConstruct {
 public:
  explicit ElementReader(const std::function<void(const DOM_Element&)>& read) : fRead(read) {}
  void encode(DOM_Element&) override {}
  void decode(DOM_Element element) override { fRead(element); }

 private:
  const std::function<void(const DOM_Element&)>& fRead;
};

}  // namespace

Call& Call::outWith(const char* member, std::function<void(const DOM_Element&)> reader) {
  fOuts.push_back({member, nullptr, nullptr, nullptr, nullptr, std::move(reader)});
  return *this;
}

namespace {

FailureNote noteOf(JexCallFailure::Phase phase, std::string detail) {
  FailureNote note;
  note.phase = phase;
  note.detail = std::move(detail);
  return note;
}

// The operations that change nothing at the broker: only these may be sent
// twice (once more after a kept-alive connection failed under them).
bool readsOnly(const std::string& method) {
  return method.compare(0, 3, "Get") == 0 || method.compare(0, 4, "List") == 0 || method == "Heartbeat";
}

std::string utf8Of(const char* local) { return localToUtf8(local, std::strlen(local)); }

// The fault texts of a message whose reply is a SOAP fault.
void readFault(SOAP_Message& message, std::string* code, std::string* text) {
  const Fault fault = message.GetFault();
  char buffer[100];
  fault.vGetFaultCode(buffer);
  *code = utf8Of(buffer);
  fault.vGetFaultString(buffer);
  *text = utf8Of(buffer);
}

FailureNote faultNote(const std::string& code, const std::string& text, int httpStatus) {
  FailureNote note = noteOf(JexCallFailure::Fault, "SOAP fault " + (code.empty() ? std::string("(no code)") : code) +
                                                       (text.empty() ? std::string() : ": " + text));
  note.httpStatus = httpStatus;
  return note;
}

JexPhaseTimes phaseTimes(const CallTimes& t) {
  JexPhaseTimes p;
  p.encodeMs = millisBetween(t.start, t.requestReady);
  p.resolveMs = millisBetween(t.requestReady, t.resolved);
  p.connectMs = millisBetween(t.resolved, t.connected);
  p.tlsMs = millisBetween(t.connected, t.tlsDone);
  p.sendMs = millisBetween(t.tlsDone != SteadyTime() ? t.tlsDone : t.connected, t.sent);
  p.firstByteMs = millisBetween(t.sent, t.firstByte);
  p.readMs = millisBetween(t.firstByte, t.lastByte);
  p.parseMs = millisBetween(t.lastByte, t.parsed);
  p.decodeMs = millisBetween(t.parsed, t.decoded);
  return p;
}

}  // namespace

// Notes how the call went in the proxy, then calls the logging hook (which
// records nothing, so its texts are not made) and the trace hook (whose
// texts are made only when one is set).
const JexResult& Call::finish(const JexResult& result, const FailureNote& note, const std::string* reply, bool raised) {
  ProxyState& state = JexProxyAccess::state(fProxy);
  JexCallFailure& failure = state.failure;
  failure = JexCallFailure();
  failure.phase = note.phase;
  failure.sysError = note.sysError;
  failure.httpStatus = note.httpStatus;
  failure.detail = note.detail;
  if (note.phase == JexCallFailure::Fault) {
    failure.faultCode = fFaultCode;
    failure.faultString = fFaultString;
  }
  const SteadyTime end = SteadyClock::now();
  failure.connectionReused = fContext.reused;
  failure.retried = fContext.retried;
  failure.tlsResumed = fContext.tlsResumed;
  failure.elapsedMs =
      static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(end - fContext.times.start).count());
  if (!raised) JexProxyAccess::log(fProxy, fMethod.c_str(), result);

  if (state.traceHook) {
    JexTraceEvent event;
    event.operation = fMethod;
    event.request = maskedTraceText(fRequest.utf8());
    if (reply != nullptr) event.reply = maskedTraceText(*reply);
    event.result = raised ? nullptr : &result;
    event.failure = failure;
    event.times = phaseTimes(fContext.times);
    event.listsStreamed = static_cast<int>(listPaths().streamed - fListsBefore.streamed);
    event.listsParsed = static_cast<int>(listPaths().parsed - fListsBefore.parsed);
    // The hook is the caller's code: whatever it raises stays out of the
    // operation, whose only exception is the URL's.
    try {
      state.traceHook(event);
    } catch (...) {
    }
  }
  return result;
}

void Call::decodeList(SOAP_Message& message, const Out& out) {
  std::vector<BaseConstruct*> entries;
  JexVector list(&entries);
  list.setTagName(out.itemTag);
  list.setClassName(out.className);
  try {
    message.decode(out.name, &list);
  } catch (...) {
    for (BaseConstruct* entry : entries) destroyCreatedEntry(out.className, entry);
    throw;
  }
  if (out.outVector != nullptr) {
    *out.outVector = entries;
  } else {
    for (BaseConstruct* entry : entries) destroyCreatedEntry(out.className, entry);
  }
}

const JexResult& Call::run() {
  // The dates an operation writes or reads reload the zone at most once.
  ZoneScope zone;
  fListsBefore = listPaths();
  ProxyState& state = JexProxyAccess::state(fProxy);
  const bool tracing = static_cast<bool>(state.traceHook);
  fContext.limits = state.limits;
  fContext.tlsOptions = state.tlsOptions;
  fContext.tlsCache = &state.tlsContext;
  if (state.reuseConnections) {
    if (!state.pool) state.pool = std::make_unique<ConnectionPool>();
    fContext.pool = state.pool.get();
    fContext.readsOnly = readsOnly(fMethod);
  }

  enum class Stage { Encode, Exchange, Parse, Decode } stage = Stage::Encode;
  std::string replyText;  // a copy of the reply for the trace hook
  FailureNote note;
  const JexResult* result = &JexResult::errUnknown;
  try {
    auto message = std::make_unique<SOAP_Message>();
    std::vector<BaseConstruct*> sent;
    for (Arg& a : fArgs)
      if (a.kind == Kind::Base64Copy) a.copy.reset(static_cast<JexString*>(a.value)->ToBase64());
    for (Arg& a : fArgs) {
      if (a.kind == Kind::Base64Copy)
        a.copy->setTagName(a.name);
      else
        a.setName(a.value, a.name);
    }
    for (Arg& a : fArgs) {
      if (a.kind != Kind::ConvertedCopy) continue;
      a.copy = std::make_unique<JexString>(convertedToLocal(*static_cast<JexString*>(a.value)));
    }
    for (auto& work : fBefore) work();
    for (Arg& a : fArgs) {
      if (a.kind == Kind::NameOnly) continue;
      sent.push_back(a.copy ? a.copy.get() : a.value);
    }

    fRequest = message->Encode(fMethod.c_str(), sent);
    for (Arg& a : fArgs)
      if (a.kind == Kind::Base64Copy) a.copy.reset();
    if (fRewrite != nullptr) fRequest = fRewrite(fRequest);

    stage = Stage::Exchange;
    fContext.times.requestReady = SteadyClock::now();
    const std::string urn = "urn:schemas-zarq-com:jexbroker#" + fMethod + "Request";
    std::string replyBytes = fHttp->postUtf8(fRequest.utf8(), DOMString(urn.c_str()), fContext);
    if (tracing) replyText = replyBytes;
    stage = Stage::Parse;
    decodeReplyBytes(*message, std::move(replyBytes));
    checkEnvelopeNamespace(*message);
    fContext.times.parsed = SteadyClock::now();
    stage = Stage::Decode;
    if (message->bCheckFault()) {
      readFault(*message, &fFaultCode, &fFaultString);
      note = faultNote(fFaultCode, fFaultString, 0);
    } else {
      for (const Out& o : fOuts) {
        if (o.reader) {
          ElementReader reader(o.reader);
          message->decode(o.name, &reader);
        } else if (o.className != nullptr)
          decodeList(*message, o);
        else
          message->decode(o.name, o.receiver);
      }
      std::string why;
      result = &readJexResult(*message, &why);
      if (!why.empty()) note = noteOf(JexCallFailure::Decode, why);
    }
    message.reset();
    fContext.times.decoded = SteadyClock::now();
    return finish(*result, note, tracing ? &replyText : nullptr);
  } catch (const SOAP_Exception& e) {
    // A transport or HTTP failure: the transport says what failed.
    if (const auto* noted = dynamic_cast<const NotedFailure*>(&e)) {
      note = noted->note();
    } else {
      const auto* server = dynamic_cast<const HTTP_SOAPServerErrorException*>(&e);
      note = noteOf(server && server->getCode() != 599 ? JexCallFailure::HttpStatus : JexCallFailure::Receive,
                    e.getMessage().transcode());
      if (server && server->getCode() != 599) note.httpStatus = server->getCode();
    }
    if (note.phase == JexCallFailure::HttpStatus && !note.body.empty()) {
      if (tracing) replyText = note.body;
      // An error reply that carries a SOAP fault names it.
      try {
        SOAP_Message faultMessage;
        decodeReplyBytes(faultMessage, note.body.data(), note.body.size());
        if (faultMessage.bCheckFault()) {
          readFault(faultMessage, &fFaultCode, &fFaultString);
          note = faultNote(fFaultCode, fFaultString, note.httpStatus);
        }
      } catch (...) {
      }
    }
  } catch (const XmlParseError& e) {
    note = noteOf(JexCallFailure::Parse, std::string(stage == Stage::Parse ? "reply" : "a list in the reply") +
                                             " is not well-formed XML: " + e.what());
  } catch (const ReplyRefused& e) {
    note = noteOf(JexCallFailure::Parse, e.what());
  } catch (const DOM_DOMException& e) {
    note = noteOf(
        stage == Stage::Encode ? JexCallFailure::Send : JexCallFailure::Decode,
        std::string(stage == Stage::Encode ? "the request could not be written" : "the reply could not be read") +
            ": DOM error " + std::to_string(e.code));
  } catch (const std::bad_alloc&) {
    note = noteOf(stage == Stage::Encode ? JexCallFailure::Send : JexCallFailure::Decode, "out of memory");
  } catch (const std::exception& e) {
    note = noteOf(stage == Stage::Encode ? JexCallFailure::Send : JexCallFailure::Decode, e.what());
  } catch (...) {
    note = noteOf(stage == Stage::Encode ? JexCallFailure::Send : JexCallFailure::Decode, "unexpected exception");
  }
  // A DOM refusal, a transport or HTTP failure, an unreadable reply: all
  // read as the unknown error.
  if (note.phase == JexCallFailure::None) note.phase = JexCallFailure::Decode;
  return finish(JexResult::errUnknown, note, tracing && !replyText.empty() ? &replyText : nullptr);
}

}  // namespace jex::detail
