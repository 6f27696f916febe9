#include "BrokerRun.h"

#include <signal.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "Load.h"

namespace jexbroker {

std::string BrokerRun::url() const { return "http://127.0.0.1:" + std::to_string(port_) + kServletPath; }

bool BrokerRun::start(int port) {
  const std::int64_t deadline = nowMs() + 15000;
  for (;;) {
    int exitStatus = 0;
    if (startOnce(port, exitStatus)) return true;
    // 3: the address could not be bound (the killed broker's port may take
    // a moment); anything else is final.
    if (exitStatus != 3 || nowMs() > deadline) return false;
    sleepMs(100);
  }
}

bool BrokerRun::startOnce(int port, int& exitStatus) {
  const std::string portFile = dir_ + "/port." + std::to_string(++runs_);
  std::vector<std::string> args = {"--listen",          "127.0.0.1", "--port",   std::to_string(port),
                                   "--port-file",       portFile,    "--db",     dir_ + "/load.db",
                                   "--pwhash",          "min",       "--strict", "--log",
                                   dir_ + "/broker.log"};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  jextest::Launch launch(binary_, args);
  launch.environment = {{"JEXBROKER_ADMIN_PASSWORD", std::string(kAdminPassword)}};
  launch.stdoutFile = dir_ + "/broker.out";
  launch.stderrFile = errPath();
  std::fflush(stdout);
  try {
    child_ = std::make_unique<jextest::ChildProcess>(launch);
  } catch (const std::exception&) {
    exitStatus = -1;
    return false;
  }
  const std::int64_t deadline = nowMs() + 30000;  // a sanitizer build starts slowly
  while (nowMs() < deadline) {
    std::ifstream in(portFile);
    int p = 0;
    if (in >> p && p > 0) {
      port_ = p;
      return true;
    }
    if (std::optional<int> status = child_->finished()) {
      child_.reset();
      exitStatus = *status;
      return false;
    }
    sleepMs(20);
  }
  kill();
  exitStatus = -1;
  return false;
}

void BrokerRun::kill() { child_.reset(); }

int BrokerRun::stop() {
  if (!child_) return -1;
  const int status = child_->stop(SIGTERM, 30000);
  child_.reset();
  return status;
}

long BrokerRun::requestLines() const {
  std::ifstream in(dir_ + "/broker.log");
  std::string line;
  long n = 0;
  while (std::getline(in, line))
    if (line.find(" method=") != std::string::npos) ++n;
  return n;
}

bool BrokerRun::sanitizerReport() const {
  std::ifstream in(errPath());
  std::string line;
  while (std::getline(in, line))
    if (line.find("ThreadSanitizer") != std::string::npos || line.find("AddressSanitizer") != std::string::npos)
      return true;
  return false;
}

}  // namespace jexbroker
