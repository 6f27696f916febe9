#include "jex/records/JobRecords.h"

#include "jex/records/RecordSupport.h"

using jex::detail::decodeBase64Member;
using jex::detail::encodeBase64Member;
using jex::detail::encodeMember;
using jex::detail::encodeSimpleMember;

namespace {

// The texts the error-message constants are bound to; they live as long as
// the library.
const JexString kNoErrorMessage("");
const JexString kAbortMessage("User Abort");

}  // namespace

// ---- JobStatus

JobStatus::JobStatus() = default;

JobStatus::JobStatus(int totalItems, const JexString& statusName, const JexString& statusDetail)
    : BaseConstruct(), fTotalItems(totalItems) {
  fStatusName.setString(statusName);
  fStatusDetail.setString(statusDetail);
}

JobStatus::JobStatus(const JobStatus& other) : BaseConstruct() { *this = other; }

JobStatus::~JobStatus() = default;

const JobStatus& JobStatus::operator=(const JobStatus& other) {
  if (this == &other) return *this;
  fPercentDone = other.fPercentDone;
  fMillisecondsLeft = other.fMillisecondsLeft;
  fItemsDone = other.fItemsDone;
  fTotalItems = other.fTotalItems;
  fStatusName = other.fStatusName;
  fStatusDetail = other.fStatusDetail;
  fNull = other.fNull;
  return *this;
}

bool JobStatus::operator==(const JobStatus& o) const {
  return fPercentDone == o.fPercentDone && fMillisecondsLeft == o.fMillisecondsLeft && fItemsDone == o.fItemsDone &&
         fTotalItems == o.fTotalItems && fStatusName == o.fStatusName && fStatusDetail == o.fStatusDetail;
}

void JobStatus::encode(DOM_Element& parent) {
  DOM_Element into = genericEncode(fTagName, "ns3:JobStatus", parent);
  if (fNull) return;
  encodeMember(fPercentDone, "iPercentDone", into);
  encodeMember(fMillisecondsLeft, "iMillisecondsLeft", into);
  encodeMember(fItemsDone, "iItemsDone", into);
  encodeMember(fTotalItems, "iTotalItems", into);
  encodeMember(fStatusName, "iStatusName", into);
  encodeMember(fStatusDetail, "iStatusDetail", into);
}

void JobStatus::decode(DOM_Element element) {
  genericDecode("ns2:JobStatus", element);
  if (!element.hasChildNodes()) return;
  decodeMember(element, "iPercentDone", fPercentDone);
  decodeMember(element, "iMillisecondsLeft", fMillisecondsLeft);
  decodeMember(element, "iItemsDone", fItemsDone);
  decodeMember(element, "iTotalItems", fTotalItems);
  decodeMember(element, "iStatusName", fStatusName);
  decodeMember(element, "iStatusDetail", fStatusDetail);
}

// ---- JobError

const JexString& JobError::ERROR_MESSAGE_NOERROR = kNoErrorMessage;
const JexString& JobError::ERROR_MESSAGE_ABORT = kAbortMessage;

JobError::JobError() = default;

JobError::JobError(const JexString& description, int severity) : BaseConstruct(), fSeverity(severity) {
  fDescription.setString(description);
}

JobError::JobError(const JobError& other) : BaseConstruct() { *this = other; }

JobError::~JobError() = default;

const JobError& JobError::operator=(const JobError& other) {
  if (this == &other) return *this;
  fDescription = other.fDescription;
  fSeverity = other.fSeverity;
  fNull = other.fNull;
  return *this;
}

bool JobError::operator==(const JobError& o) const {
  return fDescription == o.fDescription && fSeverity == o.fSeverity;
}

void JobError::setFatal(bool fatal) {
  // Bit operations on the unsigned form; the value alone changes.
  unsigned bits = static_cast<unsigned>(fSeverity.getInteger());
  bits = fatal ? (bits | 0x80000000u) : (bits & 0x7FFFFFFFu);
  fSeverity.setInteger(static_cast<int>(bits));
}

void JobError::encode(DOM_Element& parent) {
  DOM_Element into = genericEncode(fTagName, "ns3:JobError", parent);
  if (fNull) return;
  encodeMember(fDescription, "iDescription", into);
  encodeMember(fSeverity, "iSeverity", into);
}

void JobError::decode(DOM_Element element) {
  genericDecode("ns2:JobError", element);
  if (!element.hasChildNodes()) return;
  decodeMember(element, "iDescription", fDescription);
  decodeMember(element, "iSeverity", fSeverity);
}

// ---- NotifyInfo

NotifyInfo::NotifyInfo() = default;

NotifyInfo::NotifyInfo(const NotifyInfo& other) : BaseConstruct() { *this = other; }

NotifyInfo::~NotifyInfo() = default;

const NotifyInfo& NotifyInfo::operator=(const NotifyInfo& other) {
  if (this == &other) return *this;
  fAddress = other.fAddress;
  fPort = other.fPort;
  fType = other.fType;
  fNotifyErrors = other.fNotifyErrors;
  fNotifyComplete = other.fNotifyComplete;
  fNull = other.fNull;
  return *this;
}

bool NotifyInfo::operator==(const NotifyInfo& o) const {
  return fAddress == o.fAddress && fPort == o.fPort && fType == o.fType && fNotifyErrors == o.fNotifyErrors &&
         fNotifyComplete == o.fNotifyComplete;
}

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

