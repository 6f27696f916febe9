#include "Views.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace jexctl {

std::string stateName(jex::JobState state) {
  std::string name = jex::jobStateName(state);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

json timeJson(const jex::Time& time) {
  if (!time) return nullptr;
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(time->time_since_epoch()).count();
  std::time_t seconds = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  std::tm tm{};
  ::gmtime_r(&seconds, &tm);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms - static_cast<long long>(seconds) * 1000));
  return buf;
}

std::string localTime(const jex::Time& time) {
  if (!time) return "-";
  std::time_t seconds = std::chrono::system_clock::to_time_t(*time);
  std::tm tm{};
  ::localtime_r(&seconds, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

json jobJson(const jex::JobInfo& job) {
  return json{{"id", job.id.str()},
              {"batch_id", job.batchId.str()},
              {"name", job.name},
              {"service", job.service},
              {"state", stateName(job.state)},
              {"priority", job.priority},
              {"provider", job.provider},
              {"preferred_provider", job.preferredProvider},
              {"consumer", job.consumer},
              {"user", job.user},
              {"ignore_results", job.ignoreResults},
              {"percent_done", job.status.percentDone},
              {"milliseconds_left", job.status.millisecondsLeft},
              {"items_done", job.status.itemsDone},
              {"total_items", job.status.totalItems},
              {"status_name", job.status.name},
              {"status_detail", job.status.detail},
              {"error", job.error.description},
              {"error_severity", job.error.severity},
              {"submitted", timeJson(job.submitTime)},
              {"started", timeJson(job.startTime)},
              {"state_changed", timeJson(job.stateTime)},
              {"completed", timeJson(job.completeTime)}};
}

json valuesJson(const jex::ValueList& values) {
  json list = json::array();
  for (const jex::Value& v : values) list.push_back({{"name", v.name()}, {"type", v.type()}, {"value", v.text()}});
  return list;
}

json templateJson(const jex::ParameterTemplate& p) {
  return json{{"name", p.value.name()}, {"type", p.value.type()},        {"kind", jex::valueKindName(p.value.kind())},
              {"required", p.required}, {"default", p.value.text()},     {"can_be_array", p.canBeArray},
              {"ui_name", p.uiName},    {"description", p.uiDescription}};
}

json serviceInfoJson(const jex::ServiceInfo& s) {
  return json{{"name", s.name},
              {"ui_name", s.uiName},
              {"description", s.uiDescription},
              {"version", s.version},
              {"manufacturer", s.manufacturer}};
}

json serviceJson(const jex::Service& service) {
  json j = serviceInfoJson(service.info);
  j["inputs"] = json::array();
  j["outputs"] = json::array();
  for (const auto& p : service.inputs) j["inputs"].push_back(templateJson(p));
  for (const auto& p : service.outputs) j["outputs"].push_back(templateJson(p));
  return j;
}

json providerJson(const jex::ProviderInfo& p) {
  return json{{"provider", p.provider},
              {"service", p.service},
              {"machine", p.machine},
              {"application", p.application},
              {"connected", p.connected}};
}

json userJson(const jex::UserInfo& u) {
  return json{{"name", u.name}, {"admin", u.admin}, {"real_name", u.realName}, {"email", u.email}, {"phone", u.phone}};
}

json recipientJson(const jex::Recipient& r) {
  const char* kind = r.kind == jex::Recipient::Kind::User       ? "user"
                     : r.kind == jex::Recipient::Kind::Provider ? "provider"
                                                                : "broker";
  return json{{"kind", kind}, {"name", r.name}, {"service", r.service}};
}

json messageJson(const jex::Message& m) {
  return json{{"id", m.id.str()},
              {"from", recipientJson(m.from)},
              {"to", recipientJson(m.to)},
              {"type", m.type},
              {"body", m.body}};
}

std::string recipientText(const jex::Recipient& r) {
  switch (r.kind) {
    case jex::Recipient::Kind::User:
      return r.name;
    case jex::Recipient::Kind::Provider:
      return r.name + "@" + r.service;
    default:
      return "broker";
  }
}

}  // namespace jexctl
