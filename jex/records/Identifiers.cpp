#include "jex/records/Identifiers.h"

#include "jex/records/RecordSupport.h"

namespace {

// Writes and reads a record made of one text member.
void encodeTextRecord(BaseConstruct& record, const char* type, const char* memberName, JexString& member,
                      DOM_Element& parent) {
  char tag[100];
  record.getTagName(tag);
  DOM_Element into = record.genericEncode(tag, type, parent);
  if (!record.isNull()) jex::detail::encodeMember(member, memberName, into);
}

void decodeTextRecord(BaseConstruct& record, const char* type, const char* memberName, JexString& member,
                      DOM_Element element) {
  record.genericDecode(type, element);
  if (element.hasChildNodes()) record.decodeMember(element, memberName, member);
}

}  // namespace

// Copies start from a default record and then assign: text and null flag,
// never the tag name.
#define JEX_TEXT_RECORD(Class, Member, MemberName)                                         \
  Class::Class() = default;                                                                \
  Class::Class(const JexString& text) : BaseConstruct(), Member(text) {}                   \
  Class::Class(const Class& other) : BaseConstruct() { *this = other; }                    \
  Class::~Class() = default;                                                               \
  const Class& Class::operator=(const Class& other) {                                      \
    Member.setString(other.Member);                                                        \
    fNull = other.fNull;                                                                   \
    return *this;                                                                          \
  }                                                                                        \
  void Class::encode(DOM_Element& parent) {                                                \
    encodeTextRecord(*this, "ns3:" #Class, MemberName, Member, parent);                    \
  }                                                                                        \
  void Class::decode(DOM_Element element) {                                                \
    decodeTextRecord(*this, "ns2:" #Class, MemberName, Member, element);                   \
  }

JEX_TEXT_RECORD(ConnectionID, fID, "iID")
JEX_TEXT_RECORD(JobID, fID, "iID")
JEX_TEXT_RECORD(MessageID, fID, "iID")
JEX_TEXT_RECORD(MessageType, fType, "iType")

#undef JEX_TEXT_RECORD

const MessageType MessageType::PAUSE_JOB(JexString("PAUSE_JOB"));
const MessageType MessageType::RESUME_JOB(JexString("RESUME_JOB"));
const MessageType MessageType::CANCEL_JOB(JexString("CANCEL_JOB"));
const MessageType MessageType::JOB_ABORTED(JexString("JOB_ABORTED"));
const MessageType MessageType::DISPLAY_URL(JexString("DISPLAY_URL"));
const MessageType MessageType::USER_INFO(JexString("USER_INFO"));
const MessageType MessageType::RESULT_CODE(JexString("RESULT_CODE"));
