// A piece of a test run in a separate process (fork), such as the provider
// side of a job, talking to the test over two pipes, one line at a time.
//
// The body runs in the child with a Channel; it reports a failed check by
// throwing (need / needResult), which sends "FAIL: what" to the test and
// ends the child with status 1; a body that returns ends it with status 0.
// The child leaves through _exit, so none of the test process's objects is
// destroyed twice. Every wait is bounded; the destructor kills a child that
// is still running and reaps it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "jex/JexClientLib.h"

namespace e2e {

// One end of the two pipes.
class Channel {
 public:
  Channel(int readFd, int writeFd) : in_(readFd), out_(writeFd) {}
  void send(const std::string& line);
  // The next line, or "TIMEOUT" / "EOF".
  std::string receive(int timeoutMs = 15000);

 private:
  int in_, out_;
  std::string buffered_;
};

struct CheckFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Checks for the child's body.
void need(bool condition, const std::string& what);
void needResult(const JexResult& got, const JexResult& expected, const std::string& what);

class ChildProcess {
 public:
  explicit ChildProcess(std::function<void(Channel&)> body);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  void send(const std::string& line) { channel_.send(line); }
  std::string receive(int timeoutMs = 15000) { return channel_.receive(timeoutMs); }
  // Waits for the child to end (bounded) and returns its exit status, or
  // -1 when it had to be killed.
  int wait(int timeoutMs = 15000);

 private:
  pid_t pid_ = -1;
  Channel channel_{-1, -1};
  int fds_[2] = {-1, -1};
};

}  // namespace e2e
