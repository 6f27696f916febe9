// The job records: JobInfo (a job's description and state as the broker
// keeps it) and the three records it is made of, JobStatus (progress),
// JobError (the error a job ended with) and NotifyInfo (how the submitter
// is told of the outcome).
//
// Contract (the record pattern of Identifiers.h):
// - Members are held by value, each named once in the class's member table
//   (JobRecords.cpp), which drives encode, decode, copy and equality. encode
//   writes a member element referring to a multi-reference element
//   "ns3:{Class}" holding one element per member, in the fixed order listed
//   with each class (in place inside lists; a null record writes only its
//   null-marked element); decode reads "ns2:{Class}". Integer and boolean members marked "simple" ask for the
//   simple form right before every encode; the others are written plain.
//   Dates, identifiers and the nested records write themselves.
// - A decoded element without children (or a null handle) leaves the record
//   as it was; a missing member element marks that member null.
// - The job name travels Base64-coded; the object always holds the plain
//   text. A reply whose "iName" element is empty reads as the empty name,
//   and one without an "iName" element as the empty name marked null, so
//   that a reused record never decodes its previous plain name as if it were
//   Base64; a name read from an element is never null.
// - Equality compares all members (nested records by their own equality);
//   null flags and tag names take no part. Assignment and copy take every
//   member and the null flag, never the tag name.
// - Text, date, identifier and record setters assign into the member (it
//   also takes the argument's null flag); number and flag setters assign a
//   new value, leaving the member not null. Nothing is checked or limited:
//   any state, priority or percentage is stored as given.
#ifndef JEX_RECORDS_JOBRECORDS_H
#define JEX_RECORDS_JOBRECORDS_H

#include <climits>

#include "jex/records/Identifiers.h"
#include "jex/value/JexDate.h"
#include "jex/value/JexScalars.h"

// Members: "iPercentDone" JexDouble, "iMillisecondsLeft" JexLong,
// "iItemsDone" and "iTotalItems" JexInteger (plain), "iStatusName" and
// "iStatusDetail" JexString.
class JEX_API JobStatus final : public BaseConstruct {
 public:
  // Construction, copy and assignment, as the contract above says.
  //@{
  JobStatus();
  JobStatus(int totalItems, const JexString& statusName, const JexString& statusDetail);
  JobStatus(const JobStatus& other);
  ~JobStatus();
  const JobStatus& operator=(const JobStatus& other);
  bool operator==(const JobStatus& other) const;
  bool operator!=(const JobStatus& other) const { return !(*this == other); }
  //@}

  // The members listed above, each read by its getter and written by its setter.
  //@{
  double getPercentDone() const { return fPercentDone.getDouble(); }
  void setPercentDone(double percent) { fPercentDone = JexDouble(percent); }
  long getMillisecondsLeft() const { return fMillisecondsLeft.getLong(); }
  void setMillisecondsLeft(long milliseconds) { fMillisecondsLeft = JexLong(milliseconds); }
  int getItemsDone() const { return fItemsDone.getInteger(); }
  void setItemsDone(int items) { fItemsDone = JexInteger(items); }
  int getTotalItems() const { return fTotalItems.getInteger(); }
  void setTotalItems(int items) { fTotalItems = JexInteger(items); }
  const JexString& getStatusName() const { return fStatusName; }
  void setStatusName(const JexString& name) { fStatusName = name; }
  const JexString& getStatusDetail() const { return fStatusDetail; }
  void setStatusDetail(const JexString& detail) { fStatusDetail = detail; }
  //@}

  void encode(DOM_Element& parent) override;
  void decode(DOM_Element element) override;

 private:
  template <class>
  friend struct JexRecordMembers;

  JexDouble fPercentDone;
  JexLong fMillisecondsLeft;
  JexInteger fItemsDone;
  JexInteger fTotalItems;
  JexString fStatusName;
  JexString fStatusDetail;
};

// Members: "iDescription" JexString, "iSeverity" JexInteger (plain). The
// top bit of the severity marks the error as fatal (a negative severity).
class JEX_API JobError final : public BaseConstruct {
 public:
  // A benign error, and the top bit that marks an error as fatal.
  //@{
  static constexpr int ERROR_SEVERITY_BENIGN = 0;
  static constexpr int ERROR_SEVERITY_FATAL = INT_MIN;  // only the top bit set
  //@}
  // Library-owned texts: "" and "User Abort".
  //@{
  static const JexString& ERROR_MESSAGE_NOERROR;
  static const JexString& ERROR_MESSAGE_ABORT;
  //@}

