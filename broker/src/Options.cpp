#include "Options.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstring>

#include "Names.h"

namespace jexbroker {

namespace {

bool toLong(const std::string& s, long long lo, long long hi, long long& out) {
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  auto r = std::from_chars(s.data(), end, out);
  return r.ec == std::errc() && r.ptr == end && out >= lo && out <= hi;
}

}  // namespace

const char* usageText() {
  return "usage: jexbroker [options]\n"
         "  --listen ADDR               IPv4 address to bind (127.0.0.1)\n"
         "  --port N                    TCP port, 0 takes a free one (8080)\n"
         "  --port-file FILE            write the bound port there\n"
         "  --path P                    the one request path\n"
         "  --db PATH                   SQLite file, :memory: for tests (jexbroker.db)\n"
         "  --admin-user NAME           administrator created at first start (admin)\n"
         "  --admin-password-file FILE  its first line is the initial password\n"
         "  --idle-timeout S            seconds until an idle connection expires (600)\n"
         "  --max-body BYTES            larger request bodies get HTTP 413 (16777216)\n"
         "  --threads N                 HTTP worker threads (8)\n"
         "  --max-connections N         live connections at most (1024)\n"
         "  --max-providers N           providers per service at most (64)\n"
         "  --pwhash interactive|min    password hashing limits (interactive)\n"
         "  --strict                    strict reading of request records\n"
         "  --log FILE                  log destination (standard error)\n"
         "The initial administrator password may also come from the environment\n"
         "variable JEXBROKER_ADMIN_PASSWORD; without one a password is generated\n"
         "and printed once on standard output.\n";
}

OptionsResult parseOptions(int argc, char** argv) {
  OptionsResult res;
  Options o;
  auto fail = [&](const std::string& msg) {
    res.error = msg;
    return res;
  };
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    std::string value;
    bool hasInlineValue = false;
    if (name.rfind("--", 0) == 0) {
      auto eq = name.find('=');
      if (eq != std::string::npos) {
        value = name.substr(eq + 1);
        name = name.substr(0, eq);
        hasInlineValue = true;
      }
    }
    if (name == "--help" || name == "-h") {
      res.helpShown = true;
      return res;
    }
    if (name == "--strict") {
      if (hasInlineValue) return fail("--strict takes no value");
      o.strict = true;
      continue;
    }
    // Every other option takes one value.
    static const char* const kWithValue[] = {
        "--listen", "--port", "--port-file", "--path", "--db", "--admin-user",
        "--admin-password-file", "--idle-timeout", "--max-body", "--threads",
        "--max-connections", "--max-providers", "--pwhash", "--log"};
    bool known = false;
    for (const char* k : kWithValue) known = known || name == k;
    if (!known) return fail("unknown option " + name);
    if (!hasInlineValue) {
      if (i + 1 >= argc) return fail("option " + name + " needs a value");
      value = argv[++i];
    }
    long long n = 0;
    if (name == "--listen") {
      in_addr a{};
      if (inet_pton(AF_INET, value.c_str(), &a) != 1)
        return fail("--listen needs an IPv4 address");
      o.listen = value;
    } else if (name == "--port") {
      if (!toLong(value, 0, 65535, n)) return fail("--port needs a number from 0 to 65535");
      o.port = static_cast<int>(n);
    } else if (name == "--port-file") {
      if (value.empty()) return fail("--port-file needs a file name");
      o.portFile = value;
    } else if (name == "--path") {
      if (value.empty() || value[0] != '/') return fail("--path must start with /");
      o.path = value;
    } else if (name == "--db") {
      if (value.empty()) return fail("--db needs a file name");
      o.db = value;
    } else if (name == "--admin-user") {
      if (checkName(value) != NameCheck::Ok) return fail("--admin-user is not a valid user name");
      o.adminUser = value;
    } else if (name == "--admin-password-file") {
      if (value.empty()) return fail("--admin-password-file needs a file name");
      o.adminPasswordFile = value;
    } else if (name == "--idle-timeout") {
      if (!toLong(value, 1, 100000000, n)) return fail("--idle-timeout needs a positive number");
      o.idleTimeoutSec = static_cast<int>(n);
    } else if (name == "--max-body") {
      if (!toLong(value, 1, 1LL << 40, n)) return fail("--max-body needs a positive number");
      o.maxBody = static_cast<std::size_t>(n);
    } else if (name == "--threads") {
      if (!toLong(value, 1, 1024, n)) return fail("--threads needs a number from 1 to 1024");
      o.threads = static_cast<int>(n);
    } else if (name == "--max-connections") {
      if (!toLong(value, 1, 100000000, n)) return fail("--max-connections needs a positive number");
      o.maxConnections = static_cast<int>(n);
    } else if (name == "--max-providers") {
      if (!toLong(value, 1, 100000000, n)) return fail("--max-providers needs a positive number");
      o.maxProviders = static_cast<int>(n);
    } else if (name == "--pwhash") {
      if (value == "interactive") o.pwhash = PwHashLimits::Interactive;
      else if (value == "min") o.pwhash = PwHashLimits::Min;
      else return fail("--pwhash takes interactive or min");
    } else if (name == "--log") {
      if (value.empty()) return fail("--log needs a file name");
      o.logFile = value;
    }
  }
  res.options = o;
  return res;
}

}  // namespace jexbroker
