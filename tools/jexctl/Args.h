// What the command line of jexctl gave: the global options and each
// command's own. Filled by CLI11 in main.cpp, read by the commands.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Settings.h"

namespace jexctl {

struct Args {
  // Global options (before or after the command's name).
  CommandLineSettings where;
  std::string settingsFile;            // empty: the default one
  std::string application = "jexctl";  // the application a login claims
  bool json = false;
  bool trace = false;

  // The command: "ping", "user add", ...
  std::string command;

  // Arguments of the commands (each command reads those it has).
  std::string service, provider, name, user, recipient, text, messageId, type;
  std::vector<std::string> assignments;  // submit NAME=VALUE
  std::vector<std::string> ids;          // job and message ids
  std::vector<std::string> commandLine;  // serve -- COMMAND ARGS...
  std::optional<int> priority;
  bool wait = false;
  std::optional<std::string> stateFilter, serviceFilter;
  int limit = 0;
  double timeoutSeconds = 0;  // wait: 0 = none
  int jobs = 0;               // serve: 0 = no limit
  int workers = 1;
  int pollMs = 500;
  bool admin = false;           // user add
  std::string newPasswordFile;  // user add
  std::string templatesFile;    // service add
};

}  // namespace jexctl
