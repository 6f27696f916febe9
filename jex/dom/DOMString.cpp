/*
 * Makes, joins and compares strings kept as UTF-8 bytes. Local text is converted as it comes in
 * and again in transcode, while fromUTF8 checks its bytes and repairs malformed ones before
 * storing them.
 */
#include "jex/dom/DOMString.h"

#include <cstring>

#include "jex/port/internal/CodePage.h"

using namespace jex::detail;

// Null is tested before strlen, which must not be given a null pointer; the length is then 0 and
// the string stays empty.
DOMString::DOMString(const char* localText) : DOMString(localText, localText ? std::strlen(localText) : 0) {}

DOMString::DOMString(const char* localText, std::size_t n) {
  if (localText != nullptr) appendLocalAsUtf8(fBytes, localText, n);
}

DOMString DOMString::fromUTF8(const char* bytes, std::size_t n) {
  if (bytes == nullptr) return DOMString();
  if (isWellFormedUtf8(bytes, n)) return DOMString(Utf8Tag{}, std::string(bytes, n));
  return DOMString(Utf8Tag{}, sanitizedUtf8(bytes, n));
}

DOMString DOMString::fromUTF8(std::string&& bytes) {
  // Well-formed bytes are moved into the new string, not copied.
  if (isWellFormedUtf8(bytes.data(), bytes.size())) return DOMString(Utf8Tag{}, std::move(bytes));
  return DOMString(Utf8Tag{}, sanitizedUtf8(bytes.data(), bytes.size()));
}

std::size_t DOMString::characterCount() const { return utf8CharacterCount(fBytes.data(), fBytes.size()); }

std::string DOMString::transcode() const {
  std::string out;
  appendUtf8AsLocal(out, fBytes.data(), fBytes.size());
  return out;
}

DOMString& DOMString::appendData(const DOMString& other) {
  // Joins bytes without a new check; s.appendData(s) doubles the text.
  fBytes += other.fBytes;
  return *this;
}

DOMString& DOMString::operator+=(const char* localText) {
  if (localText != nullptr) appendLocalAsUtf8(fBytes, localText, std::strlen(localText));
  return *this;
}

bool DOMString::equals(const char* localText) const {
  // Null matches only an empty string and never reaches strlen.
  if (localText == nullptr) return fBytes.empty();
  return localEqualsUtf8(localText, std::strlen(localText), fBytes.data(), fBytes.size());
}
