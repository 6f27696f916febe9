// Internal: helpers every value and record uses to write and read its form:
// bounded copies, the null mark, the in-vector scope, text elements, and
// the scope in which new dates wait for their fields.
#ifndef JEX_VALUE_INTERNAL_VALUESUPPORT_H
#define JEX_VALUE_INTERNAL_VALUESUPPORT_H

#include <cstddef>
#include <exception>

#include "jex/value/BaseConstruct.h"

namespace jex::detail {

// Copies text into a buffer of size bytes, cut to size - 1 characters and
// always terminated (a null text counts as empty).
void copyCut(char* target, std::size_t size, const char* text);
// Stores name as a tag name, cut to 99 characters.
inline void copyTagName(JexTagName& target, const char* name) { target.assign(name); }

// Whether element carries the "xsi:null" mark (whose value "1" marks value
// null): such an element holds nothing more to read.
bool readNullMark(BaseConstruct& value, const DOM_Element& element);

// Raises the in-vector flag for a scope and lowers it again on every exit
// when asked to (also when an exception leaves the scope).
// An exception leaving the scope always lowers the flag.
class InVectorScope {
 public:
  InVectorScope() : fExceptions(std::uncaught_exceptions()) { BaseConstruct::setIsInVector(true); }
  // Whether a normal exit lowers the flag (the outermost list-carrying value
  // does; one written inside another list leaves it raised).
  void lowerOnExit(bool lower) { fLower = lower; }
  ~InVectorScope() {
    if (fLower || std::uncaught_exceptions() > fExceptions) BaseConstruct::setIsInVector(false);
  }
  InVectorScope(const InVectorScope&) = delete;
  InVectorScope& operator=(const InVectorScope&) = delete;

 private:
  int fExceptions;
  bool fLower = true;
};

// Appends to parent an element named name holding one text node (the text
// given as local 8-bit text); inside a streamed list document the element is
// written whole at once.
void appendTextElement(DOM_Element& parent, const char* name, const char* text);

// While a scope is open on a thread, the default dates made there read
// neither the clock nor the zone until their fields are first used (records
// the library creates to decode into open one).
class DatesDecodedLater {
 public:
  DatesDecodedLater();
  ~DatesDecodedLater();
  DatesDecodedLater(const DatesDecodedLater&) = delete;
  DatesDecodedLater& operator=(const DatesDecodedLater&) = delete;

 private:
  bool fOuter;
};

}  // namespace jex::detail

#endif
