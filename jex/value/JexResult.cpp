/*
 * Builds the fixed set of broker results and maps wire text onto them. Each constant keeps its
 * wire string in fCode, and makeFromString searches a table of their addresses that is closed by a
 * null pointer; the constants must be constructed before it runs, because it compares their
 * strings. Equality and name() work on the same string. Results are only read from messages:
 * encode writes nothing, while decode stores whatever code the element holds without consulting
 * the table, so turning received text into one of the constants takes a makeFromString call.
 */
#include "jex/value/JexResult.h"

#include <cstring>

#include "jex/dom/internal/Document.h"
#include "jex/port/internal/CodePage.h"

// The constants, in the order of the table of results; iValues lists them
// in the same order and ends with a null pointer.
const JexResult JexResult::errNone("NOERR");
// Has two roles: it stands for the wire string "UNKNOWN", and makeFromString falls back to it for
// null or unmatched text. A caller that gets it back cannot tell the two cases apart.
const JexResult JexResult::errUnknown("UNKNOWN");
const JexResult JexResult::errHTTPBadAddress("HTTP_BAD_ADDRESS");
const JexResult JexResult::errHTTPBadPath("HTTP_BAD_PATH");
const JexResult JexResult::errConnectionRefused("CONNECTION_REFUSED");
const JexResult JexResult::errSOAPUnknownMethod("SOAP_UNKNOWN_METHOD");
const JexResult JexResult::errSOAPBadParameterType("SOAP_BAD_PARAMETER_TYPE");
const JexResult JexResult::errSOAPMissingParameter("SOAP_MISSING_PARAMETER");
const JexResult JexResult::errMethodNotImplemented("METHOD_NOT_IMPLEMENTED");
const JexResult JexResult::errDatabaseError("DATABASE_ERROR");
const JexResult JexResult::errBadConnectionID("BAD_CONNECTION_ID");
const JexResult JexResult::errBadConnectionInfo("BAD_CONNECTION_INFO");
const JexResult JexResult::errBadUserOrPassword("BAD_USER_OR_PASSWORD");
const JexResult JexResult::errTooManyConnections("TOO_MANY_CONNECTIONS");
const JexResult JexResult::errInsufficientPrivileges("INSUFFICIENT_PRIVILEGES");
const JexResult JexResult::errConnectionTimedOut("CONNECTION_TIMED_OUT");
// A wire string need not follow the constant's name. Lookup goes by the string alone, so
// "UNABLE_TO_FIND_BROKER" finds this constant while "NO_BROKER_FOUND" ends at errUnknown.
const JexResult JexResult::errNoBrokerFound("UNABLE_TO_FIND_BROKER");
const JexResult JexResult::errWrongIPAddress("WRONG_IP_ADDRESS");
const JexResult JexResult::errNoKnownServices("NO_KNOWN_SERVICES");
const JexResult JexResult::errNoConnectedServices("NO_CONNECTED_SERVICES");
const JexResult JexResult::errUnknownService("UNKNOWN_SERVICE");
const JexResult JexResult::errBadServiceInfo("BAD_SERVICE_INFO");
const JexResult JexResult::errServiceExists("SERVICE_EXISTS");
const JexResult JexResult::errBadParameterTemplate("BAD_PARAMETER_TEMPLATE");
const JexResult JexResult::errParentTemplateMissing("PARENT_TEMPLATE_MISSING");
const JexResult JexResult::errParentTemplateVersionMismatch("PARENT_TEMPLATE_VERSION_MISMATCH");
const JexResult JexResult::errNoTemplate("NO_TEMPLATE");
const JexResult JexResult::errNoKnownProfiles("NO_KNOWN_PROFILES");
const JexResult JexResult::errUnknownProfile("UNKNOWN_PROFILE");
const JexResult JexResult::errBadProfile("BAD_PROFILE");
const JexResult JexResult::errProfileExists("PROFILE_EXISTS");
const JexResult JexResult::errBadMachineName("BAD_MACHINE_NAME");
const JexResult JexResult::errBadApplicationName("BAD_APPLICATION_NAME");
const JexResult JexResult::errUsingCompoundName("USING_COMPOUND_NAME");
const JexResult JexResult::errNoKnownProviders("NO_KNOWN_PROVIDERS");
const JexResult JexResult::errNoConnectedProviders("NO_CONNECTED_PROVIDERS");
const JexResult JexResult::errUnknownProvider("UNKNOWN_PROVIDER");
const JexResult JexResult::errBadProviderInfo("BAD_PROVIDER_INFO");
const JexResult JexResult::errProviderExists("PROVIDER_EXISTS");
const JexResult JexResult::errTooManyProviders("TOO_MANY_PROVIDERS");
const JexResult JexResult::errProviderNotCapable("PROVIDER_NOT_CAPABLE");
const JexResult JexResult::errNoKnownUsers("NO_KNOWN_USERS");
const JexResult JexResult::errNoConnectedUsers("NO_CONNECTED_USERS");
const JexResult JexResult::errUnknownUser("UNKNOWN_USER");
const JexResult JexResult::errBadUserInfo("BAD_USER_INFO");
const JexResult JexResult::errBadPassword("BAD_PASSWORD");
const JexResult JexResult::errCantChangePassword("CANT_CHANGE_PASSWORD");
const JexResult JexResult::errUserExists("USER_EXISTS");
const JexResult JexResult::errCantDeleteAdmin("CANT_DELETE_ADMINISTRATOR");
// Travels as "BAD_JOB_ID"; errUnknownMessageID follows the same pattern with "BAD_MESSAGE_ID".
const JexResult JexResult::errUnknownJobID("BAD_JOB_ID");
const JexResult JexResult::errBadJobInfo("BAD_JOB_INFO");
const JexResult JexResult::errNoJobs("NO_JOBS");
const JexResult JexResult::errJobNotFinished("JOB_NOT_FINISHED");
const JexResult JexResult::errBadJobParameters("BAD_JOB_PARAMETERS");
const JexResult JexResult::errBadJobResults("BAD_JOB_RESULTS");
const JexResult JexResult::errJobNotAvailable("JOB_NOT_AVAILABLE");
const JexResult JexResult::errJobDuplicateID("DUPLICATE_JOB_ID");
const JexResult JexResult::errCantCancel("CANT_CANCEL");
const JexResult JexResult::errCantRestart("CANT_RESTART");
const JexResult JexResult::errCantPause("CANT PAUSE");
const JexResult JexResult::errCantResume("CANT_RESUME");
const JexResult JexResult::errJobNotDoable("JOB_NOT_DOABLE");
const JexResult JexResult::errJobNotDoableNow("JOB_NOT_DOABLE_NOW");
const JexResult JexResult::errUnknownMessageID("BAD_MESSAGE_ID");
const JexResult JexResult::errNotYourMessage("NOT_YOUR_MESSAGE");
const JexResult JexResult::errBadMessageInfo("BAD_MESSAGE_INFO");
const JexResult JexResult::errNoMessages("NO_MESSAGES");
const JexResult JexResult::errBadRecipient("BAD_RECIPIENT");
const JexResult JexResult::errRecipientNotConnected("RECIPIENT_NOT_CONNECTED");
const JexResult JexResult::errNotificationError("NOTIFICATION_ERROR");
const JexResult JexResult::errNotifyAddressInvalid("NOTIFY_ADDRESS_INVALID");
const JexResult JexResult::errNotifyUnknownMailHost("NOTIFY_UNKNOWN_MAIL_HOST");
const JexResult JexResult::errNotifyPopUpHostNotFound("NOTIFY_POPUP_HOST_NOT_FOUND");