void NotifyInfo::encode(DOM_Element& parent) {
  DOM_Element into = genericEncode(fTagName, "ns3:NotifyInfo", parent);
  if (fNull) return;
  encodeMember(fAddress, "iAddress", into);
  encodeSimpleMember(fPort, "iPort", into);
  encodeSimpleMember(fType, "iType", into);
  encodeSimpleMember(fNotifyErrors, "iNotifyErrors", into);
  encodeSimpleMember(fNotifyComplete, "iNotifyComplete", into);
}

void NotifyInfo::decode(DOM_Element element) {
  genericDecode("ns2:NotifyInfo", element);
  if (!element.hasChildNodes()) return;
  decodeMember(element, "iAddress", fAddress);
  decodeMember(element, "iPort", fPort);
  decodeMember(element, "iType", fType);
  decodeMember(element, "iNotifyErrors", fNotifyErrors);
  decodeMember(element, "iNotifyComplete", fNotifyComplete);
}

// ---- JobInfo

JobInfo::JobInfo() = default;

JobInfo::JobInfo(const JobInfo& other) : BaseConstruct() { *this = other; }

JobInfo::~JobInfo() = default;

const JobInfo& JobInfo::operator=(const JobInfo& other) {
  if (this == &other) return *this;
  fID = other.fID;
  fBatchID = other.fBatchID;
  fService = other.fService;
  fPriority = other.fPriority;
  fState = other.fState;
  fProvider = other.fProvider;
  fPreferredProvider = other.fPreferredProvider;
  fConsumer = other.fConsumer;
  fUser = other.fUser;
  fName = other.fName;
  fIgnoreResults = other.fIgnoreResults;
  fStartTime = other.fStartTime;
  fSubmitTime = other.fSubmitTime;
  fStateTime = other.fStateTime;
  fCompleteTime = other.fCompleteTime;
  fStatus = other.fStatus;
  fErr = other.fErr;
  fNotify = other.fNotify;
  fNull = other.fNull;
  return *this;
}

bool JobInfo::operator==(const JobInfo& o) const {
  return fID == o.fID && fBatchID == o.fBatchID && fService == o.fService && fPriority == o.fPriority &&
         fState == o.fState && fProvider == o.fProvider && fPreferredProvider == o.fPreferredProvider &&
         fConsumer == o.fConsumer && fUser == o.fUser && fName == o.fName && fIgnoreResults == o.fIgnoreResults &&
         fStartTime == o.fStartTime && fSubmitTime == o.fSubmitTime && fStateTime == o.fStateTime &&
         fCompleteTime == o.fCompleteTime && fStatus == o.fStatus && fErr == o.fErr && fNotify == o.fNotify;
}

void JobInfo::encode(DOM_Element& parent) {
  DOM_Element into = genericEncode(fTagName, "ns3:JobInfo", parent);
  if (fNull) return;
  encodeMember(fID, "iID", into);
  encodeMember(fBatchID, "iBatchID", into);
  encodeMember(fService, "iService", into);
  encodeSimpleMember(fPriority, "iPriority", into);
  encodeSimpleMember(fState, "iState", into);
  encodeMember(fProvider, "iProvider", into);
  encodeMember(fPreferredProvider, "iPreferredProvider", into);
  encodeMember(fConsumer, "iConsumer", into);
  encodeMember(fUser, "iUser", into);
  encodeBase64Member(fName, "iName", into);  // the member keeps the plain text
  encodeSimpleMember(fIgnoreResults, "iIgnoreResults", into);
  encodeMember(fStartTime, "iStartTime", into);
  encodeMember(fSubmitTime, "iSubmitTime", into);
  encodeMember(fStateTime, "iStateTime", into);
  encodeMember(fCompleteTime, "iCompleteTime", into);
  encodeMember(fStatus, "iStatus", into);
  encodeMember(fErr, "iErr", into);
  encodeMember(fNotify, "iNotify", into);
}

void JobInfo::decode(DOM_Element element) {
  genericDecode("ns2:JobInfo", element);
  if (!element.hasChildNodes()) return;
  // Each member is the first element of its name below the record: one walk
  // of the record's own subtree per member, never of the whole document.
  decodeMember(element, "iID", fID);
  decodeMember(element, "iBatchID", fBatchID);
  decodeMember(element, "iService", fService);
  decodeMember(element, "iPriority", fPriority);
  decodeMember(element, "iState", fState);
  decodeMember(element, "iProvider", fProvider);
  decodeMember(element, "iPreferredProvider", fPreferredProvider);
  decodeMember(element, "iConsumer", fConsumer);
  decodeMember(element, "iUser", fUser);

  // An empty element reads as the empty name, a missing one as the empty
  // name marked null (the previous plain name is never decoded again).
  decodeBase64Member(element, "iName", fName);

  decodeMember(element, "iIgnoreResults", fIgnoreResults);
  decodeMember(element, "iStartTime", fStartTime);
  decodeMember(element, "iSubmitTime", fSubmitTime);
  decodeMember(element, "iStateTime", fStateTime);
  decodeMember(element, "iCompleteTime", fCompleteTime);
  decodeMember(element, "iStatus", fStatus);
  decodeMember(element, "iErr", fErr);
  decodeMember(element, "iNotify", fNotify);
}
