// ChildProcess: the one way the tests, the broker's tests, the load driver
// and the benchmarks start a child process. It is plain POSIX and includes
// nothing of the library or the broker, so every one of them can link it.
//
// A child either runs a program (Launch: its path or a name looked up in
// PATH, its arguments, environment changes, standard output and error sent
// to files or captured, a working folder) or runs a function in a forked
// copy of the caller, talking to it over two pipes one line at a time
// (Channel). A function's child reports a failed check by throwing, which
// sends "FAIL: what" and ends it with status 1; a function that returns
// ends it with status 0. The child leaves through _exit, so none of the
// caller's objects is destroyed twice.
//
// Exit statuses are the exit code, or 128 + the signal that ended the
// child; -1 means the child did not end in time and was killed. Every wait
// is bounded; the destructor kills a child still running and reaps it.
#ifndef JEX_TESTS_SUPPORT_PROCESS_CHILDPROCESS_H
#define JEX_TESTS_SUPPORT_PROCESS_CHILDPROCESS_H

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace jextest {

// How to start a program. A program that cannot be started ends with 127
// (126: the working folder cannot be entered).
struct Launch {
  Launch() = default;
  explicit Launch(std::string program, std::vector<std::string> arguments = {})
      : program(std::move(program)), arguments(std::move(arguments)) {}

  std::string program;                 // a path, or a name looked up in PATH
  std::vector<std::string> arguments;  // after argv[0]
  std::string argv0;                   // argv[0] (empty: the program)
  // Variables set (a value) or removed (none) in the child only.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
  std::string stdoutFile;  // empty: the caller's; the same name for both shares one file
  std::string stderrFile;
  bool appendOutput = true;    // to the files, else they start empty
  bool captureStdout = false;  // into a pipe the caller reads (output())
  bool captureStderr = false;
  std::string workingDir;  // empty: the caller's
};

// One end of the two pipes between a caller and a function's child.
class Channel {
 public:
  Channel(int readFd, int writeFd) : fIn(readFd), fOut(writeFd) {}
  void send(const std::string& line);
  // The next line, or "TIMEOUT" / "EOF".
  std::string receive(int timeoutMs = 15000);

 private:
  int fIn;
  int fOut;
  std::string fBuffered;
};

class ChildProcess {
 public:
  // Starts the program (throws std::runtime_error when it cannot fork).
  explicit ChildProcess(const Launch& launch);
  // Runs body in a forked child.
  explicit ChildProcess(std::function<void(Channel&)> body);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return fPid; }
  // The exit status once the child has ended (reaped here), else none;
  // does not wait.
  std::optional<int> finished();
  // Waits for the child to end (bounded); its exit status, or -1 when it
  // had to be killed.
  int wait(int timeoutMs = 15000);
  // Sends the signal, then the same as wait.
  int stop(int signal, int timeoutMs = 15000);
  // SIGKILL and reap.
  void kill();

  // The function's child: the caller's end of the pipes.
  void send(const std::string& line) { fChannel.send(line); }
  std::string receive(int timeoutMs = 15000) { return fChannel.receive(timeoutMs); }
  // A program's captured output: everything up to its end of the pipe
  // (bounded), in the order written.
  std::string output(int timeoutMs = 15000);

 private:
  pid_t fPid = -1;
  std::optional<int> fStatus;
  Channel fChannel{-1, -1};
  std::vector<int> fFds;  // the caller's ends of the pipes, closed at the end
  int fOutput = -1;
};

// Runs the program to its end (bounded by timeoutMs, then killed): its exit
// status (-1 when killed) and its captured output.
struct RunResult {
  int status;
  std::string output;
};
RunResult runToExit(const Launch& launch, int timeoutMs = 15000);

}  // namespace jextest

#endif
