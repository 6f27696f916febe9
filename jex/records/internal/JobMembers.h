// Internal: the member tables of the job records (JobStatus, JobError,
// NotifyInfo, JobInfo), in wire order. The records' encode, decode, copy and
// equality run on them, and the modern interface reads job lists by the
// same wire names.
#ifndef JEX_RECORDS_INTERNAL_JOBMEMBERS_H
#define JEX_RECORDS_INTERNAL_JOBMEMBERS_H

#include "jex/records/JobRecords.h"
#include "jex/records/internal/MemberTable.h"

template <>
struct JexRecordMembers<JobStatus> {
  static constexpr const char* kWrittenType = "ns3:JobStatus";
  static constexpr const char* kReadType = "ns2:JobStatus";
  static constexpr auto kMembers =
      std::make_tuple(jex::detail::plain("iPercentDone", &JobStatus::fPercentDone),
                      jex::detail::plain("iMillisecondsLeft", &JobStatus::fMillisecondsLeft),
                      jex::detail::plain("iItemsDone", &JobStatus::fItemsDone),
                      jex::detail::plain("iTotalItems", &JobStatus::fTotalItems),
                      jex::detail::plain("iStatusName", &JobStatus::fStatusName),
                      jex::detail::plain("iStatusDetail", &JobStatus::fStatusDetail));
};

template <>
struct JexRecordMembers<JobError> {
  static constexpr const char* kWrittenType = "ns3:JobError";
  static constexpr const char* kReadType = "ns2:JobError";
  static constexpr auto kMembers = std::make_tuple(jex::detail::plain("iDescription", &JobError::fDescription),
                                                   jex::detail::plain("iSeverity", &JobError::fSeverity));
};

template <>
struct JexRecordMembers<NotifyInfo> {
  static constexpr const char* kWrittenType = "ns3:NotifyInfo";
  static constexpr const char* kReadType = "ns2:NotifyInfo";
  static constexpr auto kMembers = std::make_tuple(
      jex::detail::plain("iAddress", &NotifyInfo::fAddress), jex::detail::simple("iPort", &NotifyInfo::fPort),
      jex::detail::simple("iType", &NotifyInfo::fType),
      jex::detail::simple("iNotifyErrors", &NotifyInfo::fNotifyErrors),
      jex::detail::simple("iNotifyComplete", &NotifyInfo::fNotifyComplete));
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
      jex::detail::plain("iID", &JobInfo::fID), jex::detail::plain("iBatchID", &JobInfo::fBatchID),
      jex::detail::plain("iService", &JobInfo::fService), jex::detail::simple("iPriority", &JobInfo::fPriority),
      jex::detail::simple("iState", &JobInfo::fState), jex::detail::plain("iProvider", &JobInfo::fProvider),
      jex::detail::plain("iPreferredProvider", &JobInfo::fPreferredProvider),
      jex::detail::plain("iConsumer", &JobInfo::fConsumer), jex::detail::plain("iUser", &JobInfo::fUser),
      jex::detail::base64("iName", &JobInfo::fName), jex::detail::simple("iIgnoreResults", &JobInfo::fIgnoreResults),
      jex::detail::plain("iStartTime", &JobInfo::fStartTime), jex::detail::plain("iSubmitTime", &JobInfo::fSubmitTime),
      jex::detail::plain("iStateTime", &JobInfo::fStateTime),
      jex::detail::plain("iCompleteTime", &JobInfo::fCompleteTime), jex::detail::plain("iStatus", &JobInfo::fStatus),
      jex::detail::plain("iErr", &JobInfo::fErr), jex::detail::plain("iNotify", &JobInfo::fNotify));
};

#endif
