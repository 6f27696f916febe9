// JexResult: the outcome of every broker operation.
//
// Contract: the 73 constants below are the only objects of the class; they
// are built when the library is loaded and live as long as it. Every
// operation returns a reference to one of them; callers compare with the
// constants (by reference or with operator==, which compares the wire
// strings). makeFromString maps a wire string onto its constant, and every
// text that is not exactly one of the 73 strings onto errUnknown.
#ifndef JEX_VALUE_JEXRESULT_H
#define JEX_VALUE_JEXRESULT_H

#include "jex/value/JexString.h"

// The outcome of a broker operation: one of the 73 constants below (see
// the contract above).
class JEX_API JexResult : public BaseConstruct {
 public:
  ~JexResult();
  // Equal when the wire strings are.
  //@{
  bool operator==(const JexResult& other) const;
  bool operator!=(const JexResult& other) const { return !(*this == other); }
  //@}
  // The wire code string.
  JexString& getJexResult() const { return fCode; }
  // The result's wire name, such as "NOERR" or "UNKNOWN": the text the
  // broker writes for this result (the wire names are ASCII). The pointer
  // stays valid as long as the library is loaded, like the result itself,
  // so it can be printed or stored directly, for instance with printf and
  // the proxy's Heartbeat(id).name().
  const char* name() const;

  // The constant of a wire string; errUnknown for any other text.
  static const JexResult& makeFromString(const char* text);

  void encode(DOM_Element& parent) override;  // writes nothing
  // Reads the code of the element (the text of its first child) into this object.
  void decode(DOM_Element element) override;

  // The 73 results, each named by its wire string (getJexResult): errNone
  // is "NOERR", errUnknown also every failure on the library's side.
  //@{
  static const JexResult errNone;
  static const JexResult errUnknown;
  static const JexResult errHTTPBadAddress;
  static const JexResult errHTTPBadPath;
  static const JexResult errConnectionRefused;
  static const JexResult errSOAPUnknownMethod;
  static const JexResult errSOAPBadParameterType;
  static const JexResult errSOAPMissingParameter;
  static const JexResult errMethodNotImplemented;
  static const JexResult errDatabaseError;
  static const JexResult errBadConnectionID;
  static const JexResult errBadConnectionInfo;
  static const JexResult errBadUserOrPassword;
  static const JexResult errTooManyConnections;
  static const JexResult errInsufficientPrivileges;
  static const JexResult errConnectionTimedOut;
  static const JexResult errNoBrokerFound;
  static const JexResult errWrongIPAddress;
  static const JexResult errNoKnownServices;
  static const JexResult errNoConnectedServices;
  static const JexResult errUnknownService;
  static const JexResult errBadServiceInfo;
  static const JexResult errServiceExists;
  static const JexResult errBadParameterTemplate;
  static const JexResult errParentTemplateMissing;
  static const JexResult errParentTemplateVersionMismatch;
  static const JexResult errNoTemplate;
  static const JexResult errNoKnownProfiles;
  static const JexResult errUnknownProfile;
  static const JexResult errBadProfile;
  static const JexResult errProfileExists;
  static const JexResult errBadMachineName;
  static const JexResult errBadApplicationName;
  static const JexResult errUsingCompoundName;
  static const JexResult errNoKnownProviders;
  static const JexResult errNoConnectedProviders;
  static const JexResult errUnknownProvider;
  static const JexResult errBadProviderInfo;
  static const JexResult errProviderExists;
  static const JexResult errTooManyProviders;
  static const JexResult errProviderNotCapable;
  static const JexResult errNoKnownUsers;
  static const JexResult errNoConnectedUsers;
  static const JexResult errUnknownUser;
  static const JexResult errBadUserInfo;
  static const JexResult errBadPassword;
  static const JexResult errCantChangePassword;
  static const JexResult errUserExists;
  static const JexResult errCantDeleteAdmin;
  static const JexResult errUnknownJobID;
  static const JexResult errBadJobInfo;
  static const JexResult errNoJobs;
  static const JexResult errJobNotFinished;
  static const JexResult errBadJobParameters;
  static const JexResult errBadJobResults;
  static const JexResult errJobNotAvailable;
  static const JexResult errJobDuplicateID;
  static const JexResult errCantCancel;
  static const JexResult errCantRestart;
  static const JexResult errCantPause;
  static const JexResult errCantResume;
  static const JexResult errJobNotDoable;
  static const JexResult errJobNotDoableNow;
  static const JexResult errUnknownMessageID;
  static const JexResult errNotYourMessage;
  static const JexResult errBadMessageInfo;
  static const JexResult errNoMessages;
  static const JexResult errBadRecipient;
  static const JexResult errRecipientNotConnected;
  static const JexResult errNotificationError;
  static const JexResult errNotifyAddressInvalid;
  static const JexResult errNotifyUnknownMailHost;
  static const JexResult errNotifyPopUpHostNotFound;
  //@}

 protected:
  // Construction, copy and assignment, for the constants above.
  //@{
  JexResult();
  JexResult(const char* code);
  JexResult(const JexResult& other);
  const JexResult& operator=(const JexResult& other);
  void setJexResult(const JexString& code);
  //@}

 private:
  mutable JexString fCode;
  static const JexResult* const iValues[74];
};

#endif
