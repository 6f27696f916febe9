#include "jex/dom/DOMString.h"

#include <cstring>

#include "jex/port/CodePage.h"

using namespace jex::detail;

DOMString::DOMString(const char* localText)
    : DOMString(localText, localText ? std::strlen(localText) : 0) {}

DOMString::DOMString(const char* localText, std::size_t n) {
  if (localText != nullptr) fUnits = localToUtf16(localText, n);
}

DOMString::DOMString(const XMLCh* units) {
  if (units != nullptr) fUnits.assign(units);
}

DOMString::DOMString(const XMLCh* units, std::size_t n) {
  if (units != nullptr) fUnits.assign(units, n);
}

DOMString DOMString::fromUTF8(const char* bytes, std::size_t n) {
  return DOMString(utf8ToUtf16(bytes, n));
}

std::string DOMString::transcode() const { return utf16ToLocal(fUnits.data(), fUnits.size()); }

std::string DOMString::toUTF8() const { return utf16ToUtf8(fUnits.data(), fUnits.size()); }

DOMString& DOMString::appendData(const DOMString& other) {
  fUnits += other.fUnits;
  return *this;
}

DOMString& DOMString::operator+=(const char* localText) {
  if (localText != nullptr) fUnits += localToUtf16(localText, std::strlen(localText));
  return *this;
}

bool DOMString::equals(const char* localText) const {
  std::size_t n = localText ? std::strlen(localText) : 0;
  if (n != fUnits.size()) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (fUnits[i] != macRomanToUnicode(static_cast<unsigned char>(localText[i]))) return false;
  return true;
}
