// Internal: how each scalar value and date reads its text.
//
// A value's decode finds its text in the element it is given and hands it
// to the rule here; the streamed readers of list documents, which find the
// same text without a tree, hand it to the same rule, so that both paths
// store exactly the same value. Texts are UTF-8, terminated where no length
// is given.
#ifndef JEX_VALUE_INTERNAL_VALUETEXT_H
#define JEX_VALUE_INTERNAL_VALUETEXT_H

#include <cstddef>

#include "jex/value/JexDate.h"
#include "jex/value/JexScalars.h"

class JexValueAccess {
 public:
  // The text of a number or flag (of its "iValue" element in the simple
  // form); a flag that is neither 1 nor 0 keeps its value.
  static void readInteger(JexInteger& value, const char* utf8);
  static void readBoolean(JexBoolean& value, const char* utf8);
  static void readLong(JexLong& value, const char* utf8);
  static void readDouble(JexDouble& value, const char* utf8);
  // The text of a date, n bytes: its fields, or the current time for a text
  // that is not a date.
  static void readDate(JexDate& date, const char* utf8, std::size_t n);
};

#endif
