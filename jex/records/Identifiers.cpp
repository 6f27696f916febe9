#include "jex/records/Identifiers.h"

#include "jex/records/internal/MemberTable.h"
#include "jex/records/internal/StreamedMembers.h"

using namespace jex::detail;

// Each class is one text member and its member table. The member is copied
// as text only: assignment takes the source's text and the record's null
// flag, while the member keeps its own null flag and element name. Copies
// start from a default record and then assign; never the tag name.
#define JEX_TEXT_RECORD(Class, Member, MemberName)                                                                \
  template <>                                                                                                     \
  struct JexRecordMembers<Class> {                                                                                \
    static constexpr const char* kWrittenType = "ns3:" #Class;                                                    \
    static constexpr const char* kReadType = "ns2:" #Class;                                                       \
    static constexpr auto kMembers = std::make_tuple(plain<kEveryUse | kTextCopied>(MemberName, &Class::Member)); \
  };                                                                                                              \
  Class::Class() = default;                                                                                       \
  Class::Class(const JexString& text) : BaseConstruct(), Member(text) {}                                          \
  Class::Class(const Class& other) : BaseConstruct() { *this = other; }                                           \
  Class::~Class() = default;                                                                                      \
  const Class& Class::operator=(const Class& other) { return assignRecord(*this, other); }                        \
  bool Class::operator==(const Class& other) const { return sameMembers(*this, other); }                          \
  void Class::encode(DOM_Element& parent) { encodeRecord(*this, parent); }                                        \
  void Class::decode(DOM_Element element) { decodeRecord(*this, element); }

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

// ---- Read from list documents in one pass

JEX_STREAMED_RECORD(ConnectionID)
JEX_STREAMED_RECORD(JobID)
JEX_STREAMED_RECORD(MessageID)
JEX_STREAMED_RECORD(MessageType)
