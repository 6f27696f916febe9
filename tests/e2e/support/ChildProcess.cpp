/*
 * Runs a function in a forked child and exchanges newline-ended lines with it over two pipes. The
 * constructor makes both pipes and forks; the child wraps its read and write ends in a Channel for
 * the body, while the parent keeps the opposite ends for its own send and receive. Each side
 * closes the ends it does not use, since a reader sees end of file only when no write end is open.
 * wait and the destructor share pid_: a positive value means a child is still to be reaped.
 */
#include "support/ChildProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as no limit at all.
int remainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

void Channel::send(const std::string& line) {
  std::string text = line + "\n";
  std::size_t done = 0;
  while (done < text.size()) {
    // A pipe may take only part of the text, so the loop goes on from the first unsent byte.
    ssize_t n = ::write(out_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the other side is gone; its own checks report that
    done += static_cast<std::size_t>(n);
  }
}

std::string Channel::receive(int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    std::size_t end = buffered_.find('\n');
    // One read may bring several lines: from "a\nb\n" this call returns "a" and leaves "b\n" for
    // the next.
    if (end != std::string::npos) {
      std::string line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      return line;
    }
    pollfd p{in_, POLLIN, 0};
    // Each round gets only the time left, so timeoutMs bounds the whole call and not each poll.
    int ready = ::poll(&p, 1, remainingMs(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return "TIMEOUT";
    char chunk[512];
    ssize_t n = ::read(in_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return "EOF";
    buffered_.append(chunk, static_cast<std::size_t>(n));
  }
}

void need(bool condition, const std::string& what) {
  if (!condition) throw CheckFailed(what);
}

void needResult(const JexResult& got, const JexResult& expected, const std::string& what) {
  if (!(got == expected))
    throw CheckFailed(what + ": " + static_cast<const char*>(got.getJexResult()) + ", expected " +
                      static_cast<const char*>(expected.getJexResult()));
}

ChildProcess::ChildProcess(std::function<void(Channel&)> body) {
  int toChild[2], toParent[2];
  if (::pipe(toChild) != 0) throw std::runtime_error("pipe failed");
  if (::pipe(toParent) != 0) {
    ::close(toChild[0]);
    ::close(toChild[1]);
    throw std::runtime_error("pipe failed");
  }
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::close(toChild[1]);
    ::close(toParent[0]);
    Channel channel(toChild[0], toParent[1]);
    int status = 0;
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
  fds_[0] = toParent[0];
  fds_[1] = toChild[1];
  // Channel never closes its descriptors; fds_ holds the same two for the destructor to close.
  channel_ = Channel(toParent[0], toChild[1]);
}

int ChildProcess::wait(int timeoutMs) {
  if (pid_ <= 0) return -1;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      // A child ended by signal 9 gives 128 + 9 = 137, the way a shell reports it.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (r < 0 || Clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
  return -1;
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  for (int fd : fds_)
    if (fd >= 0) ::close(fd);
}

}  // namespace e2e
