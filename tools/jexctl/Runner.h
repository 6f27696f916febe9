// Runs the command that `jexctl serve` serves a job with.
//
// The command gets the job's inputs as one JSON object on its standard input
// and each input also as an environment variable JEX_IN_<NAME> (the name in
// upper case, every character other than a letter, digit or underscore
// made an underscore). It runs in a process group of its own, so a Ctrl-C
// on the terminal reaches jexctl only, which lets the job finish.
//
// Its standard error is read line by line: `progress N [detail]` reports
// the job's progress (N a percentage, 0 to 100); any other line is passed
// on to jexctl's standard error and remembered, since the last one is the
// job's error text when the command fails.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace jexctl {

struct RunRequest {
  std::vector<std::string> argv;                                 // the program (looked up in PATH) and its arguments
  std::string input;                                             // written to its standard input
  std::vector<std::pair<std::string, std::string>> environment;  // added to jexctl's
};

struct RunOutcome {
  int status = 0;             // the exit code, or 128 + the signal that ended it
  std::string output;         // its standard output
  std::string lastErrorLine;  // its last standard error line that was not a progress report
};

using ProgressReport = std::function<void(double percent, const std::string& detail)>;

// Runs the command to its end. Throws std::runtime_error when it cannot be
// started at all (no such program gives status 127, as in a shell).
RunOutcome runCommand(const RunRequest& request, const ProgressReport& onProgress,
                      const std::string& stderrPrefix = "");

// A `progress N [detail]` line, else none.
std::optional<std::pair<double, std::string>> parseProgressLine(const std::string& line);

// JEX_IN_<NAME> for an input's name.
std::string inputVariable(const std::string& name);

}  // namespace jexctl
