// The broker under load: the real jexbroker as a child process on
// 127.0.0.1, with its database file, log and standard error in the run's
// folder (all runs append, so a ThreadSanitizer report of a killed run is
// kept too).
#pragma once

#include <memory>
#include <string>

#include "ChildProcess.h"

namespace jexbroker {

class BrokerRun {
 public:
  BrokerRun(std::string binary, std::string dir) : binary_(std::move(binary)), dir_(std::move(dir)) {}
  BrokerRun(const BrokerRun&) = delete;
  BrokerRun& operator=(const BrokerRun&) = delete;

  // Starts the broker on the port (0: a free one) and waits until it
  // listens (bounded; a port still held is tried again for a while).
  bool start(int port);
  // SIGKILL and reap.
  void kill();
  // SIGTERM, then waits (bounded); the exit status, or -1 when it had to be
  // killed.
  int stop();

  int port() const { return port_; }
  int pid() const { return child_ ? child_->pid() : -1; }
  std::string url() const;
  // The log's request lines, and whether standard error holds a
  // ThreadSanitizer report.
  long requestLines() const;
  bool sanitizerReport() const;
  std::string errPath() const { return dir_ + "/broker.err"; }

 private:
  bool startOnce(int port, int& exitStatus);

  std::string binary_;
  std::string dir_;
  std::unique_ptr<jextest::ChildProcess> child_;  // none while it is not running
  int port_ = 0;
  int runs_ = 0;
};

}  // namespace jexbroker
