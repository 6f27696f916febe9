#include "jex/value/JexString.h"

#include <cstring>

#include "jex/dom/internal/Document.h"
#include "jex/port/internal/CodePage.h"
#include "jex/value/internal/Base64.h"
#include "jex/value/internal/LocalText.h"
#include "jex/value/internal/ValueSupport.h"

namespace {
// A text's first buffer holds at least 256 bytes, so short texts never
// reallocate; a larger text gets a buffer of its length plus 256. Until a
// text first holds something, it shares one empty text and owns no buffer
// (so records whose texts stay empty cost no allocation).
constexpr int kGrowth = 256;
char kEmptyText[1] = {'\0'};  // never written: only owned buffers are
}  // namespace

JexString::JexString() : fText(kEmptyText), fCapacity(0) {}

JexString::JexString(const char* text) : JexString() { setString(text); }

JexString::JexString(const JexString& other)
    : BaseConstruct(other), fText(kEmptyText), fCapacity(0), fOwnTag(other.fOwnTag) {
  assignText(other.fText);
  setLocalMark(other.localMark());
}

JexString::~JexString() {
  if (capacity() > 0) delete[] fText;
}

// Afterwards the text owns a buffer of at least n + 1 bytes.
void JexString::makeRoom(int n, bool keep) {
  if (capacity() >= n + 1) return;
  int size = n + kGrowth;
  char* buffer = new char[size];
  if (keep)
    std::memcpy(buffer, fText, std::strlen(fText) + 1);
  else
    buffer[0] = '\0';
  if (capacity() > 0) delete[] fText;
  fText = buffer;
  setCapacity(size);
}

void JexString::adopt(char* buffer, int size) {
  if (capacity() > 0) delete[] fText;
  fText = buffer;
  setCapacity(size);
}

// The caller's own bytes: the text is no longer the library's local text.
void JexString::setString(const char* text) {
  assignText(text);
  setLocalMark(false);
}

// Stores a copy of text; the mark is the caller's business.
void JexString::assignText(const char* text) {
  if (text == nullptr) text = "";
  if (text == fText) return;
  std::size_t n = std::strlen(text);
  if (n == 0 && capacity() == 0) return;  // already the empty text
  // The text may lie inside the buffer (a pointer into this text's own
  // characters): the copy tolerates the overlap.
  if (capacity() >= static_cast<int>(n) + 1) {
    std::memmove(fText, text, n + 1);
    return;
  }
  char* old = capacity() > 0 ? fText : nullptr;
  char* buffer = new char[n + kGrowth];
  std::memcpy(buffer, text, n + 1);
  delete[] old;
  fText = buffer;
  setCapacity(static_cast<int>(n) + kGrowth);
}

const JexString& JexString::operator=(const char* text) {
  setString(text);
  fOwnTag.clear();
  fNull = false;
  return *this;
}

const JexString& JexString::operator=(const JexString& other) {
  if (this == &other) return *this;
  assignText(other.fText);
  setLocalMark(other.localMark());
  fOwnTag = other.fOwnTag;
  fNull = other.fNull;
  return *this;
}

bool JexString::operator==(const char* text) const { return std::strcmp(fText, text ? text : "") == 0; }

bool JexString::operator==(const JexString& other) const { return std::strcmp(fText, other.fText) == 0; }

int JexString::length() const { return static_cast<int>(std::strlen(fText)); }

char* JexString::getChars() const {
  std::size_t n = std::strlen(fText);
  char* copy = new char[n + 1];
  std::memcpy(copy, fText, n + 1);
  return copy;
}

char* JexString::getChars(char* buffer, int size) const {
  std::size_t n = std::strlen(fText);
  if (buffer == nullptr || size < 0 || n + 1 > static_cast<std::size_t>(size)) return nullptr;
  std::memcpy(buffer, fText, n + 1);
  return buffer;
}

void JexString::disposeChars(char* chars) { delete[] chars; }

void JexString::setTagName(const char* name) { jex::detail::copyTagName(fOwnTag, name); }

void JexString::getTagName(char* buffer) const { fOwnTag.copyTo(buffer); }

void JexString::encode(DOM_Element& parent) {
  if (fNull) {
    genericEncode(fOwnTag, "", parent);
    return;
  }
  jex::detail::appendTextElement(parent, fOwnTag, static_cast<const char*>(fText));
}

void JexString::decode(DOM_Element element) {
  if (!element.hasChildNodes()) return;
  const char* text = jex::detail::firstChildValue(element);
  if (text == nullptr) text = "";
  JexStringAccess::readUtf8(*this, text, std::strlen(text));
}

// Local text never takes more bytes than its UTF-8 form.
void JexStringAccess::readUtf8(JexString& s, const char* text, std::size_t n) {
  s.setLocalMark(true);
  if (n == 0 && s.capacity() == 0) return;  // already the empty text
  s.makeRoom(static_cast<int>(n), false);
  jex::detail::utf8ToLocalBounded(text, n, s.fText, n + 1);
}

JexString& JexString::convertToUTF8() {
  int size = 3 * length() + 1;
  char* buffer = new char[size]();
  localToUTF8(fText, buffer, size, 0);
  adopt(buffer, size);
  setLocalMark(false);
  return *this;
}

JexString& JexString::convertToMultiByte() {
  int size = 3 * length() + 1;
  char* buffer = new char[size]();
  utf8ToLocal(fText, buffer, size, 0);
  adopt(buffer, size);
  setLocalMark(true);
  return *this;
}

JexString* JexString::ToBase64() const {
  char* encoded = base64Encode(fText, static_cast<unsigned>(std::strlen(fText)));
  JexString* result = new JexString(encoded);
  delete[] encoded;
  return result;
}

JexString* JexString::FromBase64() const {
  int count = 0;
  char* decoded = base64Decode(fText, &count);
  JexString* result = new JexString(count == 0 ? fText : decoded);
  delete[] decoded;
  return result;
}

JexString JexString::fromUTF8(const char* utf8) {
  JexString text;
  if (utf8 != nullptr) text.assignText(jex::detail::utf8ToLocalText(utf8, std::strlen(utf8)).c_str());
  text.setLocalMark(true);
  return text;
}

JexString JexString::fromUTF8(const std::string& utf8) {
  JexString text;
  text.assignText(jex::detail::utf8ToLocalText(utf8.data(), utf8.size()).c_str());
  text.setLocalMark(true);
  return text;
}

std::string JexString::toUTF8() const { return jex::detail::localToUtf8(fText, std::strlen(fText)); }
