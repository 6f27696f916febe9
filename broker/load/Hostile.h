// Hostile clients for the hand-run figures of jexbroker_load (not part of
// the CTest entries): connections that send nothing or drip a byte a
// second, a good client timing its Heartbeats meanwhile, and password
// guessers.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Load.h"

namespace jexbroker {

// count connections to 127.0.0.1:port, half of them silent, half sending
// one byte of a request head a second; each one the broker closes is
// opened again at once, so that count stay open. Raw sockets on one thread.
class SlowConnections {
 public:
  SlowConnections(int port, int count);
  ~SlowConnections();
  SlowConnections(const SlowConnections&) = delete;
  SlowConnections& operator=(const SlowConnections&) = delete;
  void stop();
  long reopened() const { return reopened_; }
  int open() const { return open_; }

 private:
  void run();
  int port_;
  int count_;
  std::atomic<bool> stop_{false};
  std::atomic<long> reopened_{0};
  std::atomic<int> open_{0};
  std::thread thread_;
};

// Heartbeats through the library, one every intervalMs on a thread of its
// own (the only thread of the process that uses the library meanwhile),
// each timed.
class HeartbeatProbe {
 public:
  HeartbeatProbe(const std::string& url, int intervalMs);
  ~HeartbeatProbe();
  HeartbeatProbe(const HeartbeatProbe&) = delete;
  HeartbeatProbe& operator=(const HeartbeatProbe&) = delete;
  // Stops; then the figures are read.
  void stop();
  // "N heartbeats: p50 X ms, p99 Y ms, max Z ms, F failed".
  std::string summary() const;
  double p99() const;
  long failed() const { return failed_; }

 private:
  void run();
  std::string url_;
  int intervalMs_;
  std::atomic<bool> stop_{false};
  std::vector<double> ms_;
  long failed_ = 0;
  std::thread thread_;
};

// A guesser process: Connect with wrong passwords for the account, one after
// another, until stopAtMs; "end replies N" in its events file.
int runGuesser(const ClientArgs& args);

// The account the guessers aim at.
inline std::string guessedUser() { return consumerUser(0); }

}  // namespace jexbroker
