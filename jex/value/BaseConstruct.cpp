#include "jex/value/BaseConstruct.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>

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

void appendTextElement(DOM_Element& parent, const char* name, const char* text) { appendTextChild(parent, name, text); }

}  // namespace jex::detail

namespace {
thread_local std::string tNameBuffer;
}  // namespace

namespace {

// Long names (the packaged class names of list entries, over 30
// characters) are held once for the process: the names the library assigns
// are few, and each entry of a list takes its class's name, so keeping one
// copy saves an allocation for every entry. At most kMaxShared distinct
// names are kept; names beyond them get a buffer of their own.
constexpr std::size_t kMaxShared = 1024;

struct SharedNames {
  std::mutex mutex;
  std::unordered_set<std::string> names;
};

SharedNames& sharedNames() {
  static SharedNames* table = new SharedNames;  // never destroyed: names outlive every static object
  return *table;
}

// The names this thread used last, so that a repeated name costs no lock.
struct RecentName {
  const char* text = nullptr;
  std::size_t length = 0;
};
thread_local RecentName tRecent[4];
thread_local unsigned tRecentNext = 0;

const char* sharedName(const char* name, std::size_t n) {
  for (const RecentName& r : tRecent)
    if (r.length == n && std::memcmp(r.text, name, n) == 0) return r.text;
  SharedNames& table = sharedNames();
  const char* found = nullptr;
  {
    std::lock_guard<std::mutex> lock(table.mutex);
    std::string key(name, n);
    auto it = table.names.find(key);
    if (it != table.names.end()) {
      found = it->c_str();
    } else if (table.names.size() < kMaxShared) {
      found = table.names.insert(std::move(key)).first->c_str();
    }
  }
  if (found != nullptr) tRecent[tRecentNext++ % 4] = {found, n};
  return found;
}

}  // namespace

void JexTagName::assign(const char* name) {
  if (name == nullptr) name = "";
  const std::size_t n = ::strnlen(name, 99);
  if (n <= kInline - 1) {
    if (!isLong()) {
      // Held inside already (the name may be a part of this one's own).
      std::memmove(fInline, name, n);
      fInline[n] = '\0';
      return;
    }
    // The name may be this one's own: move it before the buffer goes.
    char copy[kInline];
    std::memcpy(copy, name, n);
    release();
    std::memcpy(fInline, copy, n);
    fInline[n] = '\0';
    return;
  }
  // Shared: the last byte 2, the pointer not owned.
  if (const char* shared = sharedName(name, n)) {
    release();
    std::memcpy(fInline, &shared, sizeof shared);
    fInline[kInline] = 2;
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
  if (fInline[kInline] == 1) delete[] longName();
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
