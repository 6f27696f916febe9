#include "Log.h"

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
  gLog = std::fopen(file.c_str(), "a");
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
