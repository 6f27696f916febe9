/*
 * Starts the broker as a child process in a test's directory and learns from a port file when it
 * is ready and where it listens. The constructor builds the arguments, launches the child and
 * polls; afterwards the port tells whether the start succeeded. Output and log go to files in the
 * directory, which the text getters read afresh at each call, even after the broker has ended. The
 * directory is held by reference and must outlive the process object.
 */
#include "BrokerProcess.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace jexbroker {

namespace {

using Clock = std::chrono::steady_clock;

// The broker run in the directory, its standard output and error appended
// to files there, the administrator password only in its own environment.
jextest::Launch brokerLaunch(const TempDir& dir, const std::vector<std::string>& args,
                             const std::optional<std::string>& adminPassword,
                             const std::vector<std::pair<std::string, std::string>>& environment = {}) {
  jextest::Launch launch;
  launch.program = brokerBinary();
  launch.arguments = args;
  launch.environment = {{"JEXBROKER_ADMIN_PASSWORD", adminPassword}};
  for (const auto& [name, value] : environment) launch.environment.emplace_back(name, value);
  launch.stdoutFile = dir.file("stdout.txt");
  launch.stderrFile = dir.file("stderr.txt");
  launch.workingDir = dir.path();
  return launch;
}

}  // namespace

std::string brokerBinary() { return JEXBROKER_PATH; }

// Returns an empty string when the file cannot be opened, which the polling for the port file
// relies on.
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
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

BrokerProcess::BrokerProcess(const TempDir& dir, BrokerConfig config) : dir_(dir), config_(std::move(config)) {
  // Several runs may share one directory. A fresh file name for each start keeps a run from
  // reading the port its predecessor left there.
  static int counter = 0;
  run_ = ++counter;
  portFile_ = dir_.file("port-" + std::to_string(run_));
  std::vector<std::string> args{"--port", "0",    "--port-file", portFile_, "--pwhash",
                                "min",    "--db", config_.db,    "--log",   dir_.file("broker.log")};
  if (config_.strict) args.push_back("--strict");
  // Added last, so a test's options follow the defaults above.
  args.insert(args.end(), config_.extraArgs.begin(), config_.extraArgs.end());
  child_ =
      std::make_unique<jextest::ChildProcess>(brokerLaunch(dir_, args, config_.adminPassword, config_.environment));
  auto deadline = Clock::now() + std::chrono::seconds(15);
  while (Clock::now() < deadline) {
    std::string text = readFile(portFile_);
    // The final line feed shows that the number is complete; without this check, a half-written
    // "40" of "40123" could be taken for the port.
    if (!text.empty() && text.back() == '\n') {
      port_ = std::stoi(text);
      return;
    }
    // Gives up early when the child has ended, instead of waiting out the 15 seconds.
    if (child_->finished()) {
      child_.reset();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ADD_FAILURE() << "jexbroker did not start; log:\n" << logText() << stderrText();
}

BrokerProcess::~BrokerProcess() = default;

int BrokerProcess::stop(int sig, int timeoutMs) {
  // Also the answer after an earlier stop() or kill(), or when the child ended during start-up.
  if (!child_) return -1;
  const int code = child_->stop(sig, timeoutMs);
  child_.reset();
  return code;
}

void BrokerProcess::kill() { child_.reset(); }

std::string BrokerProcess::logText() const { return readFile(dir_.file("broker.log")); }
std::string BrokerProcess::stdoutText() const { return readFile(dir_.file("stdout.txt")); }
std::string BrokerProcess::stderrText() const { return readFile(dir_.file("stderr.txt")); }

int runBrokerToExit(const TempDir& dir, const std::vector<std::string>& args, int timeoutMs,
                    const std::optional<std::string>& adminPassword) {
  return jextest::runToExit(brokerLaunch(dir, args, adminPassword), timeoutMs).status;
}

}  // namespace jexbroker
