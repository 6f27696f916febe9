#include "jex/records/MessagingRecords.h"

#include <memory>

#include "jex/records/RecordSupport.h"

using jex::detail::encodeBase64Member;
using jex::detail::encodeMember;

// ---- Recipient ------------------------------------------------------------

const int Recipient::USER;
const int Recipient::PROVIDER;
const int Recipient::BROKER;
const int Recipient::UNKNOWN;

Recipient::Recipient() = default;

Recipient::Recipient(const Recipient& other) : BaseConstruct() { *this = other; }

Recipient::~Recipient() = default;

const Recipient& Recipient::operator=(const Recipient& other) {
  if (this == &other) return *this;
  fName = other.fName;
  fService = other.fService;
  fType = other.fType;
  fNull = other.fNull;
  return *this;
}

bool Recipient::operator==(const Recipient& other) const {
  return fName == other.fName && fService == other.fService && fType == other.fType;
}

Recipient* Recipient::createBrokerRecipient() {
  Recipient* r = new Recipient();
  r->setType(BROKER);
  return r;
}

Recipient* Recipient::createUserRecipient(const JexString& name) {
  Recipient* r = new Recipient();
  r->setName(name);
  r->setType(USER);
  return r;
}

Recipient* Recipient::createProviderRecipient(const JexString& name, const JexString& service) {
  Recipient* r = new Recipient();
  r->setName(name);
  r->setService(service);
  r->setType(PROVIDER);
  return r;
}

void Recipient::encode(DOM_Element& parent) {
  DOM_Element into = genericEncode(fTagName, "ns3:Recipient", parent);
  if (fNull) return;
  encodeMember(fName, "iRecipientName", into);
  encodeMember(fService, "iServiceName", into);
  encodeMember(fType, "iType", into);
}

void Recipient::decode(DOM_Element element) {
  genericDecode("ns2:Recipient", element);
  if (!element.hasChildNodes()) return;
  decodeMember(element, "iRecipientName", fName);
  decodeMember(element, "iServiceName", fService);
  decodeMember(element, "iType", fType);
}

// ---- MessageInfo ----------------------------------------------------------

MessageInfo::MessageInfo() = default;

MessageInfo::MessageInfo(const MessageInfo& other) : BaseConstruct() { *this = other; }

MessageInfo::~MessageInfo() = default;

const MessageInfo& MessageInfo::operator=(const MessageInfo& other) {
  if (this == &other) return *this;
  fID = other.fID;
  fFrom = other.fFrom;
  fTo = other.fTo;
  fBody = other.fBody;
  fType = other.fType;
  fNull = other.fNull;
  return *this;
}

bool MessageInfo::operator==(const MessageInfo& other) const {
  return fID == other.fID && fFrom == other.fFrom && fTo == other.fTo && fType == other.fType &&
         fBody == other.fBody;
}

void MessageInfo::encode(DOM_Element& parent) {
  DOM_Element into = genericEncode(fTagName, "ns3:MessageInfo", parent);
  if (fNull) return;
  encodeMember(fID, "iID", into);
  encodeMember(fFrom, "iFrom", into);
  encodeMember(fTo, "iTo", into);
  encodeBase64Member(fBody, "iBody", into);  // the member keeps the plain text
  encodeMember(fType, "iType", into);
}

void MessageInfo::decode(DOM_Element element) {
  genericDecode("ns2:MessageInfo", element);
  if (!element.hasChildNodes()) return;
  decodeMember(element, "iID", fID);
  decodeMember(element, "iFrom", fFrom);
  decodeMember(element, "iTo", fTo);

  // The body is decoded from Base64 into a fresh text. A text read from an
  // element without children would keep the previous plain body, which must
  // not be Base64-decoded again: an empty element reads as the empty body,
  // a missing one as the empty body marked null.
  DOM_Element body = element.getFirstElementByTagName(DOMString("iBody"));
  if (body.isNull()) {
    fBody = "";
    fBody.setNull(true);
  } else if (!body.hasChildNodes()) {
    fBody = "";
  } else {
    JexString wire;
    wire.decode(body);
    std::unique_ptr<JexString> plain(wire.FromBase64());
    fBody = *plain;
  }

  decodeMember(element, "iType", fType);
}
