// Internal: the streamed reading of list documents.
//
// A list reply's CDATA text is a document of its own. When it has the plain
// form the broker and the library write (PlainXml.h), the list is read in
// one pass over the text, straight into new entries, with no tree: each
// entry's class reads its members from the stream by its member table
// (jex/records/internal/StreamedMembers.h), and each member's text goes to
// the same rule its class's decode uses (ValueText.h). Anything else (a
// reference to a multi-reference element, a null mark or any other
// attribute, a member missing where the tree could find its name elsewhere,
// members out of order, comments, other markup) makes the pass give up,
// and the list is read from the parsed tree as before: the entries are the
// same for every text, whichever path read them.
#ifndef JEX_VALUE_INTERNAL_LISTSTREAM_H
#define JEX_VALUE_INTERNAL_LISTSTREAM_H

#include <cstddef>
#include <string>
#include <string_view>

#include "jex/dom/internal/PlainXml.h"

namespace jex::detail {

// The tokens of a list document, with each text's references resolved, and
// the shapes of the elements that members and entries take.
class ListStream {
 public:
  using Kind = PlainXmlReader::Kind;

  ListStream(const char* text, std::size_t n) : fXml(text, n) {}

  // The next token (the one handed back, if any); a text whose references
  // the plain form does not take is Other.
  Kind next() {
    if (fBack) {
      fBack = false;
      return fKind;
    }
    fKind = fXml.next();
    if (fKind == Kind::Text) {
      const char* b = fXml.begin();
      const std::size_t n = fXml.length();
      if (plainRun(b, n) == n) {
        fView = std::string_view(b, n);  // nothing to resolve: read in place
        fCopied = false;
      } else {
        fText.clear();
        if (!appendPlainText(b, b + n, fText)) fKind = Kind::Other;
        fView = fText;
        fCopied = true;
      }
    }
    return fKind;
  }
  // Hands the last token back: the next call of next returns it again.
  void back() { fBack = true; }
  // The name of the last start or end tag.
  std::string_view name() const { return fXml.token(); }
  bool selfClosing() const { return fXml.selfClosing(); }
  // The last text, resolved (UTF-8), in place or in a copy; and the same
  // terminated (copied when it was read in place).
  std::string_view textView() const { return fView; }
  const char* textCString() {
    if (!fCopied) {
      fText.assign(fView.data(), fView.size());
      fView = fText;
      fCopied = true;
    }
    return fText.c_str();
  }
  // Whether the last text was white space alone as written (no reference).
  bool blank() const { return isPlainBlank(fXml.begin(), fXml.length()); }

  // Whether the next token is the start tag of name; anything else is
  // handed back. name must be a name of the plain form
  // (PlainXmlReader::isName).
  bool startOf(std::string_view name) {
    if (!fBack && fXml.takeStart(name)) {
      fKind = Kind::Start;
      return true;
    }
    if (next() == Kind::Start && this->name() == name) return true;
    back();
    return false;
  }
  // Whether the next token is the end tag of name.
  bool endOf(std::string_view name) {
    if (!fBack && fXml.takeEnd(name)) {
      fKind = Kind::End;
      return true;
    }
    return next() == Kind::End && this->name() == name;
  }

  // After the start tag of name: its content up to and with its end tag,
  // when that is nothing ("<name/>", "<name></name>": present becomes
  // false) or one text (present: the text is textView). False for anything
  // else.
  bool textContent(std::string_view name, bool& present) {
    present = false;
    if (selfClosing()) return true;
    const Kind k = next();
    if (k == Kind::End) return this->name() == name;
    if (k != Kind::Text || !endOf(name)) return false;
    present = true;
    return true;
  }
  // The same for a number or flag, which also takes the simple form
  // "<name><iValue>text</iValue></name>".
  bool scalarContent(std::string_view name, bool& present) {
    present = false;
    if (selfClosing()) return true;
    if (startOf("iValue")) {
      if (selfClosing() || next() != Kind::Text || !endOf("iValue") || !endOf(name)) return false;
      present = true;
      return true;
    }
    const Kind k = next();
    if (k == Kind::End) return this->name() == name;
    if (k != Kind::Text || !endOf(name)) return false;
    present = true;
    return true;
  }

 private:
  // The length of the leading bytes of [b, b + n) that are text as they
  // stand: printable ASCII other than '&' and '>'.
  static std::size_t plainRun(const char* b, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
      const unsigned char c = static_cast<unsigned char>(b[i]);
      if (c < 0x20 || c >= 0x80 || c == '&' || c == '>') break;
      ++i;
    }
    return i;
  }

  PlainXmlReader fXml;
  std::string fText;
  std::string_view fView;
  bool fCopied = false;
  Kind fKind = Kind::Done;
  bool fBack = false;
};

// How many list documents this thread has read in one pass and how many
// through the parser (for the trace of a call, which takes the difference).
struct ListPaths {
  long streamed = 0;
  long parsed = 0;
};
ListPaths& listPaths();

// Whether this thread reads list documents in one pass where it can (the
// default); the tests that compare both paths turn it off for one of them.
void setListPassEnabled(bool enabled);
bool listPassEnabled();

}  // namespace jex::detail

#endif
