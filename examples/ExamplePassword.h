// Where the example programs take a password from: the first line of the
// file named with --password-file, else the environment variable
// JEX_PASSWORD. Never from an argument: any local user can read a process's
// arguments (/proc/PID/cmdline, ps).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace example {

// The password into password; false (with the reason on standard error)
// when none is given or the file cannot be read. file: empty for none.
inline bool readPassword(const char* program, const std::string& file, std::string& password) {
  if (!file.empty()) {
    std::ifstream in(file);
    if (!in || !std::getline(in, password)) {
      std::fprintf(stderr, "%s: cannot read a password from %s\n", program, file.c_str());
      return false;
    }
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return true;
  }
  if (const char* env = std::getenv("JEX_PASSWORD")) {
    password = env;
    return true;
  }
  std::fprintf(stderr, "%s: give the password in JEX_PASSWORD or with --password-file FILE\n", program);
  return false;
}

}  // namespace example
