// The XML text writer: turns a document tree into XML text, appended to an
// output byte stream (a growable byte buffer).
//
// writeNode writes local 8-bit text (Mac OS Roman). writeNodeUtf8 writes the
// same text as UTF-8, byte for byte what converting writeNode's output to
// UTF-8 gives (a character without a local form becomes '?'), in one pass.
//
// No indentation is written; the only line feeds are the one after the
// declaration and one after each child of a document. Text and attribute
// values escape '"', '&', '<' and '>', and write a carriage return as the
// character reference "&#xD;" (written as it is, the reader's line-end
// normalisation would turn it into a line feed); names, CDATA content,
// comments and processing-instruction data are written as they are.
// Attributes are written in the order of the element's attribute list.
#ifndef JEX_DOM_INTERNAL_XMLWRITER_H
#define JEX_DOM_INTERNAL_XMLWRITER_H

#include <initializer_list>
#include <string>

#include "jex/dom/DOM.h"

namespace jex::detail {

using XmlOutput = std::string;

// What the writer writes in place of a character of a text or attribute
// value: the escape of '"', '&', '<', '>', and a carriage return as the
// character reference "&#xD;" (written as it is, a parser's line-end
// normalisation would turn it into a line feed); null for every other
// character.
inline const char* escapeOf(char c) {
  switch (c) {
    case '"':
      return "&quot;";
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '\r':
      return "&#xD;";
    default:
      return nullptr;
  }
}

// Whether the writer writes something else in place of a byte of text or
// attribute value: one of the escaped characters above, or a byte that is
// not ASCII or the terminator (these end a run of bytes copied as they are).
struct EscapeTable {
  bool stops[256];
  constexpr EscapeTable() : stops() {
    for (int c = 0x80; c < 256; ++c) stops[c] = true;
    for (unsigned char c : {'\0', '"', '&', '<', '>', '\r'}) stops[c] = true;
  }
};
inline constexpr EscapeTable kEscapeStops{};

// The end of the run of bytes from p that are copied as they are (ASCII
// that needs no escape).
inline const char* plainRunEnd(const char* p) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
  while (!kEscapeStops.stops[*u]) ++u;
  return reinterpret_cast<const char*>(u);
}

// Writes the node and its subtree; returns the stream for chaining.
XmlOutput& writeNode(XmlOutput& out, const DOM_Node& node);
XmlOutput& writeNodeUtf8(XmlOutput& out, const DOM_Node& node);

}  // namespace jex::detail

#endif
