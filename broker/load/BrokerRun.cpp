#include "BrokerRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Load.h"

namespace jexload {

namespace {

// Waits for the child until the deadline; its wait status, or -1.
int waitUntil(pid_t pid, std::int64_t deadlineMs) {
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    if (r < 0 || nowMs() > deadlineMs) return -1;
    sleepMs(20);
  }
}

}  // namespace

BrokerRun::~BrokerRun() { kill(); }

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
  std::vector<std::string> args = {binary_,     "--listen", "127.0.0.1", "--port",  std::to_string(port),
                                   "--port-file", portFile, "--db",      dir_ + "/load.db",
                                   "--pwhash",  "min",      "--strict",  "--log",   dir_ + "/broker.log"};
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    int err = open((dir_ + "/broker.err").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    int out = open((dir_ + "/broker.out").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (err >= 0) dup2(err, 2);
    if (out >= 0) dup2(out, 1);
    setenv("JEXBROKER_ADMIN_PASSWORD", kAdminPassword, 1);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(binary_.c_str(), argv.data());
    _exit(127);
  }
  pid_ = pid;
  const std::int64_t deadline = nowMs() + 30000;  // a sanitizer build starts slowly
  while (nowMs() < deadline) {
    std::ifstream in(portFile);
    int p = 0;
    if (in >> p && p > 0) {
      port_ = p;
      return true;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return false;
    }
    sleepMs(20);
  }
  kill();
  exitStatus = -1;
  return false;
}

void BrokerRun::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

int BrokerRun::stop() {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  int status = waitUntil(pid_, nowMs() + 30000);
  if (status == -1) {
    kill();
    return -1;
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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

}  // namespace jexload
