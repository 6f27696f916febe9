#include "jex/records/internal/RecordSupport.h"

#include <memory>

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
  } else if (!element.hasChildNodes()) {
    member.setString("");
    member.setNull(false);
  } else {
    JexString wire;
    wire.decode(element);
    std::unique_ptr<JexString> plain(wire.FromBase64());
    member.setString(*plain);
    member.setNull(false);
  }
  JexStringAccess::markLocalText(member);  // read from the reply
}

}  // namespace jex::detail
