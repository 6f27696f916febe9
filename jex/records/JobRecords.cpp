/*
 * Builds, copies, compares and serialises the four job records, where JobInfo holds one each of
 * the other three. Assignment, equality, encoding and decoding hand the record to shared helpers
 * (assignRecord, sameMembers, encodeRecord, decodeRecord) driven by its member table. Copy
 * constructors default-construct the members and then run the assignment, so a copy and an
 * assignment follow one rule. Only the constructors with arguments, setFatal and the NotifyInfo
 * setters touch members directly.
 */
#include "jex/records/JobRecords.h"

#include "jex/records/internal/JobMembers.h"
#include "jex/records/internal/MemberTable.h"
#include "jex/records/internal/StreamedMembers.h"

using namespace jex::detail;

namespace {

// The texts the error-message constants are bound to; they live as long as
// the library.
const JexString kNoErrorMessage("");
const JexString kAbortMessage("User Abort");

}  // namespace

// ---- JobStatus

JobStatus::JobStatus() = default;

// The percentage, time left and items done keep their default values; only the total and the two
// texts come from the caller.
JobStatus::JobStatus(int totalItems, const JexString& statusName, const JexString& statusDetail)
    : BaseConstruct(), fTotalItems(totalItems) {
  fStatusName.setString(statusName);
  fStatusDetail.setString(statusDetail);
}

// The base is default-constructed rather than copied, so the new object does not take the tag name
// of the source.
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
  // Severity 5 made fatal becomes 0x80000005, which reads as -2147483643, so isFatal() is true;
  // clearing the bit gives 5 again.
  bits = fatal ? (bits | 0x80000000u) : (bits & 0x7FFFFFFFu);
  // Writes into the existing member, whereas setSeverity replaces it and so ends a null state.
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

// The two notify flags keep their values; a null address makes the address member null.
void NotifyInfo::setPopUp(const JexString& address, int port) {
  setType(POPUP);
  setAddress(address);
  setPort(port);
}

// Overwrites an earlier port too: after port 7000, this call leaves 5603.
void NotifyInfo::setPopUp(const JexString& address) { setPopUp(address, POPUP_PORT); }

void NotifyInfo::encode(DOM_Element& parent) { encodeRecord(*this, parent); }

void NotifyInfo::decode(DOM_Element element) { decodeRecord(*this, element); }

// ---- JobInfo

JobInfo::JobInfo() = default;

JobInfo::JobInfo(const JobInfo& other) : BaseConstruct() { *this = other; }

JobInfo::~JobInfo() = default;

const JobInfo& JobInfo::operator=(const JobInfo& other) { return assignRecord(*this, other); }

bool JobInfo::operator==(const JobInfo& other) const { return sameMembers(*this, other); }

// A job named "abc" is written as "YWJj", while the record keeps "abc".
void JobInfo::encode(DOM_Element& parent) { encodeRecord(*this, parent); }

void JobInfo::decode(DOM_Element element) { decodeRecord(*this, element); }

// ---- Read from list documents in one pass

JEX_STREAMED_RECORD(JobStatus)
JEX_STREAMED_RECORD(JobError)
JEX_STREAMED_RECORD(NotifyInfo)
JEX_STREAMED_RECORD(JobInfo)
