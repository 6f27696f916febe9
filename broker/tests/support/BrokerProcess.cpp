#include "BrokerProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace jbt {

namespace {

using Clock = std::chrono::steady_clock;

// Waits for the child to exit; -1 on time-out.
int waitExit(pid_t pid, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (r < 0) return -1;
    if (Clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

pid_t spawn(const TempDir& dir, const std::vector<std::string>& args,
            const std::optional<std::string>& adminPassword) {
  std::vector<std::string> argv{brokerBinary()};
  argv.insert(argv.end(), args.begin(), args.end());
  pid_t pid = fork();
  if (pid != 0) return pid;
  // Child: the password only in its own environment.
  unsetenv("JEXBROKER_ADMIN_PASSWORD");
  if (adminPassword) setenv("JEXBROKER_ADMIN_PASSWORD", adminPassword->c_str(), 1);
  int out = open(dir.file("stdout.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  int err = open(dir.file("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (out >= 0) dup2(out, 1);
  if (err >= 0) dup2(err, 2);
  if (chdir(dir.path().c_str()) != 0) _exit(126);
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  execv(raw[0], raw.data());
  _exit(127);
}

}  // namespace

std::string brokerBinary() { return JEXBROKER_PATH; }

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TempDir::TempDir() {
  char tmpl[] = "/tmp/jexbroker-test-XXXXXX";
  char* p = mkdtemp(tmpl);
  if (!p) throw std::runtime_error("mkdtemp failed");
  path_ = p;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

BrokerProcess::BrokerProcess(const TempDir& dir, BrokerConfig config)
    : dir_(dir), config_(std::move(config)) {
  static int counter = 0;
  run_ = ++counter;
  portFile_ = dir_.file("port-" + std::to_string(run_));
  std::vector<std::string> args{"--port", "0", "--port-file", portFile_, "--pwhash", "min",
                                "--db", config_.db, "--log", dir_.file("broker.log")};
  if (config_.strict) args.push_back("--strict");
  args.insert(args.end(), config_.extraArgs.begin(), config_.extraArgs.end());
  pid_ = spawn(dir_, args, config_.adminPassword);
  auto deadline = Clock::now() + std::chrono::seconds(15);
  while (Clock::now() < deadline) {
    std::string text = readFile(portFile_);
    if (!text.empty() && text.back() == '\n') {
      port_ = std::stoi(text);
      return;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ADD_FAILURE() << "jexbroker did not start; log:\n" << logText() << stderrText();
}

BrokerProcess::~BrokerProcess() {
  if (pid_ > 0) kill();
}

int BrokerProcess::stop(int sig, int timeoutMs) {
  if (pid_ <= 0) return -1;
  ::kill(pid_, sig);
  int code = waitExit(pid_, timeoutMs);
  if (code < 0) {
    kill();
    return -1;
  }
  pid_ = -1;
  return code;
}

void BrokerProcess::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  waitExit(pid_, 15000);
  pid_ = -1;
}

std::string BrokerProcess::logText() const { return readFile(dir_.file("broker.log")); }
std::string BrokerProcess::stdoutText() const { return readFile(dir_.file("stdout.txt")); }
std::string BrokerProcess::stderrText() const { return readFile(dir_.file("stderr.txt")); }

int runBrokerToExit(const TempDir& dir, const std::vector<std::string>& args, int timeoutMs,
                    const std::optional<std::string>& adminPassword) {
  pid_t pid = spawn(dir, args, adminPassword);
  int code = waitExit(pid, timeoutMs);
  if (code < 0) {
    ::kill(pid, SIGKILL);
    waitExit(pid, 15000);
  }
  return code;
}

}  // namespace jbt
