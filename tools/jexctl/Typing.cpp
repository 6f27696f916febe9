#include "Typing.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "Progress.h"

namespace jexctl {

namespace {

bool parseInteger(const std::string& text, long long low, long long high, long long& out) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < low || v > high) return false;
  out = v;
  return true;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

jex::ValueKind kindOfType(const std::string& type) {
  if (type == "INT") return jex::ValueKind::Int;
  if (type == "LONG_INT") return jex::ValueKind::Long;
  if (type == "DOUBLE") return jex::ValueKind::Double;
  if (type == "BOOLEAN" || type == "BYTE") return jex::ValueKind::Byte;
  if (type == "CHAR") return jex::ValueKind::Char;
  return jex::ValueKind::String;
}

jex::Value typedValue(const jex::ParameterTemplate& p, const std::string& text) {
  const std::string& name = p.value.name();
  const std::string& type = p.value.type();
  auto refuse = [&](const std::string& expected) -> TypeError {
    // A command's whole output may stand here: the message shows its start.
    std::string shown = text.substr(0, text.find('\n'));
    if (shown.size() > 60 || shown.size() < text.size()) {
      shown = shown.substr(0, 60);
      while (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xC0) == 0x80) shown.pop_back();
      if (!shown.empty() && static_cast<unsigned char>(shown.back()) >= 0xC0) shown.pop_back();
      shown += "...";
    }
    return TypeError("parameter \"" + name + "\" (" + type + ") takes " + expected + ", not \"" + shown + "\"");
  };
  std::string value = text;
  long long n = 0;
  switch (p.value.kind()) {
    case jex::ValueKind::Int:
      if (!parseInteger(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), n))
        throw refuse("a 32-bit integer");
      value = std::to_string(n);
      break;
    case jex::ValueKind::Long:
      if (!parseInteger(text, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max(), n))
        throw refuse("a 64-bit integer");
      value = std::to_string(n);
      break;
    case jex::ValueKind::Double: {
      char* end = nullptr;
      errno = 0;
      double d = text.empty() ? 0 : std::strtod(text.c_str(), &end);
      if (text.empty() || errno != 0 || *end != '\0' || !std::isfinite(d) ||
          std::isspace(static_cast<unsigned char>(text[0])))
        throw refuse("a number");
      break;
    }
    case jex::ValueKind::Byte:
      if (type == "BOOLEAN") {
        const std::string t = lower(text);
        if (t == "1" || t == "true" || t == "yes")
          value = "1";
        else if (t == "0" || t == "false" || t == "no")
          value = "0";
        else
          throw refuse("true or false");
      } else {
        if (!parseInteger(text, -128, 127, n)) throw refuse("an integer from -128 to 127");
        value = std::to_string(n);
      }
      break;
    case jex::ValueKind::Char:
      if (displayWidth(text) != 1) throw refuse("one character");
      break;
    case jex::ValueKind::String:
      break;
  }
  return jex::Value(name, type, p.value.kind(), value);
}

jex::Inputs inputsFromAssignments(const std::string& service, const std::vector<jex::ParameterTemplate>& templ,
                                  const std::vector<std::string>& assignments) {
  jex::Inputs inputs;
  std::vector<bool> given(templ.size(), false);
  for (const std::string& a : assignments) {
    size_t eq = a.find('=');
    if (eq == std::string::npos || eq == 0) throw TypeError("expected NAME=VALUE, not \"" + a + "\"");
    const std::string name = a.substr(0, eq);
    size_t i = 0;
    while (i < templ.size() && templ[i].value.name() != name) ++i;
    if (i == templ.size()) {
      std::string known;
      for (const auto& t : templ) known += (known.empty() ? "" : ", ") + t.value.name();
      throw TypeError("unknown parameter \"" + name + "\" of service " + service +
                      (known.empty() ? " (it takes none)" : " (it takes " + known + ")"));
    }
    if (given[i] && !templ[i].canBeArray) throw TypeError("parameter \"" + name + "\" given twice");
    given[i] = true;
    inputs.add(typedValue(templ[i], a.substr(eq + 1)));
  }
  for (size_t i = 0; i < templ.size(); ++i) {
    if (given[i] || !templ[i].required) continue;
    if (templ[i].value.text().empty())
      throw TypeError("parameter \"" + templ[i].value.name() + "\" is required by service " + service);
    inputs.add(typedValue(templ[i], templ[i].value.text()));
  }
  return inputs;
}

jex::Outputs outputsFromCommand(const std::vector<jex::ParameterTemplate>& templ, const std::string& output) {
  jex::Outputs outputs;
  nlohmann::json doc = nlohmann::json::parse(output, nullptr, false);
  if (doc.is_object()) {
    for (const auto& [name, v] : doc.items()) {
      (void)v;
      bool known = false;
      for (const auto& t : templ) known = known || t.value.name() == name;
      if (!known) throw TypeError("the command gave \"" + name + "\", which is no output of the service");
    }
    // In the template's order.
    for (const auto& p : templ) {
      auto it = doc.find(p.value.name());
      if (it == doc.end()) continue;
      std::string text;
      if (it->is_string())
        text = it->get<std::string>();
      else if (it->is_boolean())
        text = it->get<bool>() ? "1" : "0";
      else if (it->is_number())
        text = it->dump();
      else
        throw TypeError("output \"" + p.value.name() + "\" must be a string, a number or a boolean");
      outputs.add(typedValue(p, text));
    }
    return outputs;
  }
  if (templ.empty()) {
    if (output.find_first_not_of(" \t\r\n") == std::string::npos) return outputs;
    throw TypeError("the command gave output, but the service has no outputs");
  }
  std::string text = output;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty() && text.back() == '\r') text.pop_back();
  outputs.add(typedValue(templ.front(), text));
  return outputs;
}

std::vector<jex::ParameterTemplate> templatesFromJson(const nlohmann::json& list, const std::string& what) {
  std::vector<jex::ParameterTemplate> out;
  if (list.is_null()) return out;
  if (!list.is_array()) throw TypeError(what + ": expected an array of parameters");
  for (const auto& entry : list) {
    if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string())
      throw TypeError(what + ": each parameter needs a \"name\"");
    auto text = [&](const char* key, const std::string& fallback) {
      if (!entry.contains(key)) return fallback;
      if (!entry[key].is_string()) throw TypeError(what + ": \"" + key + "\" must be a string");
      return entry[key].get<std::string>();
    };
    jex::ParameterTemplate p;
    const std::string type = text("type", "STRING");
    p.value = jex::Value(entry["name"].get<std::string>(), type, kindOfType(type), text("default", ""));
    p.uiName = text("ui_name", "");
    p.uiDescription = text("description", "");
    p.required = entry.value("required", false);
    p.canBeArray = entry.value("can_be_array", false);
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace jexctl
