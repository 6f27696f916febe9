#include "jex/value/BaseConstruct.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "jex/dom/internal/Document.h"
#include "jex/value/internal/ValueSupport.h"

thread_local int BaseConstruct::sReferenceCounter = 0;
thread_local bool BaseConstruct::sInVector = false;

namespace jex::detail {

void copyCut(char* target, std::size_t size, const char* text) {
  if (size == 0) return;
  if (text == nullptr) text = "";
  std::size_t n = ::strnlen(text, size - 1);
  std::memcpy(target, text, n);
  target[n] = '\0';
}

bool readNullMark(BaseConstruct& value, const DOM_Element& element) {
  const char* mark = attributeValue(element, "xsi:null");
  if (mark == nullptr) return false;
  if (std::strcmp(mark, "1") == 0) value.setNull(true);
  return true;
}

DOM_Element appendTextElement(DOM_Element& parent, const char* name, const char* text) {
  DOM_Element e = appendNewElement(parent, name);
  appendLocalText(e, text);
  return e;
}

}  // namespace jex::detail

namespace {
thread_local std::string tNameBuffer;
}  // namespace

void JexTagName::assign(const char* name) {
  if (name == nullptr) name = "";
  const std::size_t n = ::strnlen(name, 99);
  if (n <= kInline - 1) {
    // The name may be this one's own: move it before the buffer goes.
    char copy[kInline];
    std::memcpy(copy, name, n);
    release();
    std::memcpy(fInline, copy, n);
    fInline[n] = '\0';
    return;
  }
  char* own = new char[n + 1];
  std::memcpy(own, name, n);
  own[n] = '\0';
  release();
  std::memcpy(fInline, &own, sizeof own);
  fInline[kInline] = 1;
}

void JexTagName::copyTo(char* buffer) const {
  const char* name = c_str();
  std::memcpy(buffer, name, std::strlen(name) + 1);
}

void JexTagName::release() noexcept {
  if (isLong()) delete[] longName();
  fInline[kInline] = 0;
}

BaseConstruct::BaseConstruct() : fNull(false) {}

BaseConstruct::BaseConstruct(const BaseConstruct& other) : fTagName(other.fTagName), fNull(other.fNull) {}

const BaseConstruct& BaseConstruct::operator=(const BaseConstruct& other) {
  fNull = other.fNull;
  return *this;
}

void BaseConstruct::setTagName(const char* name) { jex::detail::copyTagName(fTagName, name); }

void BaseConstruct::getTagName(char* buffer) const { fTagName.copyTo(buffer); }

void BaseConstruct::incrementSID() { ++sReferenceCounter; }
void BaseConstruct::resetSID() { sReferenceCounter = 0; }
void BaseConstruct::getSID(char* buffer) { std::sprintf(buffer, "sid%d", sReferenceCounter); }
void BaseConstruct::getHrefSID(char* buffer) { std::sprintf(buffer, "#sid%d", sReferenceCounter); }
void BaseConstruct::setIsInVector(bool inVector) { sInVector = inVector; }
bool BaseConstruct::getIsInVector() { return sInVector; }

DOM_Element BaseConstruct::genericEncode(const char* name, const char* type, DOM_Element& parent) {
  if (sInVector && fNull) return parent;
  DOM_Element member = jex::detail::appendNewElement(parent, name);
  if (fNull) {
    jex::detail::setLocalAttribute(member, "xsi:null", "1");
    return member;
  }
  if (sInVector) return member;
  incrementSID();
  char ref[32];
  getHrefSID(ref);
  jex::detail::setLocalAttribute(member, "s:href", ref);
  DOM_Element multiRef = jex::detail::appendNewElement(parent.getParentNode(), type);
  jex::detail::setLocalAttribute(multiRef, "xmlns:ns3", "urn:develop-com:javaclass:com.zarq.jex.utils");
  getSID(ref);
  jex::detail::setLocalAttribute(multiRef, "s:id", ref);
  return multiRef;
}

void BaseConstruct::genericDecode(const char* type, DOM_Element& e) {
  if (e.isNull() || jex::detail::readNullMark(*this, e)) return;
  const char* href = jex::detail::attributeValue(e, "s:href");
  if (href == nullptr) return;
  const char* wanted = std::strstr(href, "sid");
  if (wanted == nullptr) return;
  DOM_Element match = jex::detail::findMultiReference(e, jex::detail::asUtf8(type, tNameBuffer), wanted);
  if (!match.isNull()) e = match;
}

void BaseConstruct::decodeMember(DOM_Element& e, const char* name, BaseConstruct& m) {
  DOM_Element found = jex::detail::firstElementNamed(e, jex::detail::asUtf8(name, tNameBuffer));
  if (found.isNull())
    m.setNull(true);
  else
    m.decode(found);
}