  // Construction, copy and assignment, as the contract above says.
  //@{
  JobError();
  JobError(const JexString& description, int severity);
  JobError(const JobError& other);
  ~JobError();
  const JobError& operator=(const JobError& other);
  bool operator==(const JobError& other) const;
  bool operator!=(const JobError& other) const { return !(*this == other); }
  //@}

  // The members listed above, each read by its getter and written by its setter.
  //@{
  const JexString& getDescription() const { return fDescription; }
  void setDescription(const JexString& description) { fDescription = description; }
  int getSeverity() const { return fSeverity.getInteger(); }
  void setSeverity(int severity) { fSeverity = JexInteger(severity); }
  //@}
  // The top bit of the severity; setFatal sets or clears it and keeps the
  // other 31 bits (and the member's null flag).
  //@{
  bool isFatal() const { return getSeverity() < 0; }
  void setFatal(bool fatal);
  //@}

  void encode(DOM_Element& parent) override;
  void decode(DOM_Element element) override;

 private:
  template <class>
  friend struct JexRecordMembers;

  JexString fDescription;
  JexInteger fSeverity;
};

// Members: "iAddress" JexString, "iPort" JexInteger (simple), "iType"
// JexInteger (simple; NONE, EMAIL or POPUP), "iNotifyErrors" and
// "iNotifyComplete" JexBoolean (simple).
class JEX_API NotifyInfo final : public BaseConstruct {
 public:
  // The kinds of notification (getType): none, by e-mail, by a pop-up.
  //@{
  static constexpr int NONE = 0;
  static constexpr int EMAIL = 1;
  static constexpr int POPUP = 2;
  //@}
  // The port of a pop-up notification when none is given.
  static constexpr int POPUP_PORT = 5603;

  // Construction, copy, assignment and equality, as the contract above says.
  //@{
  NotifyInfo();
  NotifyInfo(const NotifyInfo& other);
  ~NotifyInfo();
  const NotifyInfo& operator=(const NotifyInfo& other);
  bool operator==(const NotifyInfo& other) const;
  bool operator!=(const NotifyInfo& other) const { return !(*this == other); }
  //@}

  // The members listed above, each read by its getter and written by its setter.
  //@{
  const JexString& getAddress() const { return fAddress; }
  void setAddress(const JexString& address) { fAddress = address; }
  int getPort() const { return fPort.getInteger(); }
  void setPort(int port) { fPort = JexInteger(port); }
  int getType() const { return fType.getInteger(); }
  void setType(int type) { fType = JexInteger(type); }
  bool notifyOnErrors() const { return fNotifyErrors.getBoolean(); }
  void setNotifyOnErrors(bool notify) { fNotifyErrors = JexBoolean(notify); }
  bool notifyOnCompletion() const { return fNotifyComplete.getBoolean(); }
  void setNotifyOnCompletion(bool notify) { fNotifyComplete = JexBoolean(notify); }
  //@}

  // Whether the kind is EMAIL, or POPUP.
  //@{
  bool isEMail() const { return getType() == EMAIL; }
  bool isPopUp() const { return getType() == POPUP; }
  //@}
  // Kind EMAIL and the address; the port stays as it was.
  void setEMail(const JexString& address);
  // Kind POPUP, the address and the port (POPUP_PORT when none is given).
  //@{
  void setPopUp(const JexString& address, int port);
  void setPopUp(const JexString& address);
  //@}

  void encode(DOM_Element& parent) override;
  void decode(DOM_Element element) override;

 private:
  template <class>
  friend struct JexRecordMembers;

  JexString fAddress;
  JexInteger fPort;
  JexInteger fType;
  JexBoolean fNotifyErrors;
  JexBoolean fNotifyComplete;
};

