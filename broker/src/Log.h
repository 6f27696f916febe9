// The broker's log: one line per event, written whole under a lock and
// flushed, to standard error or to the file given with --log.
//
// Request lines carry only the method, the result, the status, the time and
// the body sizes; callers never pass request values (names, passwords, Base64
// texts, bodies) to the log.
#pragma once

#include <string>

namespace jexbroker {

// Opens the log file (append). Returns false when it cannot be opened.
bool openLog(const std::string& file);

// Writes "TIME message\n".
void logLine(const std::string& message);

void closeLog();

}  // namespace jexbroker
