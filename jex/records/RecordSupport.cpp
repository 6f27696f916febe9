#include "jex/records/internal/RecordSupport.h"

#include <cstring>
#include <memory>

#include "jex/dom/internal/Document.h"
#include "jex/value/internal/LocalText.h"

namespace jex::detail {

void encodeBase64Member(const JexString& member, const char* name, DOM_Element& into) {
  std::unique_ptr<JexString> wire(member.ToBase64());
  encodeMember(*wire, name, into);
}

void decodeBase64Member(const DOM_Element& from, const char* name, JexString& member) {
  const DOM_Element element = from.getFirstElementByTagName(DOMString(name));
  if (element.isNull()) {
    member.setString("");
    member.setNull(true);
    JexStringAccess::markLocalText(member);  // read from the reply
  } else if (!element.hasChildNodes()) {
    readBase64Text(member, nullptr, 0);
  } else {
    const char* text = firstChildValue(element);
    if (text == nullptr) text = "";
    readBase64Text(member, text, std::strlen(text));
  }
}

void readBase64Text(JexString& member, const char* utf8, std::size_t n) {
  if (utf8 == nullptr) {
    member.setString("");
  } else {
    JexString wire;
    JexStringAccess::readUtf8(wire, utf8, n);
    std::unique_ptr<JexString> plain(wire.FromBase64());
    member.setString(*plain);
  }
  member.setNull(false);
  JexStringAccess::markLocalText(member);  // read from the reply
}

}  // namespace jex::detail
