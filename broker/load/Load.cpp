#include "Load.h"

#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <thread>

namespace jexbroker {

std::int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool fileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

EventLog::EventLog(const std::string& path) : f_(std::fopen(path.c_str(), "a")) {}

EventLog::~EventLog() {
  if (f_) std::fclose(f_);
}

void EventLog::line(const std::string& text) {
  if (!f_) return;
  std::fputs(text.c_str(), f_);
  std::fputc('\n', f_);
  std::fflush(f_);
}

std::string expectedResult(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace jexbroker
