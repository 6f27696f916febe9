#include "jex/records/MessagingRecords.h"

#include "jex/records/internal/MemberTable.h"
#include "jex/records/internal/StreamedMembers.h"

using namespace jex::detail;

// ---- The member tables (wire order) -------------------------------------

template <>
struct JexRecordMembers<Recipient> {
  static constexpr const char* kWrittenType = "ns3:Recipient";
  static constexpr const char* kReadType = "ns2:Recipient";
  static constexpr auto kMembers =
      std::make_tuple(plain("iRecipientName", &Recipient::fName), plain("iServiceName", &Recipient::fService),
                      plain("iType", &Recipient::fType));
};

template <>
struct JexRecordMembers<MessageInfo> {
  static constexpr const char* kWrittenType = "ns3:MessageInfo";
  static constexpr const char* kReadType = "ns2:MessageInfo";
  static constexpr auto kMembers = std::make_tuple(
      plain("iID", &MessageInfo::fID), plain("iFrom", &MessageInfo::fFrom), plain("iTo", &MessageInfo::fTo),
      base64("iBody", &MessageInfo::fBody), plain("iType", &MessageInfo::fType));
};

// ---- Recipient ------------------------------------------------------------

const int Recipient::USER;
const int Recipient::PROVIDER;
const int Recipient::BROKER;
const int Recipient::UNKNOWN;

Recipient::Recipient() = default;

Recipient::Recipient(const Recipient& other) : BaseConstruct() { *this = other; }

Recipient::~Recipient() = default;

const Recipient& Recipient::operator=(const Recipient& other) { return assignRecord(*this, other); }

bool Recipient::operator==(const Recipient& other) const { return sameMembers(*this, other); }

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

void Recipient::encode(DOM_Element& parent) { encodeRecord(*this, parent); }

void Recipient::decode(DOM_Element element) { decodeRecord(*this, element); }

// ---- MessageInfo ----------------------------------------------------------

MessageInfo::MessageInfo() = default;

MessageInfo::MessageInfo(const MessageInfo& other) : BaseConstruct() { *this = other; }

MessageInfo::~MessageInfo() = default;

const MessageInfo& MessageInfo::operator=(const MessageInfo& other) { return assignRecord(*this, other); }

bool MessageInfo::operator==(const MessageInfo& other) const { return sameMembers(*this, other); }

void MessageInfo::encode(DOM_Element& parent) { encodeRecord(*this, parent); }

void MessageInfo::decode(DOM_Element element) { decodeRecord(*this, element); }

// ---- Read from list documents in one pass

JEX_STREAMED_RECORD(Recipient)
JEX_STREAMED_RECORD(MessageInfo)
