// DOMString: a value string of UTF-16 code units, the text type of the DOM
// handle layer. Conversions to and from local 8-bit text use the library's
// one Mac OS Roman mapping (jex/port/CodePage.h).
#ifndef JEX_DOM_DOMSTRING_H
#define JEX_DOM_DOMSTRING_H

#include <cstddef>
#include <string>

#include <xercesc/util/XercesDefs.hpp>

#include "jex/JexExport.h"

class JEX_API DOMString {
 public:
  DOMString() = default;
  // From local 8-bit text; a null pointer gives the empty string.
  DOMString(const char* localText);
  DOMString(const char* localText, std::size_t n);
  // From UTF-16 code units (a null pointer gives the empty string).
  DOMString(const XMLCh* units);
  DOMString(const XMLCh* units, std::size_t n);
  explicit DOMString(std::u16string units) : fUnits(std::move(units)) {}

  // From UTF-8 bytes; invalid sequences become U+FFFD.
  static DOMString fromUTF8(const char* bytes, std::size_t n);

  std::size_t length() const { return fUnits.size(); }
  bool empty() const { return fUnits.empty(); }
  XMLCh charAt(std::size_t i) const { return fUnits[i]; }
  // The units, NUL-terminated; valid until the string next changes.
  const XMLCh* rawBuffer() const { return fUnits.c_str(); }
  const std::u16string& units() const { return fUnits; }

  // The text as local 8-bit text (characters without a local form become '?').
  std::string transcode() const;
  // The text as UTF-8 bytes.
  std::string toUTF8() const;

  DOMString& appendData(const DOMString& other);
  DOMString& operator+=(const DOMString& other) { return appendData(other); }
  DOMString& operator+=(const char* localText);

  bool equals(const DOMString& other) const { return fUnits == other.fUnits; }
  bool equals(const char* localText) const;
  bool operator==(const DOMString& other) const { return equals(other); }
  bool operator!=(const DOMString& other) const { return !equals(other); }

 private:
  std::u16string fUnits;
};

#endif