// Holds 73 addresses and the closing null pointer, hence 74. The addresses of static objects are
// known before any constructor runs, so only the strings behind them depend on construction. A new
// constant needs a declaration, a definition, an entry ahead of the null pointer and a larger size
// both here and in the class; makeFromString can never return one that has no entry.
const JexResult* const JexResult::iValues[74] = {
    &JexResult::errNone,
    &JexResult::errUnknown,
    &JexResult::errHTTPBadAddress,
    &JexResult::errHTTPBadPath,
    &JexResult::errConnectionRefused,
    &JexResult::errSOAPUnknownMethod,
    &JexResult::errSOAPBadParameterType,
    &JexResult::errSOAPMissingParameter,
    &JexResult::errMethodNotImplemented,
    &JexResult::errDatabaseError,
    &JexResult::errBadConnectionID,
    &JexResult::errBadConnectionInfo,
    &JexResult::errBadUserOrPassword,
    &JexResult::errTooManyConnections,
    &JexResult::errInsufficientPrivileges,
    &JexResult::errConnectionTimedOut,
    &JexResult::errNoBrokerFound,
    &JexResult::errWrongIPAddress,
    &JexResult::errNoKnownServices,
    &JexResult::errNoConnectedServices,
    &JexResult::errUnknownService,
    &JexResult::errBadServiceInfo,
    &JexResult::errServiceExists,
    &JexResult::errBadParameterTemplate,
    &JexResult::errParentTemplateMissing,
    &JexResult::errParentTemplateVersionMismatch,
    &JexResult::errNoTemplate,
    &JexResult::errNoKnownProfiles,
    &JexResult::errUnknownProfile,
    &JexResult::errBadProfile,
    &JexResult::errProfileExists,
    &JexResult::errBadMachineName,
    &JexResult::errBadApplicationName,
    &JexResult::errUsingCompoundName,
    &JexResult::errNoKnownProviders,
    &JexResult::errNoConnectedProviders,
    &JexResult::errUnknownProvider,
    &JexResult::errBadProviderInfo,
    &JexResult::errProviderExists,
    &JexResult::errTooManyProviders,
    &JexResult::errProviderNotCapable,
    &JexResult::errNoKnownUsers,
    &JexResult::errNoConnectedUsers,
    &JexResult::errUnknownUser,
    &JexResult::errBadUserInfo,
    &JexResult::errBadPassword,
    &JexResult::errCantChangePassword,
    &JexResult::errUserExists,
    &JexResult::errCantDeleteAdmin,
    &JexResult::errUnknownJobID,
    &JexResult::errBadJobInfo,
    &JexResult::errNoJobs,
    &JexResult::errJobNotFinished,
    &JexResult::errBadJobParameters,
    &JexResult::errBadJobResults,
    &JexResult::errJobNotAvailable,
    &JexResult::errJobDuplicateID,
    &JexResult::errCantCancel,
    &JexResult::errCantRestart,
    &JexResult::errCantPause,
    &JexResult::errCantResume,
    &JexResult::errJobNotDoable,
    &JexResult::errJobNotDoableNow,
    &JexResult::errUnknownMessageID,
    &JexResult::errNotYourMessage,
    &JexResult::errBadMessageInfo,
    &JexResult::errNoMessages,
    &JexResult::errBadRecipient,
    &JexResult::errRecipientNotConnected,
    &JexResult::errNotificationError,
    &JexResult::errNotifyAddressInvalid,
    &JexResult::errNotifyUnknownMailHost,
    &JexResult::errNotifyPopUpHostNotFound,
    nullptr,
};

