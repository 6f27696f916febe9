/*
 * Turns findings, among them list state one input would carry into the next, into a message and an
 * abort.
 */
#include <cstdio>
#include <cstdlib>

#include "FuzzTarget.h"
#include "jex/value/JexList.h"

namespace jexfuzz {

void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "fuzz finding: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
  std::abort();
}

void checkStateAtRest(const char* where) {
  // fail() does not return, so with both wrong only the count is reported.
  if (JexList::getRecurCount() != 0) fail("list recursion count not back at 0", where);
  if (BaseConstruct::getIsInVector()) fail("in-vector flag left raised", where);
}

}  // namespace jexfuzz
