// How `jexctl wait` shows jobs: pure functions of the jobs' states, so the
// drawing is the same wherever the states come from.
//
// On a terminal every job has one bar line, redrawn in place (the cursor
// goes back up over the lines drawn before, each line is cleared and drawn
// again); a finished job's line stays with its final state. Elsewhere each
// change of a job gives one plain line.
#pragma once

#include <string>
#include <vector>

namespace jexctl {

struct JobView {
  std::string id;
  std::string name;    // may be empty
  std::string state;   // "QUEUED", "PROCESSING", "DONE", ...
  double percent = 0;  // 0..100
  std::string statusName;
  std::string statusDetail;
  double elapsedSeconds = 0;
  long millisecondsLeft = 0;  // 0: not known
  bool finished = false;
};

// "1:05", "12:00:03": minutes and seconds, with hours when there are any.
std::string formatDuration(double seconds);

// One bar line, at most `width` columns (display columns of UTF-8 text):
//   ID NAME [######......]  45 % PROCESSING rendering page 3  0:12 left 0:05
std::string barLine(const JobView& job, int width);

// The bytes that redraw all bars, given how many lines the previous drawing
// left on the screen (0 the first time).
std::string redraw(const std::vector<JobView>& jobs, int width, int previousLines);

// The plain line for one change: "ID STATE 45 % status detail".
std::string plainLine(const JobView& job);

// The number of display columns of a UTF-8 text (one per code point, so
// continuation bytes do not count).
int displayWidth(const std::string& text);

}  // namespace jexctl
