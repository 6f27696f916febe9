#include "Runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace jexctl {

namespace {

struct Pipe {
  int r = -1, w = -1;
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    r = fds[0];
    w = fds[1];
  }
};

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

std::string inputVariable(const std::string& name) {
  std::string v = "JEX_IN_";
  for (unsigned char c : name) v += std::isalnum(c) ? static_cast<char>(std::toupper(c)) : '_';
  return v;
}

std::optional<std::pair<double, std::string>> parseProgressLine(const std::string& line) {
  if (line.compare(0, 9, "progress ") != 0) return std::nullopt;
  const char* start = line.c_str() + 9;
  char* end = nullptr;
  errno = 0;
  double percent = std::strtod(start, &end);
  if (end == start || errno != 0 || !(percent >= 0 && percent <= 100)) return std::nullopt;
  if (*end != '\0' && *end != ' ' && *end != '%') return std::nullopt;
  if (*end == '%') ++end;
  while (*end == ' ') ++end;
  return std::make_pair(percent, std::string(end));
}

RunOutcome runCommand(const RunRequest& request, const ProgressReport& onProgress, const std::string& stderrPrefix) {
  if (request.argv.empty()) throw std::runtime_error("no command to run");
  // A command that exits without reading all of its input must not end
  // jexctl with SIGPIPE: the write fails with EPIPE instead.
  ::signal(SIGPIPE, SIG_IGN);
  Pipe in, out, err;
  // Everything the child needs, made before the fork.
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) envText.emplace_back(*e);
  for (const auto& [name, value] : request.environment) {
    for (auto it = envText.begin(); it != envText.end();)
      it = it->compare(0, name.size() + 1, name + "=") == 0 ? envText.erase(it) : it + 1;
    envText.push_back(name + "=" + value);
  }
  std::vector<char*> envp, argv;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = request.argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    ::setpgid(0, 0);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
    ::dup2(in.r, 0);
    ::dup2(out.w, 1);
    ::dup2(err.w, 2);
    ::execvpe(argv[0], argv.data(), envp.data());
    const char* msg = "cannot run the command: ";
    (void)!::write(2, msg, std::strlen(msg));
    (void)!::write(2, std::strerror(errno), std::strlen(std::strerror(errno)));
    (void)!::write(2, "\n", 1);
    ::_exit(127);
  }
  closeFd(in.r);
  closeFd(out.w);
  closeFd(err.w);
  ::fcntl(in.w, F_SETFL, O_NONBLOCK);

  RunOutcome outcome;
  std::string errBuffer;
  size_t written = 0;
  if (request.input.empty()) closeFd(in.w);
  auto takeLine = [&](const std::string& line) {
    if (auto p = parseProgressLine(line)) {
      if (onProgress) onProgress(p->first, p->second);
      return;
    }
    if (line.empty()) return;
    outcome.lastErrorLine = line;
    std::string shown = stderrPrefix + line + "\n";
    (void)!::write(2, shown.data(), shown.size());
  };
  char buf[65536];
  while (out.r >= 0 || err.r >= 0) {
    pollfd fds[3];
    int n = 0;
    int iOut = -1, iErr = -1, iIn = -1;
    if (out.r >= 0) fds[iOut = n++] = {out.r, POLLIN, 0};
    if (err.r >= 0) fds[iErr = n++] = {err.r, POLLIN, 0};
    if (in.w >= 0) fds[iIn = n++] = {in.w, POLLOUT, 0};
    if (::poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (iIn >= 0 && fds[iIn].revents) {
      ssize_t k = ::write(in.w, request.input.data() + written, request.input.size() - written);
      if (k > 0) written += static_cast<size_t>(k);
      // A command that does not read its input (or closed it) is no fault.
      if (written == request.input.size() || (k < 0 && errno != EAGAIN && errno != EINTR)) closeFd(in.w);
    }
    if (iOut >= 0 && fds[iOut].revents) {
      ssize_t k = ::read(out.r, buf, sizeof buf);
      if (k > 0)
        outcome.output.append(buf, static_cast<size_t>(k));
      else if (k == 0 || errno != EINTR)
        closeFd(out.r);
    }
    if (iErr >= 0 && fds[iErr].revents) {
      ssize_t k = ::read(err.r, buf, sizeof buf);
      if (k > 0) {
        errBuffer.append(buf, static_cast<size_t>(k));
        size_t nl;
        while ((nl = errBuffer.find('\n')) != std::string::npos) {
          std::string line = errBuffer.substr(0, nl);
          if (!line.empty() && line.back() == '\r') line.pop_back();
          errBuffer.erase(0, nl + 1);
          takeLine(line);
        }
      } else if (k == 0 || errno != EINTR) {
        closeFd(err.r);
      }
    }
  }
  if (!errBuffer.empty()) takeLine(errBuffer);
  closeFd(in.w);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

}  // namespace jexctl
