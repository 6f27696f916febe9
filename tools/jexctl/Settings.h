// Where jexctl connects and as whom.
//
// Each setting comes from the first place that has it: the command line,
// then the environment (JEX_URL, JEX_USER, JEX_CA_FILE), then the settings
// file (~/.config/jex/jexctl.conf, or $XDG_CONFIG_HOME/jex/jexctl.conf):
// `name = value` lines with the names url, user, ca-file, insecure and
// password-file; `#` starts a comment, blank lines are skipped, and an
// unknown name or a line without `=` is an error naming the file and line.
//
// The password is never a setting of the command line: it comes from
// JEX_PASSWORD (removed from the environment once read, so commands that
// jexctl starts do not see it), from the file given by --password-file
// (its first line), or from a prompt without echo when standard input is a
// terminal.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace jexctl {

// A setting or a password that cannot be had: a wrong command line (exit 2).
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Settings {
  std::string url;
  std::string user;
  std::string caFile;
  bool insecure = false;
  std::string passwordFile;
};

// What the command line gave; unset members fall through to the environment
// and the file.
struct CommandLineSettings {
  std::optional<std::string> url, user, caFile, passwordFile;
  bool insecure = false;
};

// The settings file's values by name; throws UsageError for a malformed
// file. A missing file is no error (empty map).
std::map<std::string, std::string> readSettingsFile(const std::string& path);

// The default settings file's path ("" when neither XDG_CONFIG_HOME nor HOME is set).
std::string defaultSettingsFile();

// Resolves each setting in the order described above; `getenv` is the
// environment lookup (tests pass their own).
Settings resolveSettings(const CommandLineSettings& cli, const std::map<std::string, std::string>& file,
                         std::optional<std::string> (*getenv)(const char*));

// The environment of this process.
std::optional<std::string> processEnv(const char* name);

// The password, from the sources above in that order; throws UsageError when
// none gives one. `prompt` is shown on the terminal.
std::string readPassword(const Settings& settings, const std::string& prompt);

// "yes"/"no"-style flags of the settings file and the environment.
bool parseFlag(const std::string& value, const std::string& what);

}  // namespace jexctl
