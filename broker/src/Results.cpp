/*
 * Translates the broker's result codes into the exact texts sent to clients. A code thrown as
 * Fail, or NoErr on success, becomes its wire string through a single lookup that keeps no state.
 * The texts are written out one by one and not derived from the enumerator names or their numbers,
 * so renaming or reordering Res leaves the protocol alone, while editing a string here changes
 * what clients receive.
 */
#include "Results.h"

namespace jexbroker {

const char* wireString(Res r) {
  // There is no default label on purpose of safety checks: compilers that warn about unhandled
  // enumerators can then point out a code added to Res without a case here. A new code therefore
  // needs two edits, the enumerator in Results.h and its string in this switch.
  switch (r) {
    // The results are string literals, valid for the whole run, so callers neither free nor copy
    // them. The spelling does not always follow the enumerator: NoErr gives "NOERR" without an
    // underscore, while UnknownService gives "UNKNOWN_SERVICE".
    case Res::NoErr: return "NOERR";
    case Res::SoapUnknownMethod: return "SOAP_UNKNOWN_METHOD";
    case Res::SoapBadParameterType: return "SOAP_BAD_PARAMETER_TYPE";
    case Res::SoapMissingParameter: return "SOAP_MISSING_PARAMETER";
    case Res::DatabaseError: return "DATABASE_ERROR";
    case Res::BadConnectionId: return "BAD_CONNECTION_ID";
    case Res::BadConnectionInfo: return "BAD_CONNECTION_INFO";
    case Res::BadUserOrPassword: return "BAD_USER_OR_PASSWORD";
    case Res::TooManyConnections: return "TOO_MANY_CONNECTIONS";
    case Res::InsufficientPrivileges: return "INSUFFICIENT_PRIVILEGES";
    case Res::WrongIpAddress: return "WRONG_IP_ADDRESS";
    case Res::NoKnownServices: return "NO_KNOWN_SERVICES";
    case Res::NoConnectedServices: return "NO_CONNECTED_SERVICES";
    case Res::UnknownService: return "UNKNOWN_SERVICE";
    case Res::BadServiceInfo: return "BAD_SERVICE_INFO";
    case Res::ServiceExists: return "SERVICE_EXISTS";
    case Res::BadParameterTemplate: return "BAD_PARAMETER_TEMPLATE";
    case Res::ParentTemplateMissing: return "PARENT_TEMPLATE_MISSING";
    case Res::ParentTemplateVersionMismatch: return "PARENT_TEMPLATE_VERSION_MISMATCH";
    case Res::NoTemplate: return "NO_TEMPLATE";
    case Res::NoKnownProfiles: return "NO_KNOWN_PROFILES";
    case Res::UnknownProfile: return "UNKNOWN_PROFILE";
    case Res::BadProfile: return "BAD_PROFILE";
    case Res::ProfileExists: return "PROFILE_EXISTS";
    case Res::BadMachineName: return "BAD_MACHINE_NAME";
    case Res::BadApplicationName: return "BAD_APPLICATION_NAME";
    case Res::UsingCompoundName: return "USING_COMPOUND_NAME";
    case Res::NoKnownProviders: return "NO_KNOWN_PROVIDERS";
    case Res::NoConnectedProviders: return "NO_CONNECTED_PROVIDERS";
    case Res::UnknownProvider: return "UNKNOWN_PROVIDER";
    case Res::BadProviderInfo: return "BAD_PROVIDER_INFO";
    case Res::ProviderExists: return "PROVIDER_EXISTS";
    case Res::TooManyProviders: return "TOO_MANY_PROVIDERS";
    case Res::ProviderNotCapable: return "PROVIDER_NOT_CAPABLE";
    case Res::NoKnownUsers: return "NO_KNOWN_USERS";
    case Res::NoConnectedUsers: return "NO_CONNECTED_USERS";
    case Res::UnknownUser: return "UNKNOWN_USER";
    case Res::BadUserInfo: return "BAD_USER_INFO";
    case Res::BadPassword: return "BAD_PASSWORD";
    case Res::UserExists: return "USER_EXISTS";
    case Res::CantDeleteAdministrator: return "CANT_DELETE_ADMINISTRATOR";
    case Res::BadJobId: return "BAD_JOB_ID";
    case Res::BadJobInfo: return "BAD_JOB_INFO";
    case Res::NoJobs: return "NO_JOBS";
    case Res::JobNotFinished: return "JOB_NOT_FINISHED";
    case Res::BadJobParameters: return "BAD_JOB_PARAMETERS";
    case Res::BadJobResults: return "BAD_JOB_RESULTS";
    case Res::JobNotAvailable: return "JOB_NOT_AVAILABLE";
    case Res::DuplicateJobId: return "DUPLICATE_JOB_ID";
    case Res::CantCancel: return "CANT_CANCEL";
    case Res::CantRestart: return "CANT_RESTART";
    case Res::CantPause: return "CANT PAUSE";  // a blank, unlike every other code
    case Res::CantResume: return "CANT_RESUME";
    case Res::JobNotDoable: return "JOB_NOT_DOABLE";
    case Res::BadMessageId: return "BAD_MESSAGE_ID";
    case Res::NotYourMessage: return "NOT_YOUR_MESSAGE";
    case Res::BadMessageInfo: return "BAD_MESSAGE_INFO";
    case Res::NoMessages: return "NO_MESSAGES";
    case Res::BadRecipient: return "BAD_RECIPIENT";
    case Res::NotificationError: return "NOTIFICATION_ERROR";
    case Res::NotifyAddressInvalid: return "NOTIFY_ADDRESS_INVALID";
    case Res::NotifyPopupHostNotFound: return "NOTIFY_POPUP_HOST_NOT_FOUND";
  }
  // Reached only for a value without a case, such as an integer cast to Res that matches no
  // enumerator. It ensures a printable string instead of a null pointer or running off the end of
  // the function.
  return "UNKNOWN";
}

}  // namespace jexbroker
