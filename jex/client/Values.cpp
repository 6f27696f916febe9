// The plain values: factories, typed reading, equality and printing.
#include "jex/client/Values.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <stdexcept>

namespace jex {
namespace {

// The text in quotes, with quotes and backslashes escaped.
struct Quoted {
  const std::string& text;
};
std::ostream& operator<<(std::ostream& out, const Quoted& q) {
  out << '"';
  for (char c : q.text) {
    if (c == '"' || c == '\\') out << '\\';
    out << c;
  }
  return out << '"';
}

std::ostream& operator<<(std::ostream& out, const Time& t) {
  if (!t) return out << "-";
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t->time_since_epoch()).count();
  std::int64_t days = ms / 86400000, rest = ms % 86400000;
  if (rest < 0) {
    rest += 86400000;
    --days;
  }
  // Civil date from days since 1970-01-01 (proleptic Gregorian).
  std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04" PRId64 "-%02" PRId64 "-%02" PRId64 "T%02d:%02d:%02d.%03dZ", y, m, d,
                static_cast<int>(rest / 3600000), static_cast<int>(rest / 60000 % 60),
                static_cast<int>(rest / 1000 % 60), static_cast<int>(rest % 1000));
  return out << buffer;
}

template <class T>
std::ostream& printList(std::ostream& out, const std::vector<T>& items) {
  out << '[';
  for (std::size_t i = 0; i < items.size(); ++i) out << (i ? ", " : "") << items[i];
  return out << ']';
}

std::ostream& printNames(std::ostream& out, const std::vector<std::string>& names) {
  out << '[';
  for (std::size_t i = 0; i < names.size(); ++i) out << (i ? ", " : "") << Quoted{names[i]};
  return out << ']';
}

std::int64_t parseInteger(const std::string& text, std::int64_t low, std::int64_t high) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(begin, &end, 10);
  if (end == begin || *end != '\0') throw std::invalid_argument("not an integer: \"" + text + "\"");
  if (errno == ERANGE || v < low || v > high) throw std::out_of_range("integer out of range: " + text);
  return v;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const JobId& id) { return out << id.str(); }
std::ostream& operator<<(std::ostream& out, const MessageId& id) { return out << id.str(); }
std::ostream& operator<<(std::ostream& out, const ConnectionId& id) { return out << id.str(); }

const char* jobStateName(JobState state) {
  switch (state) {
    case JobState::Limbo:
      return "limbo";
    case JobState::Queued:
      return "queued";
    case JobState::Processing:
      return "processing";
    case JobState::Done:
      return "done";
    case JobState::Failed:
      return "failed";
    case JobState::Paused:
      return "paused";
    case JobState::Cancelled:
      return "cancelled";
    case JobState::History:
      return "history";
    case JobState::Unknown:
      break;
  }
  return "unknown";
}

bool isFinal(JobState state) {
  return state == JobState::Done || state == JobState::Failed || state == JobState::Cancelled ||
         state == JobState::History;
}

std::ostream& operator<<(std::ostream& out, JobState state) { return out << jobStateName(state); }

bool JobStatus::operator==(const JobStatus& o) const {
  return percentDone == o.percentDone && millisecondsLeft == o.millisecondsLeft && itemsDone == o.itemsDone &&
         totalItems == o.totalItems && name == o.name && detail == o.detail;
}

bool JobError::operator==(const JobError& o) const { return description == o.description && severity == o.severity; }

bool Notify::operator==(const Notify& o) const {
  return kind == o.kind && address == o.address && port == o.port && onErrors == o.onErrors &&
         onCompletion == o.onCompletion;
}

bool JobInfo::operator==(const JobInfo& o) const {
  return id == o.id && batchId == o.batchId && service == o.service && priority == o.priority && state == o.state &&
         provider == o.provider && preferredProvider == o.preferredProvider && consumer == o.consumer &&
         user == o.user && name == o.name && ignoreResults == o.ignoreResults && startTime == o.startTime &&
         submitTime == o.submitTime && stateTime == o.stateTime && completeTime == o.completeTime &&
         status == o.status && error == o.error && notify == o.notify;
}

const char* valueKindName(ValueKind kind) {
  switch (kind) {
    case ValueKind::String:
      return "STRING";
    case ValueKind::Byte:
      return "BYTE";
    case ValueKind::Char:
      return "CHAR";
    case ValueKind::Int:
      return "INT";
    case ValueKind::Long:
      return "LONG";
    case ValueKind::Double:
      return "DOUBLE";
  }
  return "STRING";
}

Value::Value() : fType("STRING"), fKind(ValueKind::String) {}

Value::Value(std::string name, std::string type, ValueKind kind, std::string text)
    : fName(std::move(name)), fType(std::move(type)), fKind(kind), fText(std::move(text)) {}

Value Value::string(std::string name, std::string text) {
  return Value(std::move(name), "STRING", ValueKind::String, std::move(text));
}

Value Value::integer(std::string name, std::int32_t value) {
  return Value(std::move(name), "INT", ValueKind::Int, std::to_string(value));
}

