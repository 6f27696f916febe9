#include "jex/records/internal/RecordSupport.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "jex/dom/internal/Document.h"
#include "jex/value/internal/Base64.h"
#include "jex/value/internal/LocalText.h"
#include "jex/value/internal/ValueSupport.h"

namespace jex::detail {

// Written as a text of the Base64 form under the name would write itself
// (the name cut as a tag name is), the form made on the stack when short.
void encodeBase64Member(const JexString& member, const char* name, DOM_Element& into) {
  char cutName[100];
  copyCut(cutName, sizeof cutName, name);
  const char* text = member;
  const std::size_t n = static_cast<unsigned>(std::strlen(text));  // as ToBase64 counts
  char small[512];
  std::unique_ptr<char[]> large;
  char* wire = small;
  if (base64Size(n) > sizeof small) wire = (large = std::make_unique<char[]>(base64Size(n))).get();
  base64Encoded(text, n, wire);
  appendTextElement(into, cutName, wire);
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
  } else if (std::all_of(utf8, utf8 + n, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    // ASCII (as Base64 is) reads as the same local text: decoded in place,
    // as FromBase64 decodes.
    int count = 0;
    std::unique_ptr<char[]> decoded(base64Decode(utf8, &count));
    member.setString(count == 0 ? utf8 : decoded.get());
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
