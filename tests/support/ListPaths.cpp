/*
 * Decodes one list member under a chosen path setting and describes the outcome in a form that two
 * runs can be compared by. decodeListMember binds a list to a fresh entry vector, decodes into it,
 * and has writtenAgain turn the entries back into text while the fixed clock is still in force.
 * The path switch and the streamed counter live outside the call, so runs must not overlap.
 * listMember builds the input element for such a run.
 */
#include "support/ListPaths.h"

#include <cstring>
#include <exception>
#include <vector>

#include "jex/JexClientLib.h"
#include "jex/dom/internal/Document.h"
#include "jex/port/internal/Clock.h"
#include "jex/value/internal/ListEntries.h"
#include "jex/value/internal/ListStream.h"
#include "jex/value/internal/LocalText.h"

namespace jextest {
namespace {

// Frees the entries under the class's freeing name on every exit.
struct Entries {
  // The lookup result is read at once, so className must be one the lookup knows.
  explicit Entries(const char* className) : freedAs(jex::detail::listEntryClassCreatedAs(className)->freedAs) {}
  ~Entries() { JexList::deleteOUTVector(vector, freedAs); }
  std::vector<BaseConstruct*>* vector = JexList::getNewOUTVector();
  const char* freedAs;
};

// Texts (which lists never write) as their bytes, null flag and mark; the
// records as a list of them writes them.
std::string writtenAgain(std::vector<BaseConstruct*>& entries, const char* className) {
  // The class name alone justifies the cast below. A non-null local text ab gives the line "local
  // [ab]".
  if (std::strcmp(className, "string") == 0) {
    std::string out;
    for (BaseConstruct* e : entries) {
      const JexString& text = *static_cast<JexString*>(e);
      out += std::string(text.isNull() ? "null " : "") + (JexStringAccess::isLocalText(text) ? "local " : "") +
             "[" + static_cast<const char*>(text) + "]\n";
    }
    return out;
  }
  DOM_Document document = DOM_Document::createDocument();
  DOM_Element root = document.createElement(DOMString("r"));
  document.appendChild(root);
  JexVector list(&entries);
  list.setTagName("written");
  list.setClassName(className);
  list.encode(root);
  const char* text = jex::detail::firstChildValue(root.getFirstChild());
  return text != nullptr ? text : "";
}

}  // namespace

ListOutcome decodeListMember(const DOM_Element& member, const char* className, bool passAllowed) {
  ListOutcome outcome;
  jex::detail::FixedClock clock(1700000000, 123);
  Entries entries(className);
  // The counter is shared by all decodes, so only its change across this one tells whether the
  // pass read the list.
  const long before = jex::detail::listPaths().streamed;
  jex::detail::setListPassEnabled(passAllowed);
  try {
    JexVector list(entries.vector);
    list.setTagName(className);
    list.setClassName(className);
    list.decode(member);
  } catch (const std::exception& e) {
    outcome.raised = true;
    outcome.error = e.what();
  } catch (...) {
    outcome.raised = true;
    outcome.error = "an exception";
  }
  // Reached after a raise too, since both handlers fall through; otherwise a refused pass would
  // stay off for later decodes.
  jex::detail::setListPassEnabled(true);
  outcome.streamed = jex::detail::listPaths().streamed != before;
  // After a raise this still counts and writes whatever entries the decode had already added.
  outcome.entries = entries.vector->size();
  outcome.written = writtenAgain(*entries.vector, className);
  return outcome;
}

DOM_Element listMember(const std::string& text) {
  DOM_Document document = DOM_Document::createDocument();
  DOM_Element member = document.createElement(DOMString("ListAsString"));
  document.appendChild(member);
  member.appendChild(document.createCDATASection(DOMString::fromUTF8(text.data(), text.size())));
  return member;
}

}  // namespace jextest
