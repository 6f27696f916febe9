// Fuzz target: the list documents of list replies read straight into the
// modern interface's values.
//
// The input (UTF-8 bytes) is the text of the CDATA section of a reply
// member. Every list reader of the client layer reads it; a job list that
// the one pass takes must be read the same through the parser, value for
// value (the pass must take nothing the parser refuses or reads otherwise).
#include "FuzzTarget.h"
#include "jex/JexClientLib.h"
#include "jex/client/internal/FastLists.h"
#include "jex/dom/internal/Document.h"

int fuzzOne(const std::uint8_t* data, std::size_t size) {
  jexfuzz::runInput("client lists", [&] {
    DOM_Document doc = DOM_Document::createDocument();
    DOM_Element member = doc.createElement(DOMString("JobInfosAsString"));
    doc.appendChild(member);
    member.appendChild(doc.createCDATASection(DOMString::fromUTF8(reinterpret_cast<const char*>(data), size)));

    const char* text = jex::detail::firstChildValue(member);
    std::vector<jex::JobInfo> passed;
    if (text != nullptr && jex::detail::readPlainJobInfoList(text, std::strlen(text), passed)) {
      std::vector<jex::JobInfo> parsed;
      try {
        parsed = jex::detail::readJobInfoListParsed(member);
      } catch (const std::exception& e) {
        jexfuzz::fail("the one pass took a job list the parser refuses", e.what());
      }
      if (parsed != passed) jexfuzz::fail("the one pass read a job list otherwise than the parser");
    }
    jexfuzz::guarded([&] { jex::detail::readJobInfoList(member); });
    jexfuzz::guarded([&] { jex::detail::readNameList(member); });
    jexfuzz::guarded([&] { jex::detail::readIdList(member, "JobID"); });
    jexfuzz::guarded([&] { jex::detail::readUserInfoList(member); });
    jexfuzz::guarded([&] { jex::detail::readProfileList(member); });
    jexfuzz::guarded([&] { jex::detail::readProfile(member); });
  });
  return 0;
}
