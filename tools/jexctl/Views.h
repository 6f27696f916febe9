// The broker's values as jexctl shows them: JSON objects with the field
// names its manual page documents (stable: scripts rely on them), and the
// pieces of the text output.
#pragma once

#include <jex/Client.h>

#include <nlohmann/json.hpp>
#include <string>

namespace jexctl {

using nlohmann::json;

// The state's name in upper case, as the text output and JSON show it
// ("PROCESSING").
std::string stateName(jex::JobState state);

// A time as ISO 8601 in UTC with milliseconds ("2026-01-31T12:00:00.250Z"),
// null when there is none.
json timeJson(const jex::Time& time);
// A time in the local time zone ("2026-01-31 13:00:00"), "-" when there is none.
std::string localTime(const jex::Time& time);

json jobJson(const jex::JobInfo& job);
// A value list as an array of {"name", "type", "value"} in order.
json valuesJson(const jex::ValueList& values);
json templateJson(const jex::ParameterTemplate& parameter);
json serviceInfoJson(const jex::ServiceInfo& service);
json serviceJson(const jex::Service& service);
json providerJson(const jex::ProviderInfo& provider);
json userJson(const jex::UserInfo& user);
json recipientJson(const jex::Recipient& recipient);
json messageJson(const jex::Message& message);

// "alice", "p1@render", "broker".
std::string recipientText(const jex::Recipient& recipient);

}  // namespace jexctl
