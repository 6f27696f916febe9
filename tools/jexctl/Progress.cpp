#include "Progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace jexctl {

namespace {

// The first `columns` display columns of a UTF-8 text, never cutting a
// character in two.
std::string cut(const std::string& text, int columns) {
  int seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) != 0x80) {
      if (seen == columns) return text.substr(0, i);
      ++seen;
    }
  }
  return text;
}

std::string percentText(double percent) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%3d %%", static_cast<int>(std::floor(std::clamp(percent, 0.0, 100.0))));
  return buf;
}

}  // namespace

int displayWidth(const std::string& text) {
  int n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

std::string formatDuration(double seconds) {
  long s = seconds > 0 ? static_cast<long>(seconds + 0.5) : 0;
  char buf[32];
  if (s >= 3600)
    std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
  return buf;
}

std::string barLine(const JobView& job, int width) {
  const double percent = std::clamp(job.percent, 0.0, 100.0);
  std::string head = job.id;
  if (!job.name.empty()) head += " " + job.name;
  std::string tail = " " + percentText(percent) + " " + job.state;
  std::string status = job.statusName;
  if (!job.statusDetail.empty()) status += (status.empty() ? "" : ": ") + job.statusDetail;
  std::string times = "  " + formatDuration(job.elapsedSeconds);
  if (!job.finished && job.millisecondsLeft > 0) times += " left " + formatDuration(job.millisecondsLeft / 1000.0);

  // The bar takes what the texts leave, between 10 and 40 columns; the name
  // and the status give way first when the line is narrow.
  const int fixed = displayWidth(tail) + displayWidth(times) + 3;
  int barWidth =
      std::clamp(width - fixed - displayWidth(head) - 1 - (status.empty() ? 0 : displayWidth(status) + 1), 10, 40);
  int room = width - fixed - barWidth - 1;
  if (displayWidth(head) > std::max(room, 8)) head = cut(head, std::max(room, 8));
  room -= displayWidth(head);
  if (!status.empty()) status = room > 1 ? " " + cut(status, room - 1) : "";
  const int filled = static_cast<int>(std::floor(percent / 100.0 * barWidth + 1e-9));
  std::string line =
      head + " [" + std::string(filled, '#') + std::string(barWidth - filled, '.') + "]" + tail + status + times;
  return cut(line, std::max(width, 1));
}

std::string redraw(const std::vector<JobView>& jobs, int width, int previousLines) {
  std::string out;
  if (previousLines > 0) out += "\r\x1b[" + std::to_string(previousLines) + "A";
  // One column short of the width, so a full line never wraps the cursor.
  for (const JobView& job : jobs) out += "\r\x1b[2K" + barLine(job, std::max(width - 1, 20)) + "\n";
  return out;
}

std::string plainLine(const JobView& job) {
  // "45 %" without the padding of the bar's column.
  std::string percent = percentText(job.percent);
  std::string line = job.id + " " + job.state + " " + percent.substr(percent.find_first_not_of(' '));
  if (!job.statusName.empty()) line += " " + job.statusName;
  if (!job.statusDetail.empty()) line += (job.statusName.empty() ? " " : ": ") + job.statusDetail;
  if (!job.finished && job.millisecondsLeft > 0)
    line += " (left " + formatDuration(job.millisecondsLeft / 1000.0) + ")";
  return line;
}

}  // namespace jexctl
