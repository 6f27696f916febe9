// jex::Error, the result codes' wire names and meanings, and the call
// failure's phase names.
#include "jex/client/Error.h"

#include <cstring>

namespace jex {
namespace {

// The wire names in the order of ResultCode.
constexpr const char* kNames[kResultCodeCount] = {"NOERR",
                                                  "UNKNOWN",
                                                  "HTTP_BAD_ADDRESS",
                                                  "HTTP_BAD_PATH",
                                                  "CONNECTION_REFUSED",
                                                  "SOAP_UNKNOWN_METHOD",
                                                  "SOAP_BAD_PARAMETER_TYPE",
                                                  "SOAP_MISSING_PARAMETER",
                                                  "METHOD_NOT_IMPLEMENTED",
                                                  "DATABASE_ERROR",
                                                  "BAD_CONNECTION_ID",
                                                  "BAD_CONNECTION_INFO",
                                                  "BAD_USER_OR_PASSWORD",
                                                  "TOO_MANY_CONNECTIONS",
                                                  "INSUFFICIENT_PRIVILEGES",
                                                  "CONNECTION_TIMED_OUT",
                                                  "UNABLE_TO_FIND_BROKER",
                                                  "WRONG_IP_ADDRESS",
                                                  "NO_KNOWN_SERVICES",
                                                  "NO_CONNECTED_SERVICES",
                                                  "UNKNOWN_SERVICE",
                                                  "BAD_SERVICE_INFO",
                                                  "SERVICE_EXISTS",
                                                  "BAD_PARAMETER_TEMPLATE",
                                                  "PARENT_TEMPLATE_MISSING",
                                                  "PARENT_TEMPLATE_VERSION_MISMATCH",
                                                  "NO_TEMPLATE",
                                                  "NO_KNOWN_PROFILES",
                                                  "UNKNOWN_PROFILE",
                                                  "BAD_PROFILE",
                                                  "PROFILE_EXISTS",
                                                  "BAD_MACHINE_NAME",
                                                  "BAD_APPLICATION_NAME",
                                                  "USING_COMPOUND_NAME",
                                                  "NO_KNOWN_PROVIDERS",
                                                  "NO_CONNECTED_PROVIDERS",
                                                  "UNKNOWN_PROVIDER",
                                                  "BAD_PROVIDER_INFO",
                                                  "PROVIDER_EXISTS",
                                                  "TOO_MANY_PROVIDERS",
                                                  "PROVIDER_NOT_CAPABLE",
                                                  "NO_KNOWN_USERS",
                                                  "NO_CONNECTED_USERS",
                                                  "UNKNOWN_USER",
                                                  "BAD_USER_INFO",
                                                  "BAD_PASSWORD",
                                                  "CANT_CHANGE_PASSWORD",
                                                  "USER_EXISTS",
                                                  "CANT_DELETE_ADMINISTRATOR",
                                                  "BAD_JOB_ID",
                                                  "BAD_JOB_INFO",
                                                  "NO_JOBS",
                                                  "JOB_NOT_FINISHED",
                                                  "BAD_JOB_PARAMETERS",
                                                  "BAD_JOB_RESULTS",
                                                  "JOB_NOT_AVAILABLE",
                                                  "DUPLICATE_JOB_ID",
                                                  "CANT_CANCEL",
                                                  "CANT_RESTART",
                                                  "CANT PAUSE",
                                                  "CANT_RESUME",
                                                  "JOB_NOT_DOABLE",
                                                  "JOB_NOT_DOABLE_NOW",
                                                  "BAD_MESSAGE_ID",
                                                  "NOT_YOUR_MESSAGE",
                                                  "BAD_MESSAGE_INFO",
                                                  "NO_MESSAGES",
                                                  "BAD_RECIPIENT",
                                                  "RECIPIENT_NOT_CONNECTED",
                                                  "NOTIFICATION_ERROR",
                                                  "NOTIFY_ADDRESS_INVALID",
                                                  "NOTIFY_UNKNOWN_MAIL_HOST",
                                                  "NOTIFY_POPUP_HOST_NOT_FOUND"};

constexpr const char* kMeanings[kResultCodeCount] = {
    "the call succeeded",
    "the broker named no known result, or the call failed on the client's side (see Error::failure)",
    "the broker's address is wrong",
    "the broker's path is wrong",
    "the broker refused the connection",
    "the broker does not know the operation",
    "an argument has the wrong type",
    "an argument is missing",
    "the broker does not implement the operation",
    "the broker's store failed",
    "the connection is unknown or has expired",
    "the connection description is incomplete or wrong",
    "wrong user name or password",
    "the broker holds as many connections as it takes",
    "the account may not do this",
    "the connection expired",
    "no broker could be found",
    "the provider connected from an address other than its registered one",
    "no service is registered",
    "no service has a connected provider",
    "no such service",
    "the service description is incomplete or wrong",
    "a service of that name exists",
    "the parameter template is wrong",
    "the template of the service extended is missing",
    "the template of the service extended has another version",
    "the service has no template",
    "the service has no profiles",
    "no such profile",
    "the profile is incomplete or wrong",
    "a profile of that name exists",
    "the provider connected from a machine other than its registered one",
    "the provider connected as an application other than its registered one",
    "a compound name was used where a simple one is needed",
    "the service has no providers",
    "no provider of the service is connected",
    "no such provider",
    "the provider description is incomplete or wrong",
    "a provider of that name exists",
    "the service has as many providers as it takes",
    "the provider asked for cannot run the job",
    "there are no users",
    "no user is connected",
    "no such user",
    "the user description is incomplete or wrong",
    "the password is not acceptable",
    "the password cannot be changed",
    "a user of that name exists",
    "the administrator cannot be deleted",
    "no such job",
    "the job description is incomplete or wrong",
    "no jobs (lists give an empty list instead)",
    "the job has not finished yet",
    "the job's parameters do not match the service's template",
    "the job's results are wrong",
    "the job is not available for this",
    "a job with that identifier exists",
    "the job cannot be cancelled now",
    "the job cannot be restarted now",
    "the job cannot be paused now",
    "the job cannot be resumed now",
    "no provider can run the job (or a required parameter is missing)",
    "no provider can run the job now",
    "no such message",
    "the message is addressed to someone else",
    "the message is incomplete or wrong",
    "no messages (lists give an empty list instead)",
    "the recipient is unknown",
    "the recipient is not connected",
    "the notification settings are wrong",
    "the notification address is not valid",
    "the mail host of the notification is unknown",
    "the pop-up host of the notification was not found"};

std::string whatOf(ResultCode code, const std::string& operation, const CallFailure& failure) {
  if (failure.failed() && !failure.detail.empty()) return operation + ": " + failure.detail;
  return operation + ": " + resultCodeName(code);
}

}  // namespace

const char* resultCodeName(ResultCode code) {
  const int i = static_cast<int>(code);
  return i >= 0 && i < kResultCodeCount ? kNames[i] : "UNKNOWN";
}

const char* resultCodeMeaning(ResultCode code) {
  const int i = static_cast<int>(code);
  return i >= 0 && i < kResultCodeCount ? kMeanings[i] : kMeanings[static_cast<int>(ResultCode::Unknown)];
}

std::optional<ResultCode> resultCodeFromName(const std::string& name) {
  for (int i = 0; i < kResultCodeCount; ++i)
    if (name == kNames[i]) return static_cast<ResultCode>(i);
  return std::nullopt;
}

const char* callPhaseName(CallFailure::Phase phase) {
  static constexpr const char* kPhases[] = {"None",       "Url",     "Resolve", "Connect", "Tls",    "Send", "Receive",
                                            "HttpStatus", "Framing", "Parse",   "Fault",   "Decode", "Limit"};
  const int i = static_cast<int>(phase);
  return i >= 0 && i < static_cast<int>(sizeof kPhases / sizeof kPhases[0]) ? kPhases[i] : "None";
}

Error::Error(ResultCode code, std::string operation, CallFailure failure)
    : std::runtime_error(whatOf(code, operation, failure)),
      fCode(code),
      fOperation(std::move(operation)),
      fFailure(std::move(failure)) {}

}  // namespace jex