Value Value::longInteger(std::string name, std::int64_t value) {
  return Value(std::move(name), "LONG_INT", ValueKind::Long, std::to_string(value));
}

Value Value::real(std::string name, double value) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return Value(std::move(name), "DOUBLE", ValueKind::Double, buffer);
}

Value Value::boolean(std::string name, bool value) {
  return Value(std::move(name), "BOOLEAN", ValueKind::Byte, value ? "1" : "0");
}

Value Value::byte(std::string name, std::int8_t value) {
  return Value(std::move(name), "BYTE", ValueKind::Byte, std::to_string(value));
}

Value Value::character(std::string name, std::string utf8Character) {
  return Value(std::move(name), "CHAR", ValueKind::Char, std::move(utf8Character));
}

std::int32_t Value::asInt() const { return static_cast<std::int32_t>(parseInteger(fText, INT32_MIN, INT32_MAX)); }

std::int64_t Value::asLong() const { return parseInteger(fText, INT64_MIN, INT64_MAX); }

double Value::asDouble() const {
  const char* begin = fText.c_str();
  char* end = nullptr;
  const double v = std::strtod(begin, &end);
  if (end == begin || *end != '\0') throw std::invalid_argument("not a number: \"" + fText + "\"");
  return v;
}

bool Value::asBool() const {
  std::string lower;
  for (char c : fText) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower == "1" || lower == "true") return true;
  if (lower == "0" || lower == "false" || lower.empty()) return false;
  throw std::invalid_argument("not a boolean: \"" + fText + "\"");
}

bool Value::operator==(const Value& o) const {
  return fName == o.fName && fType == o.fType && fKind == o.fKind && fText == o.fText;
}

std::ostream& operator<<(std::ostream& out, const Value& value) {
  return out << value.name() << ':' << value.type() << '=' << Quoted{value.text()};
}

ValueList& ValueList::add(Value value) {
  fValues.push_back(std::move(value));
  return *this;
}

const Value* ValueList::find(const std::string& name) const {
  for (const Value& v : fValues)
    if (v.name() == name) return &v;
  return nullptr;
}

const Value& ValueList::at(const std::string& name) const {
  const Value* v = find(name);
  if (v == nullptr) throw std::out_of_range("no value named \"" + name + "\"");
  return *v;
}

std::ostream& operator<<(std::ostream& out, const ValueList& values) {
  out << '{';
  bool first = true;
  for (const Value& v : values) {
    out << (first ? "" : ", ") << v;
    first = false;
  }
  return out << '}';
}

bool ParameterTemplate::operator==(const ParameterTemplate& o) const {
  return value == o.value && uiName == o.uiName && uiDescription == o.uiDescription && required == o.required &&
         canBeArray == o.canBeArray;
}

bool ServiceInfo::operator==(const ServiceInfo& o) const {
  return name == o.name && uiName == o.uiName && uiDescription == o.uiDescription && version == o.version &&
         manufacturer == o.manufacturer && guiUrl == o.guiUrl && superclass == o.superclass &&
         superclassVersion == o.superclassVersion && requiredTypes == o.requiredTypes;
}

bool Service::operator==(const Service& o) const {
  return info == o.info && inputs == o.inputs && outputs == o.outputs;
}

bool ProviderInfo::operator==(const ProviderInfo& o) const {
  return provider == o.provider && service == o.service && machine == o.machine && application == o.application &&
         machineIp == o.machineIp && privateInfo == o.privateInfo && connected == o.connected;
}

bool UserInfo::operator==(const UserInfo& o) const {
  return name == o.name && admin == o.admin && realName == o.realName && email == o.email && phone == o.phone;
}

bool ConnectionInfo::operator==(const ConnectionInfo& o) const {
  return id == o.id && kind == o.kind && user == o.user && service == o.service && provider == o.provider &&
         application == o.application && machine == o.machine && ip == o.ip && port == o.port &&
         lastHeartbeat == o.lastHeartbeat;
}

Recipient Recipient::user(std::string name) { return Recipient{Kind::User, std::move(name), ""}; }

Recipient Recipient::provider(std::string name, std::string service) {
  return Recipient{Kind::Provider, std::move(name), std::move(service)};
}

Recipient Recipient::broker() { return Recipient{Kind::Broker, "", ""}; }

bool Recipient::operator==(const Recipient& o) const {
  return kind == o.kind && name == o.name && service == o.service;
}

bool Message::operator==(const Message& o) const {
  return id == o.id && from == o.from && to == o.to && body == o.body && type == o.type;
}

bool Profile::operator==(const Profile& o) const {
  return name == o.name && service == o.service && parameters == o.parameters &&
         compatibleProviders == o.compatibleProviders &&
         compatibleConnectedProviders == o.compatibleConnectedProviders && providerNames == o.providerNames &&
         connectedProviderNames == o.connectedProviderNames;
}

