#include "jex/proxy/Call.h"

#include "jex/port/Clock.h"

#include "jex/soap/HttpClient.h"
#include "jex/soap/SOAP_Message.h"
#include "jex/soap/SoapExceptions.h"
#include "jex/value/JexList.h"
#include "jex/value/ListEntryInternal.h"

namespace jex::detail {

JexString convertedToLocal(const JexString& text) {
  JexString copy(text);
  copy.convertToMultiByte();
  return copy;
}

Call::Call(BrokerProxy& proxy, const char* method) : fProxy(proxy), fMethod(method) {
  fHttp = std::make_unique<HttpClient>(DOMString(proxy.fURL));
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
  fOuts.push_back({name, receiver, nullptr, nullptr, nullptr});
  return *this;
}

Call& Call::outList(const char* member, const char* itemTag, const char* className,
                    std::vector<BaseConstruct*>* outVector) {
  fOuts.push_back({member, nullptr, itemTag, className, outVector});
  return *this;
}

// The logging hook records nothing, so its texts are not made (a copy of
// each would cost as much as the request and the reply).
const JexResult& Call::finish(const JexResult& result) {
  fProxy.LogSOAPMsg(fMethod.c_str(), result, DOMString(), DOMString());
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
  clock::ZoneScope zone;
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

    // Encode takes its arguments as a variable list; at most eight are used.
    BaseConstruct* p[8] = {};
    for (std::size_t i = 0; i < sent.size() && i < 8; ++i) p[i] = sent[i];
    fRequest = message->Encode(fMethod.c_str(), static_cast<int>(sent.size() < 8 ? sent.size() : 8), p[0], p[1],
                               p[2], p[3], p[4], p[5], p[6], p[7]);
    for (Arg& a : fArgs)
      if (a.kind == Kind::Base64Copy) a.copy.reset();
    if (fRewrite != nullptr) fRequest = fRewrite(fRequest);

    const std::string urn = "urn:schemas-zarq-com:jexbroker#" + fMethod + "Request";
    fReplyBytes = fHttp->postUtf8(fRequest.utf8(), DOMString(urn.c_str()));
    fReplied = true;
    decodeReplyBytes(*message, std::move(fReplyBytes));
    if (message->bCheckFault()) {
      message.reset();
      return finish(JexResult::errUnknown);
    }
    for (const Out& o : fOuts) {
      if (o.className != nullptr)
        decodeList(*message, o);
      else
        message->decode(o.name, o.receiver);
    }
    const JexResult& result = message->GetJexResult();
    message.reset();
    return finish(result);
  } catch (...) {
    // A DOM refusal, a transport or HTTP failure, an unreadable reply: all
    // read as the unknown error.
    return finish(JexResult::errUnknown);
  }
}

}  // namespace jex::detail
