// jexbroker: start-up, the first administrator, the signal thread, the
// connection sweeper and the orderly shutdown.
#include <sodium.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "Call.h"
#include "Clock.h"
#include "Log.h"
#include "Options.h"
#include "Passwords.h"
#include "Schema.h"
#include "Server.h"

using namespace jexbroker;

namespace {

const char kPasswordEnv[] = "JEXBROKER_ADMIN_PASSWORD";

// Reads the environment password once and removes it, wiping the text in
// place first so that it no longer shows in the process's environment.
std::optional<Secret> takeEnvironmentPassword() {
  std::optional<Secret> out;
  if (char* p = std::getenv(kPasswordEnv)) {
    out.emplace(std::string(p));
    sodium_memzero(p, std::strlen(p));
  }
  unsetenv(kPasswordEnv);
  return out;
}

// A failure at start-up: said once, on standard error, and in the log too
// when the log is a file.
void startFailure(const Options& o, const std::string& message) {
  std::fprintf(stderr, "jexbroker: %s\n", message.c_str());
  if (!o.logFile.empty()) logLine(message);
}

std::string reason() { return std::strerror(errno ? errno : EIO); }

// The first line of the password file.
bool readPasswordFile(const std::string& file, Secret& out) {
  errno = 0;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  out = Secret(std::move(line));
  return true;
}

// The files the broker writes are its own: no group or other access,
// whatever the umask it was started with. Files an earlier version made
// with wider modes are narrowed; the folder of the database is made (0700)
// when it does not exist yet. Returns what failed, empty when nothing did.
std::string protectFiles(const Options& o) {
  umask(077);
  auto narrow = [](const std::string& f) {
    struct stat st {};
    if (stat(f.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0) {
      if (chmod(f.c_str(), st.st_mode & 0700) == 0) logLine("narrowed the mode of " + f + " to owner only");
    }
  };
  if (o.db != ":memory:") {
    std::size_t slash = o.db.rfind('/');
    if (slash != std::string::npos && slash > 0) {
      std::string dir = o.db.substr(0, slash);
      struct stat st {};
      if (stat(dir.c_str(), &st) != 0) {
        if (mkdir(dir.c_str(), 0700) != 0)
          return "cannot make the folder " + dir + " of the database " + o.db + ": " + reason();
        logLine("created the folder " + dir);
      }
    }
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) narrow(o.db + suffix);
  }
  if (!o.logFile.empty()) narrow(o.logFile);
  return std::string();
}

// Every open connection is a descriptor: allow as many as the hard limit.
void raiseDescriptorLimit() {
  rlimit rl{};
  if (getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur < rl.rlim_max) {
    rl.rlim_cur = rl.rlim_max;
    setrlimit(RLIMIT_NOFILE, &rl);
  }
}

bool writePortFile(const std::string& file, int port) {
  std::string tmp = file + ".tmp";
  errno = 0;
  {
    std::ofstream out(tmp, std::ios::trunc);
    if (!out) return false;
    out << port << '\n';
    if (!out.flush()) return false;
  }
  return std::rename(tmp.c_str(), file.c_str()) == 0;
}

// Creates the administrator at the first start; returns the exit code on failure.
int ensureAdministrator(BrokerEnv& env, std::optional<Secret> envPassword) {
  const Options& o = env.opts;
  bool given = !o.adminPasswordFile.empty() || envPassword.has_value();
  if (env.db.exists("SELECT 1 FROM users")) {
    if (given) logLine("users exist: the administrator password settings are ignored");
    return 0;
  }
  Secret password;
  bool generated = false;
  if (!o.adminPasswordFile.empty()) {
    if (!readPasswordFile(o.adminPasswordFile, password)) {
      startFailure(o, "cannot read the administrator password file " + o.adminPasswordFile + ": " + reason());
      return 2;
    }
  } else if (envPassword) {
    password = std::move(*envPassword);
  } else {
    password = generatePassword();
    generated = true;
  }
  if (!passwordAcceptable(password.str(), false)) {
    startFailure(o, "the administrator password must have 1 to 255 bytes");
    return 2;
  }
  std::string hash = env.hasher.hash(password.str());
  env.db.run(
      "INSERT INTO users (name, pw_hash, is_admin, real_name, email, phone) "
      "VALUES (?, ?, 1, '', '', '')",
      o.adminUser, hash);
  if (generated) {
    // Once, on standard output only; never in the log.
    std::printf("jexbroker: generated password for administrator \"%s\": %s\n", o.adminUser.c_str(),
                password.str().c_str());
    std::fflush(stdout);
  }
  logLine("created administrator " + o.adminUser);
  return 0;
}

void deleteExpired(BrokerEnv& env) {
  env.throttle.sweep();
  std::lock_guard<std::mutex> lock(env.dbMutex);
  try {
    env.db.run("DELETE FROM connections WHERE last_seen_ms < ?", nowMs() - env.idleMs());
  } catch (const DbError& e) {
    logLine(std::string("database error: ") + e.what());
  }
}

void closeStore(BrokerEnv& env) {
  try {
    env.db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
  } catch (const DbError& e) {
    logLine(std::string("database error: ") + e.what());
  }
  env.db.close();
}

}  // namespace