std::ostream& operator<<(std::ostream& out, const JobStatus& s) {
  return out << s.percentDone << "% " << Quoted{s.name} << ' ' << Quoted{s.detail} << " items " << s.itemsDone << '/'
             << s.totalItems << " left " << s.millisecondsLeft << " ms";
}

std::ostream& operator<<(std::ostream& out, const JobError& e) {
  return out << Quoted{e.description} << " severity " << e.severity;
}

std::ostream& operator<<(std::ostream& out, const Notify& n) {
  static constexpr const char* kKinds[] = {"none", "email", "popup"};
  const int k = static_cast<int>(n.kind);
  out << (k >= 0 && k <= 2 ? kKinds[k] : "?");
  if (n.kind != Notify::Kind::None) out << ' ' << Quoted{n.address} << ':' << n.port;
  return out << (n.onErrors ? " on-errors" : "") << (n.onCompletion ? " on-completion" : "");
}

std::ostream& operator<<(std::ostream& out, const JobInfo& j) {
  out << "job " << j.id;
  if (!j.batchId.empty()) out << " batch " << j.batchId;
  out << " service " << Quoted{j.service} << " state " << j.state << " priority " << j.priority << " name "
      << Quoted{j.name} << " user " << Quoted{j.user} << " provider " << Quoted{j.provider} << " preferred "
      << Quoted{j.preferredProvider} << " consumer " << Quoted{j.consumer} << (j.ignoreResults ? " ignore-results" : "")
      << " submitted " << j.submitTime << " started " << j.startTime << " changed " << j.stateTime << " completed "
      << j.completeTime << " status " << j.status;
  if (!j.error.description.empty() || j.error.severity != 0) out << " error " << j.error;
  return out << " notify " << j.notify;
}

std::ostream& operator<<(std::ostream& out, const ParameterTemplate& p) {
  out << p.value << " ui " << Quoted{p.uiName} << ' ' << Quoted{p.uiDescription};
  return out << (p.required ? " required" : "") << (p.canBeArray ? " array" : "");
}

std::ostream& operator<<(std::ostream& out, const ServiceInfo& s) {
  out << "service " << Quoted{s.name} << " ui " << Quoted{s.uiName} << ' ' << Quoted{s.uiDescription} << " version "
      << Quoted{s.version} << " by " << Quoted{s.manufacturer} << " gui " << Quoted{s.guiUrl} << " extends "
      << Quoted{s.superclass} << ' ' << Quoted{s.superclassVersion} << " types ";
  return printNames(out, s.requiredTypes);
}

std::ostream& operator<<(std::ostream& out, const Service& s) {
  out << s.info << " inputs ";
  printList(out, s.inputs) << " outputs ";
  return printList(out, s.outputs);
}

std::ostream& operator<<(std::ostream& out, const ProviderInfo& p) {
  return out << "provider " << Quoted{p.provider} << " of " << Quoted{p.service} << " machine " << Quoted{p.machine}
             << " application " << Quoted{p.application} << " ip " << Quoted{p.machineIp} << " private "
             << Quoted{p.privateInfo} << (p.connected ? " connected" : "");
}

std::ostream& operator<<(std::ostream& out, const UserInfo& u) {
  return out << "user " << Quoted{u.name} << (u.admin ? " admin" : "") << " real name " << Quoted{u.realName}
             << " email " << Quoted{u.email} << " phone " << Quoted{u.phone};
}

std::ostream& operator<<(std::ostream& out, const ConnectionInfo& c) {
  out << "connection " << c.id << (c.kind == ConnectionKind::User ? " user " : " provider ") << Quoted{c.user};
  if (c.kind == ConnectionKind::Provider) out << " as " << Quoted{c.provider} << " of " << Quoted{c.service};
  return out << " application " << Quoted{c.application} << " machine " << Quoted{c.machine} << " from " << c.ip << ':'
             << c.port << " last heartbeat " << c.lastHeartbeat;
}

std::ostream& operator<<(std::ostream& out, const Recipient& r) {
  switch (r.kind) {
    case Recipient::Kind::User:
      return out << "user " << Quoted{r.name};
    case Recipient::Kind::Provider:
      return out << "provider " << Quoted{r.name} << " of " << Quoted{r.service};
    case Recipient::Kind::Broker:
      return out << "broker";
  }
  return out << "recipient " << static_cast<int>(r.kind) << ' ' << Quoted{r.name} << ' ' << Quoted{r.service};
}

std::ostream& operator<<(std::ostream& out, const Message& m) {
  return out << "message " << m.id << " from " << m.from << " to " << m.to << " type " << m.type << " body "
             << Quoted{m.body};
}

std::ostream& operator<<(std::ostream& out, const Profile& p) {
  out << "profile " << Quoted{p.name} << " of " << Quoted{p.service} << ' ' << p.parameters << " providers "
      << p.compatibleProviders << '/' << p.compatibleConnectedProviders << ' ';
  printNames(out, p.providerNames) << ' ';
  return printNames(out, p.connectedProviderNames);
}

}  // namespace jex