// Members, in wire order: "iID" and "iBatchID" JobID, "iService" JexString,
// "iPriority" and "iState" JexInteger (simple), "iProvider",
// "iPreferredProvider", "iConsumer", "iUser" JexString, "iName" JexString
// (Base64 on the wire), "iIgnoreResults" JexBoolean (simple),
// "iStartTime", "iSubmitTime", "iStateTime", "iCompleteTime" JexDate,
// "iStatus" JobStatus, "iErr" JobError, "iNotify" NotifyInfo. The library
// carries the state number and never interprets it.
class JEX_API JobInfo final : public BaseConstruct {
 public:
  // The states of a job (getState), as the broker numbers them: unknown, in
  // limbo (allocated, not started), queued, processing, done, failed.
  //@{
  static constexpr int JOB_STATE_UNKNOWN = -1;
  static constexpr int JOB_STATE_LIMBO = 0;
  static constexpr int JOB_STATE_QUEUED = 1;
  static constexpr int JOB_STATE_PROCESSING = 2;
  static constexpr int JOB_STATE_DONE = 3;
  static constexpr int JOB_STATE_ERROR = 4;
  //@}
  // Both 6: the broker's numbers for a paused and a cancelled job are not
  // told apart by this library; no constant holds 5.
  //@{
  static constexpr int JOB_STATE_PAUSED = 6;
  static constexpr int JOB_STATE_CANCELLED = 6;
  //@}
  // A finished job whose results were accepted, kept as history.
  static constexpr int JOB_STATE_HISTORY = 1000;

  // Construction, copy, assignment and equality, as the contract above says.
  //@{
  JobInfo();
  JobInfo(const JobInfo& other);
  ~JobInfo();
  const JobInfo& operator=(const JobInfo& other);
  bool operator==(const JobInfo& other) const;
  bool operator!=(const JobInfo& other) const { return !(*this == other); }
  //@}

  // The members listed above, each read by its getter and written by its setter.
  //@{
  const JobID& getID() const { return fID; }
  void setID(const JobID& id) { fID = id; }
  const JobID& getBatchID() const { return fBatchID; }
  void setBatchID(const JobID& id) { fBatchID = id; }
  const JexString& getService() const { return fService; }
  void setService(const JexString& service) { fService = service; }
  int getPriority() const { return fPriority.getInteger(); }
  void setPriority(int priority) { fPriority = JexInteger(priority); }
  int getState() const { return fState.getInteger(); }
  void setState(int state) { fState = JexInteger(state); }
  const JexString& getProvider() const { return fProvider; }
  void setProvider(const JexString& provider) { fProvider = provider; }
  const JexString& getPreferredProvider() const { return fPreferredProvider; }
  void setPreferredProvider(const JexString& provider) { fPreferredProvider = provider; }
  const JexString& getConsumer() const { return fConsumer; }
  void setConsumer(const JexString& consumer) { fConsumer = consumer; }
  const JexString& getUser() const { return fUser; }
  void setUser(const JexString& user) { fUser = user; }
  const JexString& getName() const { return fName; }
  void setName(const JexString& name) { fName = name; }
  bool getIgnoreResults() const { return fIgnoreResults.getBoolean(); }
  void setIgnoreResults(bool ignore) { fIgnoreResults = JexBoolean(ignore); }
  const JexDate& getStartTime() const { return fStartTime; }
  void setStartTime(const JexDate& time) { fStartTime = time; }
  const JexDate& getSubmitTime() const { return fSubmitTime; }
  void setSubmitTime(const JexDate& time) { fSubmitTime = time; }
  const JexDate& getStateTime() const { return fStateTime; }
  void setStateTime(const JexDate& time) { fStateTime = time; }
  const JexDate& getCompleteTime() const { return fCompleteTime; }
  void setCompleteTime(const JexDate& time) { fCompleteTime = time; }
  const JobStatus& getJobStatus() const { return fStatus; }
  void setJobStatus(const JobStatus& status) { fStatus = status; }
  const JobError& getJobError() const { return fErr; }
  void setJobError(const JobError& error) { fErr = error; }
  const NotifyInfo& getNotify() const { return fNotify; }
  void setNotify(const NotifyInfo& notify) { fNotify = notify; }
  //@}

  void encode(DOM_Element& parent) override;
  void decode(DOM_Element element) override;

 private:
  template <class>
  friend struct JexRecordMembers;

  JobID fID;
  JobID fBatchID;
  JexString fService;
  JexInteger fPriority;
  JexInteger fState;
  JexString fProvider;
  JexString fPreferredProvider;
  JexString fConsumer;
  JexString fUser;
  JexString fName;
  JexBoolean fIgnoreResults;
  JexDate fStartTime;
  JexDate fSubmitTime;
  JexDate fStateTime;
  JexDate fCompleteTime;
  JobStatus fStatus;
  JobError fErr;
  NotifyInfo fNotify;
};

#endif
