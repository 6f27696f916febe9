/*
 * Turns the command line and an optional configuration file into one Options value, an error text,
 * or a help or version flag. parseOptions first collects the command line as name and value pairs,
 * then puts the file's pairs in front of them and applies the whole sequence in order, so a later
 * setting replaces an earlier one. apply judges and stores each value, and parseOptions adds the
 * file and line to its error when the setting came from the file. Checks that span several options
 * must wait until the whole sequence is applied.
 */
#include "Options.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <vector>

#include "Names.h"

#ifndef JEXBROKER_VERSION
#error "JEXBROKER_VERSION must be defined (the project version)"
#endif

namespace jexbroker {

namespace {

// Takes a whole decimal number from lo to hi, both included. from_chars skips no blanks and
// accepts no plus sign, and r.ptr must reach the end, so " 80", "+80" and "80x" all fail, as does
// a number too large for long long. out may already be changed when the range check fails, so use
// it only after true. The callers' upper bounds also keep their casts to int in range.
bool toLong(const std::string& s, long long lo, long long hi, long long& out) {
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  auto r = std::from_chars(s.data(), end, out);
  return r.ec == std::errc() && r.ptr == end && out >= lo && out <= hi;
}

// The carriage return is in the set so that configuration files with CRLF line ends read the same.
// A text of blanks alone gives an empty string.
std::string trimmed(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return std::string();
  std::size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// The options that take one value.
const char* const kWithValue[] = {"--listen",
                                  "--port",
                                  "--port-file",
                                  "--path",
                                  "--db",
                                  "--admin-user",
                                  "--admin-password-file",
                                  "--idle-timeout",
                                  "--max-body",
                                  "--threads",
                                  "--max-connections",
                                  "--max-providers",
                                  "--pwhash",
                                  "--log",
                                  "--max-clients",
                                  "--max-clients-per-address",
                                  "--max-connections-per-user",
                                  "--request-timeout",
                                  "--min-rate",
                                  "--max-pending-bytes",
                                  "--tls-cert",
                                  "--tls-key"};

// Shared by the command line and the configuration file. A new option that takes a value needs an
// entry in kWithValue as well as a branch in apply; --config, --strict, --help and --version are
// handled apart from it.
bool takesValue(const std::string& name) {
  for (const char* k : kWithValue)
    if (name == k) return true;
  return false;
}

// Applies one option; returns an error text, empty when it was taken.
std::string apply(Options& o, const std::string& name, const std::string& value) {
  long long n = 0;
  if (name == "--listen") {
    in_addr a4{};
    in6_addr a6{};
    // inet_pton reads numeric addresses only, so a host name such as localhost is refused.
    if (inet_pton(AF_INET, value.c_str(), &a4) != 1 && inet_pton(AF_INET6, value.c_str(), &a6) != 1)
      return "--listen needs an IPv4 or IPv6 address";
    o.listen = value;
  } else if (name == "--port") {
    if (!toLong(value, 0, 65535, n)) return "--port needs a number from 0 to 65535";
    o.port = static_cast<int>(n);
  } else if (name == "--port-file") {
    if (value.empty()) return "--port-file needs a file name";
    o.portFile = value;
  } else if (name == "--path") {
    if (value.empty() || value[0] != '/') return "--path must start with /";
    o.path = value;
  } else if (name == "--db") {
    if (value.empty()) return "--db needs a file name";
    o.db = value;
  } else if (name == "--admin-user") {
    if (checkName(value) != NameCheck::Ok) return "--admin-user is not a valid user name";
    o.adminUser = value;
  } else if (name == "--admin-password-file") {
    if (value.empty()) return "--admin-password-file needs a file name";
    o.adminPasswordFile = value;
  } else if (name == "--idle-timeout") {
    if (!toLong(value, 1, 100000000, n)) return "--idle-timeout needs a positive number";
    o.idleTimeoutSec = static_cast<int>(n);
  } else if (name == "--max-body") {
    if (!toLong(value, 1, 1LL << 40, n)) return "--max-body needs a positive number";
    o.maxBody = static_cast<std::size_t>(n);
  } else if (name == "--threads") {
    if (!toLong(value, 1, 1024, n)) return "--threads needs a number from 1 to 1024";
    o.threads = static_cast<int>(n);
  } else if (name == "--max-connections") {
    if (!toLong(value, 1, 100000000, n)) return "--max-connections needs a positive number";
    o.maxConnections = static_cast<int>(n);
  } else if (name == "--max-providers") {
    if (!toLong(value, 1, 100000000, n)) return "--max-providers needs a positive number";
    o.maxProviders = static_cast<int>(n);
  } else if (name == "--pwhash") {
    if (value == "interactive")
      o.pwhash = PwHashLimits::Interactive;
    else if (value == "min")
      o.pwhash = PwHashLimits::Min;
    else
      return "--pwhash takes interactive or min";
  } else if (name == "--log") {
    if (value.empty()) return "--log needs a file name";
    o.logFile = value;
  } else if (name == "--max-clients") {
    if (!toLong(value, 1, 1000000, n)) return "--max-clients needs a number from 1 to 1000000";
    o.maxClients = static_cast<int>(n);
  } else if (name == "--max-clients-per-address") {
    // The lower bound of 1 keeps 0 out: in Options that value means no cap was given, and
    // clientsPerAddress then derives one.
    if (!toLong(value, 1, 1000000, n)) return "--max-clients-per-address needs a number from 1 to 1000000";
    o.maxClientsPerAddress = static_cast<int>(n);
  } else if (name == "--max-connections-per-user") {
    if (!toLong(value, 1, 100000000, n)) return "--max-connections-per-user needs a positive number";
    o.maxConnectionsPerUser = static_cast<int>(n);
  } else if (name == "--request-timeout") {
    if (!toLong(value, 1, 3600, n)) return "--request-timeout needs a number from 1 to 3600";
    o.requestTimeoutSec = static_cast<int>(n);
  } else if (name == "--min-rate") {
    if (!toLong(value, 1, 1LL << 40, n)) return "--min-rate needs a positive number";
    o.minRate = static_cast<std::size_t>(n);
  } else if (name == "--max-pending-bytes") {
    if (!toLong(value, 1, 1LL << 50, n)) return "--max-pending-bytes needs a positive number";
    o.maxPendingBytes = static_cast<std::size_t>(n);
  } else if (name == "--tls-cert") {
    if (value.empty()) return "--tls-cert needs a file name";
    o.tlsCert = value;
  } else if (name == "--tls-key") {
    if (value.empty()) return "--tls-key needs a file name";
    o.tlsKey = value;
  } else if (name == "--strict") {
    // The command line can only turn strict on, through the "yes" that parseOptions fills in; the
    // other words come from the configuration file. A file's strict = no therefore cannot undo
    // --strict.
    if (value == "yes" || value == "true" || value == "1")
      o.strict = true;
    else if (value == "no" || value == "false" || value == "0")
      o.strict = false;
    else
      return "strict takes yes or no";
  } else {
    // Both readers refuse unknown names beforehand, so this is reached only for a name listed in
    // kWithValue that has no branch above.
    return "unknown option " + name;
  }
  return std::string();
}

// A configuration file's option: name, value and where it stands (file:line).
struct Setting {
  // where is empty for a command-line setting, and parseOptions tells the two sources apart by
  // that.
  std::string name, value, where;
};

// The configuration file's options, in order.
std::string readConfig(const std::string& file, std::vector<Setting>& out) {
  // Cleared so that an older error is not reported; EIO stands in when the stream fails without
  // setting errno.
  errno = 0;
  std::ifstream in(file);
  if (!in) return "cannot read the configuration file " + file + ": " + std::strerror(errno ? errno : EIO);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // The comment is cut before the line is split, so a value cannot contain #. The line "port =
    // 9000 # test" becomes "port = 9000".
    std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    line = trimmed(line);
    if (line.empty()) continue;
    std::size_t eq = line.find('=');
    std::string where = file + ":" + std::to_string(number);
    if (eq == std::string::npos) return where + ": expected name = value";
    // The dashes are added so that both sources use the same names. A file line that writes them
    // itself becomes ----port and is refused as unknown.
    std::string name = "--" + trimmed(line.substr(0, eq));
    if (name == "--config") return where + ": config cannot be set in a configuration file";
    if (!takesValue(name) && name != "--strict") return where + ": unknown option " + name.substr(2);
    out.push_back({name, trimmed(line.substr(eq + 1)), where});
  }
  // getline stops both at the end of the file and on a read error; bad() singles out the error, so
  // a half-read file is not taken as complete.
  if (in.bad()) return "cannot read the configuration file " + file + ": " + std::strerror(errno ? errno : EIO);
  return std::string();
}

}  // namespace

int clientsPerAddress(const Options& o) {
  if (o.maxClientsPerAddress > 0) return o.maxClientsPerAddress;
  // Integer division: 1024 clients give 256 per address, while 3 give 0, which is raised to 1.
  return std::max(1, o.maxClients / 4);
}

const char* versionText() { return "jexbroker " JEXBROKER_VERSION "\n"; }

// The defaults in parentheses are written out by hand and repeat the initial values in Options, so
// change both together.
const char* usageText() {
  return "usage: jexbroker [options]\n"
         "  --config FILE               read options from FILE (command-line options win)\n"
         "  --listen ADDR               IPv4 or IPv6 address to bind (127.0.0.1)\n"
         "  --port N                    TCP port, 0 takes a free one (8080)\n"
         "  --port-file FILE            write the bound port there\n"
         "  --path P                    the one request path\n"
         "  --db PATH                   SQLite file, :memory: for tests (jexbroker.db)\n"
         "  --admin-user NAME           administrator created at first start (admin)\n"
         "  --admin-password-file FILE  its first line is the initial password\n"
         "  --idle-timeout S            seconds until an idle connection expires (600)\n"
         "  --max-body BYTES            larger request bodies get HTTP 413 (16777216)\n"
         "  --threads N                 worker threads running operations (8)\n"
         "  --max-connections N         live broker connections at most (1024)\n"
         "  --max-connections-per-user N\n"
         "                              live broker connections of one account (64; administrators: no cap)\n"
         "  --max-providers N           providers per service at most (64)\n"
         "  --max-clients N             open HTTP connections at most (1024)\n"
         "  --max-clients-per-address N\n"
         "                              open HTTP connections of one address (a quarter of --max-clients)\n"
         "  --request-timeout S         a request head must arrive within S seconds (5)\n"
         "  --min-rate BYTES            bodies and replies move at least this fast, per second over\n"
         "                              the last 4 s (4096)\n"
         "  --max-pending-bytes BYTES   request bodies and replies in flight, in all; an address\n"
         "                              holds a quarter at most (268435456)\n"
         "  --tls-cert FILE             serve HTTPS with this PEM certificate chain...\n"
         "  --tls-key FILE              ...and this PEM private key\n"
         "  --pwhash interactive|min    password hashing limits (interactive)\n"
         "  --strict                    strict reading of request records\n"
         "  --log FILE                  log destination (standard error)\n"
         "  --version                   print the version and exit\n"
         "The initial administrator password may also come from the environment\n"
         "variable JEXBROKER_ADMIN_PASSWORD; without one a password is generated\n"
         "and printed once on standard output.\n";
}

// Ends in just one outcome: options, an error, helpShown or versionShown. options stays empty
// until the last check has passed, so a caller never gets a partly filled value.
OptionsResult parseOptions(int argc, char** argv) {
  OptionsResult res;
  Options o;
  auto fail = [&](const std::string& msg) {
    res.error = msg;
    return res;
  };
  auto failInFile = [&](const std::string& msg) {
    res.inConfigFile = true;
    return fail(msg);
  };
  // The command line as settings without a place; the configuration file's go first.
  std::vector<Setting> given;
  std::string config;
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    std::string value;
    bool hasInlineValue = false;
    if (name.rfind("--", 0) == 0) {
      // Splits --path=/a=b at the first = into --path and /a=b. The value must be taken before
      // name is shortened.
      auto eq = name.find('=');
      if (eq != std::string::npos) {
        value = name.substr(eq + 1);
        name = name.substr(0, eq);
        hasInlineValue = true;
      }
    }
    // Returns at once, so later arguments are not looked at and the configuration file is not
    // opened. An error in an earlier argument is still reported first.
    if (name == "--help" || name == "-h") {
      res.helpShown = true;
      return res;
    }
    if (name == "--version") {
      res.versionShown = true;
      return res;
    }
    if (name == "--strict") {
      if (hasInlineValue) return fail("--strict takes no value");
      given.push_back({name, "yes", ""});
      continue;
    }
    if (name != "--config" && !takesValue(name)) return fail("unknown option " + name);
    if (!hasInlineValue) {
      if (i + 1 >= argc) return fail("option " + name + " needs a value");
      value = argv[++i];
    }
    if (name == "--config") {
      if (value.empty()) return fail("--config needs a file name");
      // Only remembered here, as the file's settings must precede the others wherever --config
      // stands. When it is given more than once, the last file is the one read.
      config = value;
      continue;
    }
    given.push_back({name, value, ""});
  }
  std::vector<Setting> all;
  if (!config.empty()) {
    std::string err = readConfig(config, all);
    if (!err.empty()) return failInFile(err);
  }
  // With port = 9000 in the file and --port 8081 given, apply runs for both and leaves 8081. A
  // wrong value in the file is still an error when the command line overrides it.
  all.insert(all.end(), given.begin(), given.end());
  for (const Setting& s : all) {
    std::string err = apply(o, s.name, s.value);
    if (err.empty()) continue;
    if (s.where.empty()) return fail(err);
    // In the file the option is named without its dashes.
    if (err.rfind("--", 0) == 0) err.erase(0, 2);
    return failInFile(s.where + ": " + err);
  }
  // Checked after both sources are applied, so the certificate may be named in the file and the
  // key on the command line.
  if (o.tlsCert.empty() != o.tlsKey.empty()) return fail("--tls-cert and --tls-key go together");
  res.options = o;
  return res;
}

}  // namespace jexbroker
