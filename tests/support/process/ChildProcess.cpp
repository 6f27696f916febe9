/*
 * Forks children that either execute a program or run a function, and collects their output and
 * exit status. The caller keeps its pipe ends in fFds until destruction; Channel and fOutput use
 * the same descriptors without owning them. Once the child is reaped, fStatus holds its status,
 * and the methods look there before they signal or wait, since the system may give the pid to
 * another process. Timeouts are turned into a steady-clock deadline at the start, so retries do
 * not lengthen them.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace jextest {

namespace {

using Clock = std::chrono::steady_clock;

// Stops at 0 because poll takes a negative timeout as waiting without limit.
int remainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// A child ended by SIGKILL (9) gives 128 + 9 = 137.
int exitStatus(int waitStatus) { return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus); }

// The child's environment: the caller's with the launch's changes.
std::vector<std::string> childEnvironment(const Launch& launch) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool changed = false;
    // The "=" is part of the comparison, so a change to PATH leaves a variable such as PATHS
    // alone. Changed entries are dropped here, and those with a value are added back below.
    for (const auto& change : launch.environment)
      if (entry.compare(0, change.first.size() + 1, change.first + "=") == 0) changed = true;
    if (!changed) env.push_back(entry);
  }
  for (const auto& change : launch.environment)
    if (change.second) env.push_back(change.first + "=" + *change.second);
  return env;
}

// The pointers lead into texts, which must stay alive and unchanged while they are used. The
// closing null is how exec finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// In the child: sends fd `to` to the file (opened once for both streams
// when they name the same file).
void redirect(const std::string& file, int to, bool append) {
  if (file.empty()) return;
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), 0600);
  // When the file cannot be opened, the stream stays where it was.
  if (fd >= 0) {
    ::dup2(fd, to);
    ::close(fd);
  }
}

}  // namespace

// A line break inside line would reach the receiver as two lines. The loop is needed because write
// may take just part of the text.
void Channel::send(const std::string& line) {
  std::string text = line + "\n";
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fOut, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the other side is gone; its own checks report that
    done += static_cast<std::size_t>(n);
  }
}

std::string Channel::receive(int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Lines already read are served first: after a read of "a\nb\nc" this call returns "a", the
    // next returns "b" without reading, and "c" waits for its line break.
    std::size_t end = fBuffered.find('\n');
    if (end != std::string::npos) {
      std::string line = fBuffered.substr(0, end);
      fBuffered.erase(0, end + 1);
      return line;
    }
    pollfd p{fIn, POLLIN, 0};
    int ready = ::poll(&p, 1, remainingMs(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return "TIMEOUT";
    char chunk[512];
    ssize_t n = ::read(fIn, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return "EOF";
    fBuffered.append(chunk, static_cast<std::size_t>(n));
  }
}

ChildProcess::ChildProcess(const Launch& launch) {
  // Everything the child needs is made before the fork: after it, the
  // child only opens, duplicates and executes.
  std::vector<std::string> args{launch.argv0.empty() ? launch.program : launch.argv0};
  args.insert(args.end(), launch.arguments.begin(), launch.arguments.end());
  std::vector<std::string> env = childEnvironment(launch);
  std::vector<char*> argv = pointers(args);
  std::vector<char*> envp = pointers(env);
  const std::string failure = "cannot start " + launch.program + "\n";
  const bool sharedFile = !launch.stdoutFile.empty() && launch.stdoutFile == launch.stderrFile;
  int capture[2] = {-1, -1};
  // The close-on-exec flag keeps the pipe's own descriptors out of the started program. The copies
  // that dup2 makes on 1 and 2 lack the flag and stay open.
  if ((launch.captureStdout || launch.captureStderr) && ::pipe2(capture, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  // Writes out buffered text now, so that it comes before the child's output where both go to the
  // same place.
  std::fflush(nullptr);
  fPid = ::fork();
  if (fPid < 0) {
    if (capture[0] >= 0) {
      ::close(capture[0]);
      ::close(capture[1]);
    }
    throw std::runtime_error("fork failed");
  }
  if (fPid == 0) {
    redirect(launch.stdoutFile, 1, launch.appendOutput);
    // Copying the descriptor gives both streams one file position. Two separate opens without
    // append would overwrite each other's text.
    if (sharedFile)
      ::dup2(1, 2);
    else
      redirect(launch.stderrFile, 2, launch.appendOutput);
    // Done after the files, so capturing a stream takes precedence over its file.
    if (launch.captureStdout) ::dup2(capture[1], 1);
    if (launch.captureStderr) ::dup2(capture[1], 2);
    if (!launch.workingDir.empty() && ::chdir(launch.workingDir.c_str()) != 0) ::_exit(126);
    ::execvpe(launch.program.c_str(), argv.data(), envp.data());
    // Reached when execvpe fails, as it does not return otherwise. The message goes to the child's
    // standard error, so it lands in the file or pipe set up above.
    if (::write(2, failure.data(), failure.size()) < 0) {
    }
    ::_exit(127);
  }
  // The caller must give up its write end, or output() would not see the end of the pipe after the
  // child exits.
  if (capture[0] >= 0) {
    ::close(capture[1]);
    fOutput = capture[0];
    fFds.push_back(fOutput);
  }
}

ChildProcess::ChildProcess(std::function<void(Channel&)> body) {
  int toChild[2], toParent[2];
  if (::pipe(toChild) != 0) throw std::runtime_error("pipe failed");
  if (::pipe(toParent) != 0) {
    ::close(toChild[0]);
    ::close(toChild[1]);
    throw std::runtime_error("pipe failed");
  }
  // A forked copy of unwritten stdio text could be written a second time if body flushes its
  // streams.
  std::fflush(nullptr);
  fPid = ::fork();
  if (fPid < 0) {
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) ::close(fd);
    throw std::runtime_error("fork failed");
  }
  if (fPid == 0) {
    ::close(toChild[1]);
    ::close(toParent[0]);
    Channel channel(toChild[0], toParent[1]);
    int status = 0;
    // No exception may leave this block: it would unwind into the child's copy of the caller's
    // stack and carry on running the caller's code there.
    try {
      body(channel);
    } catch (const std::exception& e) {
      channel.send(std::string("FAIL: ") + e.what());
      status = 1;
    } catch (...) {
      channel.send("FAIL: unexpected exception");
      status = 1;
    }
    ::_exit(status);
  }
  ::close(toChild[0]);
  ::close(toParent[1]);
  // The child's ends are closed above, so receive() can report "EOF" once the child is gone.
  fFds = {toParent[0], toChild[1]};
  fChannel = Channel(toParent[0], toChild[1]);
}

ChildProcess::~ChildProcess() {
  if (!fStatus) kill();
  for (int fd : fFds) ::close(fd);
}

std::optional<int> ChildProcess::finished() {
  if (fStatus || fPid <= 0) return fStatus;
  int status = 0;
  // With WNOHANG the result is 0 while the child still runs, which matches neither branch and
  // leaves the status empty.
  const pid_t r = ::waitpid(fPid, &status, WNOHANG);
  if (r == fPid)
    fStatus = exitStatus(status);
  else if (r < 0 && errno != EINTR)
    fStatus = -1;  // not a child of this process any more
  return fStatus;
}

int ChildProcess::wait(int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Checked before the deadline, so even a timeout of 0 picks up a child that has already ended.
    if (std::optional<int> status = finished()) return *status;
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // This call returns -1, but kill() records the real status, normally 137, which later calls
  // return.
  kill();
  return -1;
}

int ChildProcess::stop(int signal, int timeoutMs) {
  // The signal is sent just when the child has not been reaped, so a reused pid is not hit.
  if (!finished()) ::kill(fPid, signal);
  return wait(timeoutMs);
}

void ChildProcess::kill() {
  if (finished()) return;
  ::kill(fPid, SIGKILL);
  int status = 0;
  while (::waitpid(fPid, &status, 0) < 0 && errno == EINTR) {
  }
  fStatus = exitStatus(status);
}

// Reads until the write ends of the pipe are closed. On a timeout it returns what has arrived so
// far, with no sign that more may follow.
std::string ChildProcess::output(int timeoutMs) {
  std::string text;
  if (fOutput < 0) return text;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    pollfd p{fOutput, POLLIN, 0};
    int ready = ::poll(&p, 1, remainingMs(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return text;
    char chunk[4096];
    ssize_t n = ::read(fOutput, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text;
    text.append(chunk, static_cast<std::size_t>(n));
  }
}

RunResult runToExit(const Launch& launch, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  ChildProcess child(launch);
  // The pipe is drained before waiting, since a child that fills it would block and not exit. Both
  // steps share one deadline: if reading takes 4000 of 15000 ms, wait gets about 11000.
  std::string text = child.output(timeoutMs);
  const int status = child.wait(remainingMs(deadline));
  return {status, std::move(text)};
}

}  // namespace jextest
