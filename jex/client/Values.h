// The plain values of the modern interface: jobs, parameter values, services
// with their templates, providers, users, connections, messages and
// profiles.
//
// Contract:
// - Every text is UTF-8, in and out; the layer converts to and from the
//   library's local text itself. Texts travel through the broker in the
//   local code page (Mac OS Roman), so a character outside it arrives as '?'.
// - The values are plain aggregates (copyable, movable, comparable with ==,
//   printable with operator<<); they hold no pointer into a call or a
//   document.
#ifndef JEX_CLIENT_VALUES_H
#define JEX_CLIENT_VALUES_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "jex/JexExport.h"

/// The modern interface of the library: UTF-8 texts, plain values, RAII and
/// exceptions.
namespace jex {

/// A point in time as the broker reports it; empty when the broker gave none.
using Time = std::optional<std::chrono::system_clock::time_point>;

/// The identifier of a job or of a batch, as the broker gives it ("J12").
class JEX_API JobId {
 public:
  /// An empty identifier (matches any job in a filter).
  JobId() = default;
  /// The identifier with the given text.
  explicit JobId(std::string value) : fValue(std::move(value)) {}
  /// The identifier's text.
  const std::string& str() const { return fValue; }
  /// True for the empty identifier.
  bool empty() const { return fValue.empty(); }
  /// Equal texts.
  bool operator==(const JobId& other) const { return fValue == other.fValue; }
  /// Different texts.
  bool operator!=(const JobId& other) const { return fValue != other.fValue; }
  /// Orders by text (for maps and sets).
  bool operator<(const JobId& other) const { return fValue < other.fValue; }

 private:
  std::string fValue;
};

/// The identifier of a message, as the broker gives it ("M3").
class JEX_API MessageId {
 public:
  /// An empty identifier.
  MessageId() = default;
  /// The identifier with the given text.
  explicit MessageId(std::string value) : fValue(std::move(value)) {}
  /// The identifier's text.
  const std::string& str() const { return fValue; }
  /// True for the empty identifier.
  bool empty() const { return fValue.empty(); }
  /// Equal texts.
  bool operator==(const MessageId& other) const { return fValue == other.fValue; }
  /// Different texts.
  bool operator!=(const MessageId& other) const { return fValue != other.fValue; }
  /// Orders by text (for maps and sets).
  bool operator<(const MessageId& other) const { return fValue < other.fValue; }

 private:
  std::string fValue;
};

/// The identifier of a broker connection, as Connect gives it.
class JEX_API ConnectionId {
 public:
  /// An empty identifier.
  ConnectionId() = default;
  /// The identifier with the given text.
  explicit ConnectionId(std::string value) : fValue(std::move(value)) {}
  /// The identifier's text.
  const std::string& str() const { return fValue; }
  /// True for the empty identifier.
  bool empty() const { return fValue.empty(); }
  /// Equal texts.
  bool operator==(const ConnectionId& other) const { return fValue == other.fValue; }
  /// Different texts.
  bool operator!=(const ConnectionId& other) const { return fValue != other.fValue; }

 private:
  std::string fValue;
};

/// Prints the identifier's text.
JEX_API std::ostream& operator<<(std::ostream& out, const JobId& id);
/// Prints the identifier's text.
JEX_API std::ostream& operator<<(std::ostream& out, const MessageId& id);
/// Prints the identifier's text.
JEX_API std::ostream& operator<<(std::ostream& out, const ConnectionId& id);

/// Where a job stands. The numbers are the broker's; a number the broker
/// sends that is not listed here is kept as it is (cast it to int to see it)
/// and named "unknown".
enum class JobState : int {
  Unknown = -1,    ///< not known (also the "any state" of a filter)
  Limbo = 0,       ///< allocated, waiting for its parameters and its start
  Queued = 1,      ///< waiting for a provider
  Processing = 2,  ///< a provider is working on it
  Done = 3,        ///< finished; its results wait to be accepted
  Failed = 4,      ///< ended with an error (JobInfo::error says which)
  Paused = 5,      ///< held by its owner; resume goes on with it
  Cancelled = 6,   ///< cancelled by its owner
  History = 1000   ///< finished and its results accepted; kept for the record
};

/// The state's name: "unknown", "limbo", "queued", "processing", "done",
/// "failed", "paused", "cancelled", "history" ("unknown" for a number not
/// listed).
JEX_API const char* jobStateName(JobState state);
/// True for the states a job does not leave by itself: done, failed,
/// cancelled and history.
JEX_API bool isFinal(JobState state);
/// Prints the state's name.
JEX_API std::ostream& operator<<(std::ostream& out, JobState state);

/// A job's progress, as its provider reports it.
struct JEX_API JobStatus {
  double percentDone = 0;             ///< 0 to 100
  std::int64_t millisecondsLeft = 0;  ///< the provider's estimate, 0 when none
  int itemsDone = 0;                  ///< items of the job done so far
  int totalItems = 0;                 ///< items of the job in all
  std::string name;                   ///< a short name of the current step ("working")
  std::string detail;                 ///< a longer text on the current step

