// DOMString: a value string of UTF-8 bytes, the text type of the DOM handle
// layer. Conversions to and from local 8-bit text use the library's one
// Mac OS Roman mapping (jex/port/CodePage.h).
//
// length() counts bytes (the string's units); characterCount() counts
// characters. A DOMString always holds well-formed UTF-8 when it was made
// from local text or through fromUTF8.
#ifndef JEX_DOM_DOMSTRING_H
#define JEX_DOM_DOMSTRING_H

#include <cstddef>
#include <string>

#include "jex/JexExport.h"

class JexDomAccess;

// A string of UTF-8 bytes (see above).
class JEX_API DOMString {
 public:
  DOMString() = default;
  // From local 8-bit text; a null pointer gives the empty string.
  //@{
  DOMString(const char* localText);
  DOMString(const char* localText, std::size_t n);
  //@}

  // From UTF-8 bytes; invalid sequences become U+FFFD.
  //@{
  static DOMString fromUTF8(const char* bytes, std::size_t n);
  static DOMString fromUTF8(const std::string& bytes) { return fromUTF8(bytes.data(), bytes.size()); }
  static DOMString fromUTF8(std::string&& bytes);
  //@}

  // Bytes of UTF-8.
  std::size_t length() const { return fBytes.size(); }
  // Characters (UTF-8 sequences), and whether there are none.
  //@{
  std::size_t characterCount() const;
  bool empty() const { return fBytes.empty(); }
  //@}
  // Byte i (less than length()).
  char charAt(std::size_t i) const { return fBytes[i]; }
  // The bytes, NUL-terminated; valid until the string next changes.
  //@{
  const char* rawBuffer() const { return fBytes.c_str(); }
  const std::string& utf8() const { return fBytes; }
  //@}

  // The text as local 8-bit text (characters without a local form become '?').
  std::string transcode() const;
  // The text as UTF-8 bytes.
  std::string toUTF8() const { return fBytes; }

  // Appends the other string (or local 8-bit text) and returns this one.
  //@{
  DOMString& appendData(const DOMString& other);
  DOMString& operator+=(const DOMString& other) { return appendData(other); }
  DOMString& operator+=(const char* localText);
  //@}

  // The same text: byte for byte, or equal to the local 8-bit text (a null
  // pointer equals the empty string).
  //@{
  bool equals(const DOMString& other) const { return fBytes == other.fBytes; }
  bool equals(const char* localText) const;
  bool operator==(const DOMString& other) const { return equals(other); }
  bool operator!=(const DOMString& other) const { return !equals(other); }
  //@}

 private:
  friend class JexDomAccess;
  struct Utf8Tag {};
  DOMString(Utf8Tag, std::string bytes) : fBytes(std::move(bytes)) {}

  std::string fBytes;
};

#endif
