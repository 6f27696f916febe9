// Small text helpers of the library's tests.
#ifndef JEX_TESTS_SUPPORT_TEXTS_H
#define JEX_TESTS_SUPPORT_TEXTS_H

#include <cstddef>
#include <string>

#include "jex/JexClientLib.h"

namespace jextest {

// The text a JexString holds (its local bytes).
inline std::string text(const JexString& s) { return static_cast<const char*>(s); }

// How often needle stands in haystack, overlapping places included.
inline std::size_t occurrences(const std::string& haystack, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

}  // namespace jextest

#endif