// Holds the same string as errUnknown, so a result built without a code compares equal to
// errUnknown although it is another object.
JexResult::JexResult() : fCode("UNKNOWN") {}
// Takes the text as it comes: nothing checks that it is unique or that iValues lists it.
JexResult::JexResult(const char* code) : fCode(code) {}
JexResult::JexResult(const JexResult& other) : BaseConstruct(other), fCode(other.fCode) {}
JexResult::~JexResult() = default;

// Takes over the code only. The BaseConstruct part of the target stays as it was, whereas the copy
// constructor passes that part on too.
const JexResult& JexResult::operator=(const JexResult& other) {
  fCode = other.fCode;
  return *this;
}

// Stores the code without a lookup, so the object can hold text that belongs to none of the
// constants.
void JexResult::setJexResult(const JexString& code) { fCode = code; }

// Compares text, not addresses: a decoded object that holds "NOERR" equals errNone without being
// that object.
bool JexResult::operator==(const JexResult& other) const { return fCode == other.fCode; }

// Relies on JexString's conversion to const char*, the one makeFromString requests with a cast for
// strcmp.
const char* JexResult::name() const { return fCode; }

// Searches from the front and returns the constant itself, not a copy, so callers may compare
// addresses. The match is exact and case-sensitive: "NO_JOBS" gives errNoJobs, while "no_jobs"
// gives errUnknown.
const JexResult& JexResult::makeFromString(const char* text) {
  if (text == nullptr) return errUnknown;
  // The null pointer ends the loop, not a count, so it has to stay last; an entry behind it would
  // not be reached.
  for (const JexResult* const* p = iValues; *p != nullptr; ++p)
    if (std::strcmp(static_cast<const char*>((*p)->fCode), text) == 0) return **p;
  return errUnknown;
}

void JexResult::encode(DOM_Element&) {}

// Overwrites the code of this object. It is not const, so it cannot be called on the constants
// themselves.
void JexResult::decode(DOM_Element element) {
  genericDecode("ns2:JexResult", element);
  // An element without content leaves the previous code in place.
  if (!element.hasChildNodes()) return;
  DOM_Node node = element.getFirstChild();
  // Accepts two shapes: in <r>NOERR</r> the first child is the text node and gives its own value,
  // while in <r><c>NOERR</c></r> it is an element whose first child holds the text.
  const char* text = node.hasChildNodes() ? jex::detail::firstChildValue(node) : jex::detail::nodeValue(node);
  // The null test comes first because strlen needs a valid pointer. The converted text is a
  // temporary that lives until the end of this statement, so its c_str() is still valid while
  // setString runs.
  fCode.setString(text ? jex::detail::utf8ToLocalText(text, std::strlen(text)).c_str() : "");
}