  /// Every member equal.
  bool operator==(const JobStatus& other) const;
  /// Some member different.
  bool operator!=(const JobStatus& other) const { return !(*this == other); }
};

/// The error a job ended with.
struct JEX_API JobError {
  std::string description;  ///< what went wrong; empty when nothing did
  int severity = 0;         ///< 0 benign; negative (top bit set) for a fatal error

  /// True when the top bit of the severity is set.
  bool fatal() const { return severity < 0; }
  /// Every member equal.
  bool operator==(const JobError& other) const;
  /// Some member different.
  bool operator!=(const JobError& other) const { return !(*this == other); }
};

/// How the broker tells a job's submitter of its outcome.
struct JEX_API Notify {
  /// The way of telling.
  enum class Kind : int {
    None = 0,   ///< not at all
    Email = 1,  ///< a mail to address
    Popup = 2   ///< a pop-up message to address and port
  };
  Kind kind = Kind::None;     ///< the way of telling
  std::string address;        ///< mail address or host
  int port = 0;               ///< port of a pop-up (5603 when 0)
  bool onErrors = false;      ///< tell when the job fails
  bool onCompletion = false;  ///< tell when the job is done

  /// Every member equal.
  bool operator==(const Notify& other) const;
  /// Some member different.
  bool operator!=(const Notify& other) const { return !(*this == other); }
};

/// A job as the broker keeps it.
struct JEX_API JobInfo {
  JobId id;                            ///< the job
  JobId batchId;                       ///< the batch it belongs to, empty when none
  std::string service;                 ///< the service that runs it
  int priority = 0;                    ///< its priority
  JobState state = JobState::Unknown;  ///< where it stands
  std::string provider;                ///< the provider working on it, empty while none
  std::string preferredProvider;       ///< the provider its submitter asked for
  std::string consumer;                ///< the consumer named at submission
  std::string user;                    ///< the account that submitted it
  std::string name;                    ///< its name, given at submission
  bool ignoreResults = false;          ///< no one will accept its results
  Time startTime;                      ///< when a provider started it
  Time submitTime;                     ///< when it was submitted
  Time stateTime;                      ///< when it entered its present state
  Time completeTime;                   ///< when it was finished
  JobStatus status;                    ///< its progress
  JobError error;                      ///< the error it ended with
  Notify notify;                       ///< how its submitter is told of the outcome

  /// Every member equal.
  bool operator==(const JobInfo& other) const;
  /// Some member different.
  bool operator!=(const JobInfo& other) const { return !(*this == other); }
};

/// The primitive type of a parameter value, which decides how its text is
/// read.
enum class ValueKind : int {
  String,  ///< any text
  Byte,    ///< an 8-bit integer (also the booleans, 0 or 1)
  Char,    ///< one character
  Int,     ///< a 32-bit integer
  Long,    ///< a 64-bit integer
  Double   ///< a double-precision number
};

/// The kind's name as the broker spells it: "STRING", "BYTE", "CHAR", "INT",
/// "LONG", "DOUBLE".
JEX_API const char* valueKindName(ValueKind kind);

/// One named parameter value of a job: its name, its type (the identifier
/// of a parameter type, such as "STRING", "INT" or "FILE_PATH"), the
/// primitive kind of that type, and the value as text. The typed factories
/// and accessors write and read the text in the broker's form.
class JEX_API Value {
 public:
  /// An empty text value without a name.
  Value();
  /// A value of any type: name, type identifier, primitive kind, text.
  Value(std::string name, std::string type, ValueKind kind, std::string text);

