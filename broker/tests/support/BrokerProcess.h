// Runs the real jexbroker as a child process for a test.
//
// TempDir is a fresh directory under /tmp, removed with everything in it when
// the object goes away; restart tests keep one TempDir across several
// BrokerProcess runs. BrokerProcess starts the broker with
// "--port 0 --port-file F --pwhash min --strict --log LOG", the
// administrator password in JEXBROKER_ADMIN_PASSWORD, standard output and
// standard error in files of the directory, and waits (bounded) until the
// port file appears. The destructor kills a broker still running and reaps it.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace jexbroker {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct BrokerConfig {
  std::string db = ":memory:";                              // or a file name in the TempDir
  std::optional<std::string> adminPassword = "Adm1n-Pa55";  // none: the broker generates one
  std::vector<std::string> extraArgs;                       // e.g. {"--idle-timeout", "2"}
  bool strict = true;
  std::vector<std::pair<std::string, std::string>> environment = {};  // further variables of the broker's
};

class BrokerProcess {
 public:
  // Starts the broker; check started() (a failure is also reported as a
  // test failure).
  BrokerProcess(const TempDir& dir, BrokerConfig config = {});
  ~BrokerProcess();
  BrokerProcess(const BrokerProcess&) = delete;
  BrokerProcess& operator=(const BrokerProcess&) = delete;

  bool started() const { return port_ > 0; }
  int port() const { return port_; }
  pid_t pid() const { return child_ ? child_->pid() : -1; }
  const BrokerConfig& config() const { return config_; }
  static const char* servletPath() { return "/servlet/com.zarq.jex.broker.soap.brokerSoapServlet"; }

  // Sends sig and waits (bounded) for the exit; returns the exit status, or
  // -1 when the broker did not exit in time (it is then killed).
  int stop(int sig, int timeoutMs = 15000);
  // SIGKILL and reap.
  void kill();

  std::string logText() const;     // the --log file
  std::string stdoutText() const;  // standard output
  std::string stderrText() const;

 private:
  const TempDir& dir_;
  BrokerConfig config_;
  std::unique_ptr<jextest::ChildProcess> child_;  // none once it is stopped or gone
  int port_ = -1;
  int run_ = 0;  // which start this is, for unique port-file names
  std::string portFile_;
};

// Runs jexbroker with the arguments (no port file wait) and returns its exit
// status, for option and start-up failures; bounded by timeoutMs.
int runBrokerToExit(const TempDir& dir, const std::vector<std::string>& args, int timeoutMs = 15000,
                    const std::optional<std::string>& adminPassword = std::nullopt);

std::string readFile(const std::string& path);
std::string brokerBinary();

}  // namespace jexbroker
