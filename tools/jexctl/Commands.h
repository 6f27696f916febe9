// The commands of jexctl, each run on jex::Client.
#pragma once

#include <string>

#include "Args.h"

namespace jexctl {

// Exit statuses.
constexpr int kExitOk = 0;
constexpr int kExitRefused = 1;      // the broker refused (or a job failed)
constexpr int kExitUsage = 2;        // wrong command line
constexpr int kExitUnreachable = 3;  // the broker could not be reached

// Runs the command the arguments name; returns the exit status. Errors are
// one line on standard error (and the error document with --json).
int runCommand(Args& args);

// {"error": {"code": "USAGE", ...}} on standard output.
void printUsageErrorJson(const std::string& message);

}  // namespace jexctl
