#include "Settings.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace jexctl {

namespace {

std::string trim(const std::string& s) {
  const char* ws = " \t\r\n";
  size_t b = s.find_first_not_of(ws);
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

const char* const kFileNames[] = {"url", "user", "ca-file", "insecure", "password-file"};

// Reads one line from fd up to a newline (not kept), at most 4096 bytes.
std::string readLineFrom(int fd) {
  std::string line;
  char c;
  while (line.size() < 4096) {
    ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
    line += c;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

bool parseFlag(const std::string& value, const std::string& what) {
  if (value == "yes" || value == "true" || value == "1" || value == "on") return true;
  if (value == "no" || value == "false" || value == "0" || value == "off" || value.empty()) return false;
  throw UsageError(what + ": expected yes or no, not \"" + value + "\"");
}

std::map<std::string, std::string> readSettingsFile(const std::string& path) {
  std::map<std::string, std::string> values;
  if (path.empty()) return values;
  std::ifstream in(path);
  if (!in) return values;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    line = trim(line);
    if (line.empty()) continue;
    const std::string where = path + ":" + std::to_string(number);
    size_t eq = line.find('=');
    if (eq == std::string::npos) throw UsageError(where + ": expected name = value");
    std::string name = trim(line.substr(0, eq));
    bool known = false;
    for (const char* k : kFileNames) known = known || name == k;
    if (name == "password") throw UsageError(where + ": a password cannot be set here (use password-file)");
    if (!known) throw UsageError(where + ": unknown setting \"" + name + "\"");
    values[name] = trim(line.substr(eq + 1));
  }
  return values;
}

std::string defaultSettingsFile() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return std::string(xdg) + "/jex/jexctl.conf";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config/jex/jexctl.conf";
  return "";
}

std::optional<std::string> processEnv(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;
  return std::string(v);
}

Settings resolveSettings(const CommandLineSettings& cli, const std::map<std::string, std::string>& file,
                         std::optional<std::string> (*getenv)(const char*)) {
  auto pick = [&](const std::optional<std::string>& given, const char* env, const char* key) {
    if (given) return *given;
    if (env)
      if (auto v = getenv(env)) return *v;
    auto it = file.find(key);
    return it == file.end() ? std::string() : it->second;
  };
  Settings s;
  s.url = pick(cli.url, "JEX_URL", "url");
  s.user = pick(cli.user, "JEX_USER", "user");
  s.caFile = pick(cli.caFile, "JEX_CA_FILE", "ca-file");
  s.passwordFile = pick(cli.passwordFile, nullptr, "password-file");
  s.insecure = cli.insecure;
  if (!s.insecure) {
    if (auto v = getenv("JEX_INSECURE")) s.insecure = parseFlag(*v, "JEX_INSECURE");
  }
  if (!s.insecure) {
    auto it = file.find("insecure");
    if (it != file.end()) s.insecure = parseFlag(it->second, "insecure");
  }
  return s;
}

std::string readPassword(const Settings& settings, const std::string& prompt) {
  if (const char* env = std::getenv("JEX_PASSWORD")) {
    std::string password = env;
    // Commands started later (serve) must not inherit it.
    ::unsetenv("JEX_PASSWORD");
    if (!password.empty()) return password;
  }
  if (!settings.passwordFile.empty()) {
    int fd = ::open(settings.passwordFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
      throw UsageError("cannot read the password file " + settings.passwordFile + ": " + std::strerror(errno));
    std::string password = readLineFrom(fd);
    ::close(fd);
    if (password.empty()) throw UsageError("the password file " + settings.passwordFile + " is empty");
    return password;
  }
  if (::isatty(STDIN_FILENO)) {
    int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (fd < 0) fd = STDIN_FILENO;
    std::string text = prompt;
    (void)!::write(fd, text.data(), text.size());
    termios old{};
    bool restore = ::tcgetattr(fd, &old) == 0;
    if (restore) {
      termios quiet = old;
      quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      quiet.c_lflag |= ECHONL;
      ::tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    std::string password = readLineFrom(fd);
    if (restore) ::tcsetattr(fd, TCSAFLUSH, &old);
    if (fd != STDIN_FILENO) ::close(fd);
    if (!password.empty()) return password;
  }
  throw UsageError("no password: set JEX_PASSWORD, give --password-file FILE, or run on a terminal");
}

}  // namespace jexctl
