// Values typed by a service's templates: what `submit NAME=VALUE` sends and
// what `serve` hands back from a command's output. A name the template does
// not have, or a text that is not of the parameter's type, is refused with
// a message naming the parameter, before anything reaches the broker.
#pragma once

#include <jex/Client.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace jexctl {

// A value that does not fit its template (the message names the parameter).
struct TypeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The text in the broker's form for the template's type: integers in range,
// numbers finite, booleans (BOOLEAN: 1/0, true/false, yes/no) as 1 or 0, a
// CHAR exactly one character.
jex::Value typedValue(const jex::ParameterTemplate& parameter, const std::string& text);

// The inputs of `submit` from NAME=VALUE arguments: each name must be in the
// template; required inputs not given take their default, or are refused
// when they have none.
jex::Inputs inputsFromAssignments(const std::string& service, const std::vector<jex::ParameterTemplate>& templ,
                                  const std::vector<std::string>& assignments);

// A command's standard output as a job's outputs: a JSON object of outputs
// by name (strings, numbers or booleans), or else the whole text (without
// its last line end) as the first output of the template.
jex::Outputs outputsFromCommand(const std::vector<jex::ParameterTemplate>& templ, const std::string& output);

// The kind of a known parameter type ("INT" -> Int, "BOOLEAN" -> Byte, any
// other -> String).
jex::ValueKind kindOfType(const std::string& type);

// Templates from the JSON of a templates file ({"inputs": [...], "outputs":
// [...]}, each entry {"name", "type", "required", "default", "ui_name",
// "description"}); throws TypeError naming what is wrong.
std::vector<jex::ParameterTemplate> templatesFromJson(const nlohmann::json& list, const std::string& what);

}  // namespace jexctl