  /// A text of type "STRING".
  static Value string(std::string name, std::string text);
  /// A 32-bit integer of type "INT".
  static Value integer(std::string name, std::int32_t value);
  /// A 64-bit integer of type "LONG_INT".
  static Value longInteger(std::string name, std::int64_t value);
  /// A number of type "DOUBLE" (written so that it reads back exactly).
  static Value real(std::string name, double value);
  /// A boolean of type "BOOLEAN" (primitive kind Byte, written "1" or "0").
  static Value boolean(std::string name, bool value);
  /// An 8-bit integer of type "BYTE".
  static Value byte(std::string name, std::int8_t value);
  /// One character (UTF-8) of type "CHAR".
  static Value character(std::string name, std::string utf8Character);

  /// The parameter's name.
  const std::string& name() const { return fName; }
  /// The type identifier ("STRING", "INT", ...).
  const std::string& type() const { return fType; }
  /// The primitive kind of the type.
  ValueKind kind() const { return fKind; }
  /// The value as text, as it travels (UTF-8).
  const std::string& text() const { return fText; }

  /// The text read as a 32-bit integer; std::invalid_argument when it is
  /// not one, std::out_of_range when it does not fit.
  std::int32_t asInt() const;
  /// The text read as a 64-bit integer; std::invalid_argument when it is
  /// not one, std::out_of_range when it does not fit.
  std::int64_t asLong() const;
  /// The text read as a number; std::invalid_argument when it is not one.
  double asDouble() const;
  /// "1" or "true" (any case) are true, "0", "false" and "" false;
  /// std::invalid_argument otherwise.
  bool asBool() const;

  /// Equal name, type, kind and text.
  bool operator==(const Value& other) const;
  /// Some part different.
  bool operator!=(const Value& other) const { return !(*this == other); }

 private:
  std::string fName;
  std::string fType;
  ValueKind fKind;
  std::string fText;
};

/// Prints name:type="text".
JEX_API std::ostream& operator<<(std::ostream& out, const Value& value);

/// An ordered list of parameter values (a job's inputs or outputs). Names
/// may repeat; lookups by name answer the first value with the name.
class JEX_API ValueList {
 public:
  /// The values, in order.
  using const_iterator = std::vector<Value>::const_iterator;

  /// An empty list.
  ValueList() = default;
  /// The given values, in order.
  ValueList(std::initializer_list<Value> values) : fValues(values) {}
  /// The given values, in order.
  explicit ValueList(std::vector<Value> values) : fValues(std::move(values)) {}

  /// Appends a value; returns the list, so that calls chain.
  ValueList& add(Value value);
  /// The first value with the name, or null when there is none.
  const Value* find(const std::string& name) const;
  /// The first value with the name; std::out_of_range when there is none.
  const Value& at(const std::string& name) const;
  /// The value at index (0 to size() - 1).
  const Value& operator[](std::size_t index) const { return fValues[index]; }
  /// The number of values.
  std::size_t size() const { return fValues.size(); }
  /// True when there are none.
  bool empty() const { return fValues.empty(); }
  /// The first value.
  const_iterator begin() const { return fValues.begin(); }
  /// Past the last value.
  const_iterator end() const { return fValues.end(); }
  /// The values as a vector.
  const std::vector<Value>& values() const { return fValues; }

  /// The same values in the same order.
  bool operator==(const ValueList& other) const { return fValues == other.fValues; }
  /// Some value different.
  bool operator!=(const ValueList& other) const { return !(*this == other); }