int main(int argc, char** argv) {
  // SIGINT and SIGTERM are blocked in every thread (threads inherit the mask)
  // and taken by the signal thread alone.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  std::optional<Secret> envPassword = takeEnvironmentPassword();
  OptionsResult parsed = parseOptions(argc, argv);
  if (parsed.helpShown) {
    std::fputs(usageText(), stdout);
    return 0;
  }
  if (parsed.versionShown) {
    std::fputs(versionText(), stdout);
    return 0;
  }
  if (!parsed.options) {
    // The usage helps with the command line, not with a settings file.
    std::fprintf(stderr, "jexbroker: %s\n%s", parsed.error.c_str(), parsed.inConfigFile ? "" : usageText());
    return 2;
  }
  const Options& opts = *parsed.options;
  if (sodium_init() < 0) {
    std::fprintf(stderr, "jexbroker: libsodium cannot start\n");
    return 1;
  }
  umask(077);
  errno = 0;
  if (!openLog(opts.logFile)) {
    std::fprintf(stderr, "jexbroker: cannot open the log file %s: %s\n", opts.logFile.c_str(), reason().c_str());
    return 2;
  }
  std::string unprotected = protectFiles(opts);
  if (!unprotected.empty()) {
    startFailure(opts, unprotected);
    return 2;
  }
  raiseDescriptorLimit();
  int code = 0;
  {
    BrokerEnv env(opts);
    try {
      if (openStore(env.db, opts.db, env.idKey) == OpenResult::OtherVersion) {
        startFailure(opts, "the database " + opts.db + " has another schema version");
        return 2;
      }
      code = ensureAdministrator(env, std::move(envPassword));
    } catch (const DbError& e) {
      std::string what = e.what();
      // An error of opening names the file itself.
      startFailure(opts, what.find(opts.db) != std::string::npos ? what : "database " + opts.db + ": " + what);
      code = 2;
    }
    if (code != 0) return code;
    deleteExpired(env);

    HttpServer server(env);
    std::string error;
    if (!server.setUpTls(&error)) {
      startFailure(opts, error);
      return 2;
    }
    int port = server.bind(&error);
    if (port < 0) {
      std::string host = opts.listen.find(':') != std::string::npos ? "[" + opts.listen + "]" : opts.listen;
      startFailure(opts, "cannot listen on " + host + ":" + std::to_string(opts.port) + ": " + error);
      return 3;
    }
    if (!opts.portFile.empty() && !writePortFile(opts.portFile, port)) {
      startFailure(opts, "cannot write the port file " + opts.portFile + ": " + reason());
      return 2;
    }
    std::string host = opts.listen.find(':') != std::string::npos ? "[" + opts.listen + "]" : opts.listen;
    logLine(std::string("listening on ") + (opts.tlsCert.empty() ? "http" : "https") + "://" + host + ":" +
            std::to_string(port) + opts.path);

    std::mutex m;
    std::condition_variable cv;
    bool done = false;

    // Expired connections go every 10 s (the checks compare the time too).
    std::thread sweeper([&] {
      std::unique_lock<std::mutex> lock(m);
      while (!cv.wait_for(lock, std::chrono::seconds(10), [&] { return done; })) {
        lock.unlock();
        deleteExpired(env);
        lock.lock();
      }
    });

    // The first signal stops the server; requests in progress get 5 s. A
    // second signal ends the process at once (every reply sent describes
    // committed state, and SQLite recovers the WAL at the next start).
    std::thread signals([&] {
      timespec tick{0, 100 * 1000 * 1000};
      bool stopping = false;
      auto deadline = std::chrono::steady_clock::now();
      for (;;) {
        {
          std::lock_guard<std::mutex> lock(m);
          if (done) return;
        }
        int sig = sigtimedwait(&stopSignals, nullptr, &tick);
        if (sig > 0) {
          if (stopping) _exit(1);
          stopping = true;
          logLine(std::string("stopping on ") + (sig == SIGINT ? "SIGINT" : "SIGTERM"));
          deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
          server.stop();
        } else if (stopping && std::chrono::steady_clock::now() > deadline) {
          // Requests still running after 5 s: close the store under its lock
          // (no operation is half done then) and leave.
          std::lock_guard<std::mutex> lock(env.dbMutex);
          closeStore(env);
          logLine("stopped (requests still running were cut)");
          _exit(0);
        }
      }
    });

    server.run();
    {
      std::lock_guard<std::mutex> lock(m);
      done = true;
    }
    cv.notify_all();
    sweeper.join();
    signals.join();
    {
      std::lock_guard<std::mutex> lock(env.dbMutex);
      closeStore(env);
    }
    logLine("stopped");
  }
  closeLog();
  return 0;
}
