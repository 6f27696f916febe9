// Internal: the locale-independent number texts of the scalar values.
#ifndef JEX_VALUE_INTERNAL_NUMBERS_H
#define JEX_VALUE_INTERNAL_NUMBERS_H

#include <string>

namespace jex::detail {

// Locale-independent number texts.
std::string formatInt(long value);
std::string formatDouble(double value);            // fixed, six decimals
int parseInt(const char* text);                    // saturating at the 32-bit limits
int parseInt(const char* begin, const char* end);  // the same for a piece of text
double parseDouble(const char* text);

// A flag's text as peers write it: "true" or "1" (true), "false" or "0"
// (false), with blanks around; otherwise a number, 1 true and 0 false. False
// when the text says neither, and the flag keeps its value.
bool parseFlag(const char* text, bool* value);

}  // namespace jex::detail

#endif