 private:
  std::vector<Value> fValues;
};

/// A job's input values.
using Inputs = ValueList;
/// A job's output values (its results).
using Outputs = ValueList;

/// Prints the values in braces.
JEX_API std::ostream& operator<<(std::ostream& out, const ValueList& values);

/// One parameter of a service's input or output template: the value with
/// its name, type and default text, and how a user interface shows it.
struct JEX_API ParameterTemplate {
  Value value;                ///< name, type, kind and default text
  std::string uiName;         ///< the name a user interface shows
  std::string uiDescription;  ///< the description a user interface shows
  bool required = false;      ///< a job must give it
  bool canBeArray = false;    ///< a job may give it several times

  /// Every member equal.
  bool operator==(const ParameterTemplate& other) const;
  /// Some member different.
  bool operator!=(const ParameterTemplate& other) const { return !(*this == other); }
};

/// A service the broker offers.
struct JEX_API ServiceInfo {
  std::string name;                        ///< the service's name
  std::string uiName;                      ///< the name a user interface shows
  std::string uiDescription;               ///< the description a user interface shows
  std::string version;                     ///< its version text
  std::string manufacturer;                ///< who makes it
  std::string guiUrl;                      ///< where its user interface is
  std::string superclass;                  ///< the service it extends, empty when none
  std::string superclassVersion;           ///< the version of that service
  std::vector<std::string> requiredTypes;  ///< identifiers of the parameter types it needs

  /// Every member equal.
  bool operator==(const ServiceInfo& other) const;
  /// Some member different.
  bool operator!=(const ServiceInfo& other) const { return !(*this == other); }
};

/// A service with its input and output templates.
struct JEX_API Service {
  ServiceInfo info;                        ///< the service
  std::vector<ParameterTemplate> inputs;   ///< what a job gives it
  std::vector<ParameterTemplate> outputs;  ///< what it gives back

  /// Every member equal.
  bool operator==(const Service& other) const;
  /// Some member different.
  bool operator!=(const Service& other) const { return !(*this == other); }
};

/// A provider of a service.
struct JEX_API ProviderInfo {
  std::string provider;     ///< the provider's name (unique within its service)
  std::string service;      ///< the service it provides
  std::string machine;      ///< the machine it must connect from, empty for any
  std::string application;  ///< the application it must connect as, empty for any
  std::string machineIp;    ///< the address it must connect from, empty for any
  std::string privateInfo;  ///< a text of the provider's own
  bool connected = false;   ///< connected now

  /// Every member equal.
  bool operator==(const ProviderInfo& other) const;
  /// Some member different.
  bool operator!=(const ProviderInfo& other) const { return !(*this == other); }
};

/// A user account of the broker (its password is never read back).
struct JEX_API UserInfo {
  std::string name;      ///< the account's name
  bool admin = false;    ///< an administrator
  std::string realName;  ///< the person's name
  std::string email;     ///< the person's mail address
  std::string phone;     ///< the person's phone number

  /// Every member equal.
  bool operator==(const UserInfo& other) const;
  /// Some member different.
  bool operator!=(const UserInfo& other) const { return !(*this == other); }
};

/// What a broker connection was opened as.
enum class ConnectionKind : int {
  Provider = 0,  ///< a provider of a service
  User = 1       ///< a user (consumer or administrator)
};

/// A broker connection.
struct JEX_API ConnectionInfo {
  ConnectionId id;                             ///< the connection
  ConnectionKind kind = ConnectionKind::User;  ///< user or provider
  std::string user;                            ///< the account
  std::string service;                         ///< a provider's service
  std::string provider;                        ///< a provider's name
  std::string application;                     ///< the application it claimed
  std::string machine;                         ///< the machine it claimed
  std::string ip;                              ///< the address it came from
  int port = 0;                                ///< the port it came from
  Time lastHeartbeat;                          ///< its last sign of life

  /// Every member equal.
  bool operator==(const ConnectionInfo& other) const;
  /// Some member different.
  bool operator!=(const ConnectionInfo& other) const { return !(*this == other); }
};

/// One end of a message: a user, a provider of a service, or the broker.
struct JEX_API Recipient {
  /// Who the end is.
  enum class Kind : int {
    User = 0,      ///< a user account (name)
    Provider = 1,  ///< a provider (name) of a service (service)
    Broker = 2     ///< the broker itself (its commands)
  };
  Kind kind = Kind::User;  ///< who the end is
  std::string name;        ///< the user's or the provider's name
  std::string service;     ///< a provider's service

