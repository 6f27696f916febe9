// Errors of the modern interface: jex::Error, raised by every call whose
// result is not success, with the result code, the operation and, for a
// call that failed on the client's side, what failed.
#ifndef JEX_CLIENT_ERROR_H
#define JEX_CLIENT_ERROR_H

#include <optional>
#include <stdexcept>
#include <string>

#include "jex/JexExport.h"

namespace jex {

/// The 73 results a broker operation gives, in the broker's order. Each has
/// a wire name (resultCodeName), the text the broker sends.
enum class ResultCode : int {
  None,                  ///< "NOERR": the call succeeded
  Unknown,               ///< "UNKNOWN": the broker named no known result, or the call failed on the client's side (see
                         ///< Error::failure)
  HTTPBadAddress,        ///< "HTTP_BAD_ADDRESS": the broker's address is wrong
  HTTPBadPath,           ///< "HTTP_BAD_PATH": the broker's path is wrong
  ConnectionRefused,     ///< "CONNECTION_REFUSED": the broker refused the connection
  SOAPUnknownMethod,     ///< "SOAP_UNKNOWN_METHOD": the broker does not know the operation
  SOAPBadParameterType,  ///< "SOAP_BAD_PARAMETER_TYPE": an argument has the wrong type
  SOAPMissingParameter,  ///< "SOAP_MISSING_PARAMETER": an argument is missing
  MethodNotImplemented,  ///< "METHOD_NOT_IMPLEMENTED": the broker does not implement the operation
  DatabaseError,         ///< "DATABASE_ERROR": the broker's store failed
  BadConnectionID,       ///< "BAD_CONNECTION_ID": the connection is unknown or has expired
  BadConnectionInfo,     ///< "BAD_CONNECTION_INFO": the connection description is incomplete or wrong
  BadUserOrPassword,     ///< "BAD_USER_OR_PASSWORD": wrong user name or password
  TooManyConnections,    ///< "TOO_MANY_CONNECTIONS": the broker holds as many connections as it takes
  InsufficientPrivileges,  ///< "INSUFFICIENT_PRIVILEGES": the account may not do this
  ConnectionTimedOut,      ///< "CONNECTION_TIMED_OUT": the connection expired
  NoBrokerFound,           ///< "UNABLE_TO_FIND_BROKER": no broker could be found
  WrongIPAddress,          ///< "WRONG_IP_ADDRESS": the provider connected from an address other than its registered one
  NoKnownServices,         ///< "NO_KNOWN_SERVICES": no service is registered
  NoConnectedServices,     ///< "NO_CONNECTED_SERVICES": no service has a connected provider
  UnknownService,          ///< "UNKNOWN_SERVICE": no such service
  BadServiceInfo,          ///< "BAD_SERVICE_INFO": the service description is incomplete or wrong
  ServiceExists,           ///< "SERVICE_EXISTS": a service of that name exists
  BadParameterTemplate,    ///< "BAD_PARAMETER_TEMPLATE": the parameter template is wrong
  ParentTemplateMissing,   ///< "PARENT_TEMPLATE_MISSING": the template of the service extended is missing
  ParentTemplateVersionMismatch,  ///< "PARENT_TEMPLATE_VERSION_MISMATCH": the template of the service extended has
                                  ///< another version
  NoTemplate,                     ///< "NO_TEMPLATE": the service has no template
  NoKnownProfiles,                ///< "NO_KNOWN_PROFILES": the service has no profiles
  UnknownProfile,                 ///< "UNKNOWN_PROFILE": no such profile
  BadProfile,                     ///< "BAD_PROFILE": the profile is incomplete or wrong
  ProfileExists,                  ///< "PROFILE_EXISTS": a profile of that name exists
  BadMachineName,        ///< "BAD_MACHINE_NAME": the provider connected from a machine other than its registered one
  BadApplicationName,    ///< "BAD_APPLICATION_NAME": the provider connected as an application other than its registered
                         ///< one
  UsingCompoundName,     ///< "USING_COMPOUND_NAME": a compound name was used where a simple one is needed
  NoKnownProviders,      ///< "NO_KNOWN_PROVIDERS": the service has no providers
  NoConnectedProviders,  ///< "NO_CONNECTED_PROVIDERS": no provider of the service is connected
  UnknownProvider,       ///< "UNKNOWN_PROVIDER": no such provider
  BadProviderInfo,       ///< "BAD_PROVIDER_INFO": the provider description is incomplete or wrong
  ProviderExists,        ///< "PROVIDER_EXISTS": a provider of that name exists
  TooManyProviders,      ///< "TOO_MANY_PROVIDERS": the service has as many providers as it takes
  ProviderNotCapable,    ///< "PROVIDER_NOT_CAPABLE": the provider asked for cannot run the job
  NoKnownUsers,          ///< "NO_KNOWN_USERS": there are no users
  NoConnectedUsers,      ///< "NO_CONNECTED_USERS": no user is connected
  UnknownUser,           ///< "UNKNOWN_USER": no such user
  BadUserInfo,           ///< "BAD_USER_INFO": the user description is incomplete or wrong
  BadPassword,           ///< "BAD_PASSWORD": the password is not acceptable
  CantChangePassword,    ///< "CANT_CHANGE_PASSWORD": the password cannot be changed
  UserExists,            ///< "USER_EXISTS": a user of that name exists
  CantDeleteAdmin,       ///< "CANT_DELETE_ADMINISTRATOR": the administrator cannot be deleted
  UnknownJobID,          ///< "BAD_JOB_ID": no such job
  BadJobInfo,            ///< "BAD_JOB_INFO": the job description is incomplete or wrong
  NoJobs,                ///< "NO_JOBS": no jobs (lists give an empty list instead)
  JobNotFinished,        ///< "JOB_NOT_FINISHED": the job has not finished yet
  BadJobParameters,      ///< "BAD_JOB_PARAMETERS": the job's parameters do not match the service's template
  BadJobResults,         ///< "BAD_JOB_RESULTS": the job's results are wrong
  JobNotAvailable,       ///< "JOB_NOT_AVAILABLE": the job is not available for this
  JobDuplicateID,        ///< "DUPLICATE_JOB_ID": a job with that identifier exists
  CantCancel,            ///< "CANT_CANCEL": the job cannot be cancelled now
  CantRestart,           ///< "CANT_RESTART": the job cannot be restarted now
  CantPause,             ///< "CANT PAUSE": the job cannot be paused now
  CantResume,            ///< "CANT_RESUME": the job cannot be resumed now
  JobNotDoable,          ///< "JOB_NOT_DOABLE": no provider can run the job (or a required parameter is missing)
  JobNotDoableNow,       ///< "JOB_NOT_DOABLE_NOW": no provider can run the job now
  UnknownMessageID,      ///< "BAD_MESSAGE_ID": no such message
  NotYourMessage,        ///< "NOT_YOUR_MESSAGE": the message is addressed to someone else
  BadMessageInfo,        ///< "BAD_MESSAGE_INFO": the message is incomplete or wrong
  NoMessages,            ///< "NO_MESSAGES": no messages (lists give an empty list instead)
  BadRecipient,          ///< "BAD_RECIPIENT": the recipient is unknown
  RecipientNotConnected,    ///< "RECIPIENT_NOT_CONNECTED": the recipient is not connected
  NotificationError,        ///< "NOTIFICATION_ERROR": the notification settings are wrong
  NotifyAddressInvalid,     ///< "NOTIFY_ADDRESS_INVALID": the notification address is not valid
  NotifyUnknownMailHost,    ///< "NOTIFY_UNKNOWN_MAIL_HOST": the mail host of the notification is unknown
  NotifyPopUpHostNotFound,  ///< "NOTIFY_POPUP_HOST_NOT_FOUND": the pop-up host of the notification was not found
};

/// The number of result codes.
constexpr int kResultCodeCount = 73;

/// The code's wire name ("NOERR", "BAD_USER_OR_PASSWORD", "CANT PAUSE", ...);
/// "UNKNOWN" for a number that is no code.
JEX_API const char* resultCodeName(ResultCode code);
/// What the code means, in a few words.
JEX_API const char* resultCodeMeaning(ResultCode code);
/// The code with the wire name (exactly, case-sensitively), or none.
JEX_API std::optional<ResultCode> resultCodeFromName(const std::string& name);

/// How a call failed on the client's side, or that it did not (phase None).
struct JEX_API CallFailure {
  /// Where the call stopped, in the order a call runs through them.
  enum class Phase : int {
    None,        ///< the call went through (the broker named the result)
    Url,         ///< the broker URL was refused
    Resolve,     ///< the host name did not resolve
    Connect,     ///< no connection (refused, unreachable, timed out)
    Tls,         ///< the TLS handshake or the certificate check failed
    Send,        ///< the request could not be sent
    Receive,     ///< reading the reply failed
    HttpStatus,  ///< the reply's HTTP status was 300 or above
    Framing,     ///< the reply's framing was broken (malformed, or cut short)
    Parse,       ///< the reply was not a well-formed XML envelope
    Fault,       ///< the reply was a SOAP fault
    Decode,      ///< the envelope lacked what the operation reads
    Limit        ///< a time or size limit was reached
  };
  Phase phase = Phase::None;  ///< where the call stopped
  int sysError = 0;           ///< the system's error number, 0 when none
  int httpStatus = 0;         ///< the reply's HTTP status, 0 when none was read
  std::string faultCode;      ///< from a SOAP fault, empty otherwise
  std::string faultString;    ///< from a SOAP fault, empty otherwise
  std::string detail;         ///< one readable line ("connect to 127.0.0.1:8080: Connection refused")
  long elapsedMs = 0;         ///< the whole call, in milliseconds

  /// True unless the phase is None.
  bool failed() const { return phase != Phase::None; }
};

/// The phase's name: "None", "Url", "Resolve", ...
JEX_API const char* callPhaseName(CallFailure::Phase phase);

/// A call whose result was not success. what() is one line: the operation
/// and the wire name ("Connect: BAD_USER_OR_PASSWORD"), or, when the call
/// failed on the client's side, the operation and what failed ("Heartbeat:
/// connect to 127.0.0.1:8080: Connection refused").
class JEX_API Error : public std::runtime_error {
 public:
  /// An error of the operation with the code and the call's failure.
  Error(ResultCode code, std::string operation, CallFailure failure = {});
  /// The result code (ResultCode::Unknown when the call failed on the
  /// client's side).
  ResultCode code() const noexcept { return fCode; }
  /// The broker operation ("Connect", "SubmitJob", ...).
  const std::string& operation() const noexcept { return fOperation; }
  /// What failed on the client's side; phase None when the broker named the
  /// result.
  const CallFailure& failure() const noexcept { return fFailure; }

 private:
  ResultCode fCode;
  std::string fOperation;
  CallFailure fFailure;
};

}  // namespace jex

#endif
