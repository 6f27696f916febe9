/*
 * Keeps one process-wide stream behind a mutex, so that writing also works before a file is opened
 * and after it is closed, going to standard error then.
 */
#include "Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "Clock.h"

namespace jexbroker {

namespace {
std::mutex gLogMutex;
std::FILE* gLog = nullptr;  // null: standard error
}  // namespace

bool openLog(const std::string& file) {
  std::lock_guard<std::mutex> lock(gLogMutex);
  if (file.empty()) return true;
  // Owner only, whatever the umask.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  gLog = fdopen(fd, "a");
  // fdopen() takes over the descriptor only when it succeeds, so on failure it must be closed
  // here.
  if (!gLog) ::close(fd);
  return gLog != nullptr;
}

void logLine(const std::string& message) {
  std::string line = logTime(nowMs());
  line += ' ';
  line += message;
  line += '\n';
  std::lock_guard<std::mutex> lock(gLogMutex);
  std::FILE* f = gLog ? gLog : stderr;
  std::fwrite(line.data(), 1, line.size(), f);
  std::fflush(f);
}

void closeLog() {
  std::lock_guard<std::mutex> lock(gLogMutex);
  if (gLog) std::fclose(gLog);
  gLog = nullptr;
}

}  // namespace jexbroker