  /// The user with the name.
  static Recipient user(std::string name);
  /// The provider with the name, of the service.
  static Recipient provider(std::string name, std::string service);
  /// The broker.
  static Recipient broker();

  /// Every member equal.
  bool operator==(const Recipient& other) const;
  /// Some member different.
  bool operator!=(const Recipient& other) const { return !(*this == other); }
};

/// The message types the broker and the library know.
struct JEX_API MessageType {
  static constexpr const char* kUserInfo = "USER_INFO";      ///< a text for a person
  static constexpr const char* kPauseJob = "PAUSE_JOB";      ///< to a provider: pause the job
  static constexpr const char* kResumeJob = "RESUME_JOB";    ///< to a provider: resume the job
  static constexpr const char* kCancelJob = "CANCEL_JOB";    ///< to a provider: cancel the job
  static constexpr const char* kJobAborted = "JOB_ABORTED";  ///< from the broker: a job failed
  static constexpr const char* kDisplayUrl = "DISPLAY_URL";  ///< a URL to show
  static constexpr const char* kResultCode = "RESULT_CODE";  ///< from the broker: a job is done
};

/// One message.
struct JEX_API Message {
  MessageId id;      ///< the message
  Recipient from;    ///< its sender
  Recipient to;      ///< its addressee
  std::string body;  ///< its text
  std::string type;  ///< its type (MessageType)

  /// Every member equal.
  bool operator==(const Message& other) const;
  /// Some member different.
  bool operator!=(const Message& other) const { return !(*this == other); }
};

/// A named, stored set of parameter values of a service.
struct JEX_API Profile {
  std::string name;                                 ///< the profile's name
  std::string service;                              ///< its service
  ValueList parameters;                             ///< its values
  int compatibleProviders = 0;                      ///< providers that can run it (the broker's count)
  int compatibleConnectedProviders = 0;             ///< of those, the connected ones
  std::vector<std::string> providerNames;           ///< the providers that can run it
  std::vector<std::string> connectedProviderNames;  ///< of those, the connected ones

  /// Every member equal.
  bool operator==(const Profile& other) const;
  /// Some member different.
  bool operator!=(const Profile& other) const { return !(*this == other); }
};

/// Prints the progress on one line.
JEX_API std::ostream& operator<<(std::ostream& out, const JobStatus& status);
/// Prints the error on one line.
JEX_API std::ostream& operator<<(std::ostream& out, const JobError& error);
/// Prints the notification on one line.
JEX_API std::ostream& operator<<(std::ostream& out, const Notify& notify);
/// Prints the job on one line.
JEX_API std::ostream& operator<<(std::ostream& out, const JobInfo& job);
/// Prints the template on one line.
JEX_API std::ostream& operator<<(std::ostream& out, const ParameterTemplate& parameter);
/// Prints the service on one line.
JEX_API std::ostream& operator<<(std::ostream& out, const ServiceInfo& service);
/// Prints the service and its templates.
JEX_API std::ostream& operator<<(std::ostream& out, const Service& service);
/// Prints the provider on one line.
JEX_API std::ostream& operator<<(std::ostream& out, const ProviderInfo& provider);
/// Prints the user on one line.
JEX_API std::ostream& operator<<(std::ostream& out, const UserInfo& user);
/// Prints the connection on one line.
JEX_API std::ostream& operator<<(std::ostream& out, const ConnectionInfo& connection);
/// Prints the recipient on one line.
JEX_API std::ostream& operator<<(std::ostream& out, const Recipient& recipient);
/// Prints the message on one line.
JEX_API std::ostream& operator<<(std::ostream& out, const Message& message);
/// Prints the profile on one line.
JEX_API std::ostream& operator<<(std::ostream& out, const Profile& profile);

/// The value printed as by operator<<.
template <class T>
std::string toString(const T& value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

}  // namespace jex

#endif
