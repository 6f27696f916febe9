#include "jex/records/JobRecords.h"

#include "jex/records/internal/MemberTable.h"

using namespace jex::detail;

namespace {

// The texts the error-message constants are bound to; they live as long as
// the library.
const JexString kNoErrorMessage("");
const JexString kAbortMessage("User Abort");

}  // namespace

// ---- The member tables (wire order)

template <>
struct JexRecordMembers<JobStatus> {
  static constexpr const char* kWrittenType = "ns3:JobStatus";
  static constexpr const char* kReadType = "ns2:JobStatus";
  static constexpr auto kMembers = std::make_tuple(
      plain("iPercentDone", &JobStatus::fPercentDone), plain("iMillisecondsLeft", &JobStatus::fMillisecondsLeft),
      plain("iItemsDone", &JobStatus::fItemsDone), plain("iTotalItems", &JobStatus::fTotalItems),
      plain("iStatusName", &JobStatus::fStatusName), plain("iStatusDetail", &JobStatus::fStatusDetail));
};

template <>
struct JexRecordMembers<JobError> {
  static constexpr const char* kWrittenType = "ns3:JobError";
  static constexpr const char* kReadType = "ns2:JobError";
  static constexpr auto kMembers =
      std::make_tuple(plain("iDescription", &JobError::fDescription), plain("iSeverity", &JobError::fSeverity));
};

template <>
struct JexRecordMembers<NotifyInfo> {
  static constexpr const char* kWrittenType = "ns3:NotifyInfo";
  static constexpr const char* kReadType = "ns2:NotifyInfo";
  static constexpr auto kMembers =
      std::make_tuple(plain("iAddress", &NotifyInfo::fAddress), simple("iPort", &NotifyInfo::fPort),
                      simple("iType", &NotifyInfo::fType), simple("iNotifyErrors", &NotifyInfo::fNotifyErrors),
                      simple("iNotifyComplete", &NotifyInfo::fNotifyComplete));
};

// Each member is the first element of its name below the record: one walk
// of the record's own subtree per member, never of the whole document. The
// name is read after the members before it, as the plain text of its
// Base64 form (an empty element reads as the empty name, a missing one as the
// empty name marked null; the previous plain name is never decoded again).
template <>
struct JexRecordMembers<JobInfo> {
  static constexpr const char* kWrittenType = "ns3:JobInfo";
  static constexpr const char* kReadType = "ns2:JobInfo";
  static constexpr auto kMembers = std::make_tuple(
      plain("iID", &JobInfo::fID), plain("iBatchID", &JobInfo::fBatchID), plain("iService", &JobInfo::fService),
      simple("iPriority", &JobInfo::fPriority), simple("iState", &JobInfo::fState),
      plain("iProvider", &JobInfo::fProvider), plain("iPreferredProvider", &JobInfo::fPreferredProvider),
      plain("iConsumer", &JobInfo::fConsumer), plain("iUser", &JobInfo::fUser), base64("iName", &JobInfo::fName),
      simple("iIgnoreResults", &JobInfo::fIgnoreResults), plain("iStartTime", &JobInfo::fStartTime),
      plain("iSubmitTime", &JobInfo::fSubmitTime), plain("iStateTime", &JobInfo::fStateTime),
      plain("iCompleteTime", &JobInfo::fCompleteTime), plain("iStatus", &JobInfo::fStatus),
      plain("iErr", &JobInfo::fErr), plain("iNotify", &JobInfo::fNotify));
};

// ---- JobStatus

JobStatus::JobStatus() = default;

JobStatus::JobStatus(int totalItems, const JexString& statusName, const JexString& statusDetail)
    : BaseConstruct(), fTotalItems(totalItems) {
  fStatusName.setString(statusName);
  fStatusDetail.setString(statusDetail);
}

JobStatus::JobStatus(const JobStatus& other) : BaseConstruct() { *this = other; }

JobStatus::~JobStatus() = default;

const JobStatus& JobStatus::operator=(const JobStatus& other) { return assignRecord(*this, other); }

bool JobStatus::operator==(const JobStatus& other) const { return sameMembers(*this, other); }

void JobStatus::encode(DOM_Element& parent) { encodeRecord(*this, parent); }

void JobStatus::decode(DOM_Element element) { decodeRecord(*this, element); }

// ---- JobError

const JexString& JobError::ERROR_MESSAGE_NOERROR = kNoErrorMessage;
const JexString& JobError::ERROR_MESSAGE_ABORT = kAbortMessage;

JobError::JobError() = default;

JobError::JobError(const JexString& description, int severity) : BaseConstruct(), fSeverity(severity) {
  fDescription.setString(description);
}

JobError::JobError(const JobError& other) : BaseConstruct() { *this = other; }

JobError::~JobError() = default;

const JobError& JobError::operator=(const JobError& other) { return assignRecord(*this, other); }

bool JobError::operator==(const JobError& other) const { return sameMembers(*this, other); }

void JobError::setFatal(bool fatal) {
  // Bit operations on the unsigned form; the value alone changes.
  unsigned bits = static_cast<unsigned>(fSeverity.getInteger());
  bits = fatal ? (bits | 0x80000000u) : (bits & 0x7FFFFFFFu);
  fSeverity.setInteger(static_cast<int>(bits));
}

void JobError::encode(DOM_Element& parent) { encodeRecord(*this, parent); }

void JobError::decode(DOM_Element element) { decodeRecord(*this, element); }

// ---- NotifyInfo

NotifyInfo::NotifyInfo() = default;

NotifyInfo::NotifyInfo(const NotifyInfo& other) : BaseConstruct() { *this = other; }

NotifyInfo::~NotifyInfo() = default;

const NotifyInfo& NotifyInfo::operator=(const NotifyInfo& other) { return assignRecord(*this, other); }

bool NotifyInfo::operator==(const NotifyInfo& other) const { return sameMembers(*this, other); }

void NotifyInfo::setEMail(const JexString& address) {
  setType(EMAIL);
  setAddress(address);
}

void NotifyInfo::setPopUp(const JexString& address, int port) {
  setType(POPUP);
  setAddress(address);
  setPort(port);
}

void NotifyInfo::setPopUp(const JexString& address) { setPopUp(address, POPUP_PORT); }

void NotifyInfo::encode(DOM_Element& parent) { encodeRecord(*this, parent); }

void NotifyInfo::decode(DOM_Element element) { decodeRecord(*this, element); }

// ---- JobInfo

JobInfo::JobInfo() = default;

JobInfo::JobInfo(const JobInfo& other) : BaseConstruct() { *this = other; }

JobInfo::~JobInfo() = default;

const JobInfo& JobInfo::operator=(const JobInfo& other) { return assignRecord(*this, other); }

bool JobInfo::operator==(const JobInfo& other) const { return sameMembers(*this, other); }

void JobInfo::encode(DOM_Element& parent) { encodeRecord(*this, parent); }

void JobInfo::decode(DOM_Element element) { decodeRecord(*this, element); }
