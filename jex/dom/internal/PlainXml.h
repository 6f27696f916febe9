// Internal: the plain form of a list document, read as a stream of tokens.
//
// The list documents the broker and the library write use a small part of
// XML: an optional declaration in one of two spellings, elements without
// attributes whose names are ASCII letters, digits, '.', '_' and '-', text
// with the five predefined entities and character references, and nothing
// else. Readers that take one pass over such a document (rather than
// parsing it into a tree) read it through PlainXmlReader, which returns
// Other for anything beyond the form: the reader then gives up and the
// document goes to the parser, whose verdict and tree are the reference.
//
// What the reader takes is always well-formed XML with the same meaning as
// the parser gives it: every text it resolves holds XML characters only
// (strict UTF-8, no U+FFFE or U+FFFF, no control character other than tab
// and line feed; a carriage return, which the parser would normalise, is
// left to the parser), never "]]>", and the references resolve as the parser
// resolves them. Balancing start and end tags is the caller's part.
#ifndef JEX_DOM_INTERNAL_PLAINXML_H
#define JEX_DOM_INTERNAL_PLAINXML_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "jex/dom/internal/XmlParser.h"

namespace jex::detail {

// The length of the well-formed UTF-8 sequence of an XML character at
// [b, e) starting with a byte of 0x80 or more; 0 when there is none.
inline std::size_t plainUtf8Sequence(const unsigned char* b, const unsigned char* e) {
  const unsigned char c = b[0];
  std::size_t n;
  unsigned long code;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, code = c & 0x1Fu;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, code = c & 0x0Fu;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, code = c & 0x07u;
  } else {
    return 0;
  }
  if (static_cast<std::size_t>(e - b) < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((b[i] & 0xC0u) != 0x80u) return 0;
    code = (code << 6) | (b[i] & 0x3Fu);
  }
  static constexpr unsigned long kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE ||
      code == 0xFFFF)
    return 0;
  return n;
}

// Appends the text of [b, e), one whole text node, to out with its
// references resolved; false for what the plain form leaves to the parser
// (see above).
inline bool appendPlainText(const char* b, const char* e, std::string& out) {
  const char* const start = b;
  while (b < e) {
    const char* run = b;
    while (b < e && *b != '&' && *b != '>' && static_cast<unsigned char>(*b) >= 0x20 &&
           static_cast<unsigned char>(*b) < 0x80)
      ++b;
    out.append(run, static_cast<std::size_t>(b - run));
    if (b == e) return true;
    const unsigned char c = static_cast<unsigned char>(*b);
    if (c >= 0x80) {
      const std::size_t n = plainUtf8Sequence(reinterpret_cast<const unsigned char*>(b),
                                              reinterpret_cast<const unsigned char*>(e));
      if (n == 0) return false;
      out.append(b, n);
      b += n;
      continue;
    }
    if (*b == '>') {
      if (b - start >= 2 && b[-1] == ']' && b[-2] == ']') return false;
      out += *b++;
      continue;
    }
    if (*b != '&') {
      if (*b != '\t' && *b != '\n') return false;
      out += *b++;
      continue;
    }
    const char* semi = static_cast<const char*>(std::memchr(b, ';', static_cast<std::size_t>(e - b)));
    if (semi == nullptr) return false;
    const std::string_view ref(b + 1, static_cast<std::size_t>(semi - b - 1));
    b = semi + 1;
    if (ref == "lt") {
      out += '<';
    } else if (ref == "gt") {
      out += '>';
    } else if (ref == "amp") {
      out += '&';
    } else if (ref == "apos") {
      out += '\'';
    } else if (ref == "quot") {
      out += '"';
    } else if (ref.size() > 1 && ref[0] == '#') {
      unsigned long code = 0;
      if (!characterReferenceCode(ref.substr(1), code)) return false;
      char u[4];
      const int n = static_cast<int>(putUtf8(u, code) - u);
      out.append(u, static_cast<std::size_t>(n));
    } else {
      return false;
    }
  }
  return true;
}

inline bool isPlainBlank(const char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (b[i] != ' ' && b[i] != '\t' && b[i] != '\n') return false;
  return true;
}

// Whether the n bytes at a and b are the same: names are short, so a word
// at a time beats a call of memcmp.
inline bool plainSameBytes(const char* a, const char* b, std::size_t n) {
  for (; n >= 8; a += 8, b += 8, n -= 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    if (x != y) return false;
  }
  for (; n > 0; ++a, ++b, --n)
    if (*a != *b) return false;
  return true;
}

// The tokens of a document of the plain form, in order.
class PlainXmlReader {
 public:
  enum class Kind { Start, End, Text, Done, Other };

  // Reads text[0, n); the declaration the library and the broker write, in
  // either quotes, is passed over.
  PlainXmlReader(const char* text, std::size_t n) : fP(text), fEnd(text + n) {
    static constexpr std::string_view kSingle = "<?xml version='1.0' encoding='UTF-8'?>";
    static constexpr std::string_view kDouble = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const std::string_view head(text, std::min(n, kSingle.size()));
    if (head == kSingle || head == kDouble) fP += kSingle.size();
  }

  // The next token: a start tag (its name, and whether it closes itself), an
  // end tag (its name), a text (its raw bytes, references unresolved), the
  // end of the text, or something beyond the form.
  Kind next() {
    if (fP >= fEnd) return Kind::Done;
    if (*fP != '<') {
      fBegin = fP;
      const char* lt = static_cast<const char*>(std::memchr(fP, '<', static_cast<std::size_t>(fEnd - fP)));
      fP = lt == nullptr ? fEnd : lt;
      fLength = static_cast<std::size_t>(fP - fBegin);
      return Kind::Text;
    }
    ++fP;
    const bool closing = fP < fEnd && *fP == '/';
    if (closing) ++fP;
    fBegin = fP;
    if (fP >= fEnd || !nameStart(*fP)) return Kind::Other;
    while (fP < fEnd && nameChar(*fP)) ++fP;
    fLength = static_cast<std::size_t>(fP - fBegin);
    while (fP < fEnd && (*fP == ' ' || *fP == '\t' || *fP == '\n')) ++fP;
    if (fP >= fEnd) return Kind::Other;
    fSelfClosing = false;
    if (!closing && *fP == '/') {
      ++fP;
      fSelfClosing = true;
    }
    if (fP >= fEnd || *fP != '>') return Kind::Other;
    ++fP;
    return closing ? Kind::End : Kind::Start;
  }

  // When the next token is the start tag "<name>" or "<name/>" (or the end
  // tag "</name>"), written without white space, takes it as next() would
  // and returns true; otherwise leaves the position as it was. What the
  // readers expect mostly comes in exactly this spelling. name must be a
  // name of the plain form (isName).
  bool takeStart(std::string_view name) {
    const std::size_t n = name.size();
    if (static_cast<std::size_t>(fEnd - fP) < n + 2 || fP[0] != '<' || !plainSameBytes(fP + 1, name.data(), n))
      return false;
    const char* after = fP + 1 + n;
    if (*after == '>') {
      fSelfClosing = false;
      fP = after + 1;
    } else if (*after == '/' && after + 1 < fEnd && after[1] == '>') {
      fSelfClosing = true;
      fP = after + 2;
    } else {
      return false;
    }
    fBegin = fP - (fSelfClosing ? 2 : 1) - n;
    fLength = n;
    return true;
  }
  bool takeEnd(std::string_view name) {
    const std::size_t n = name.size();
    if (static_cast<std::size_t>(fEnd - fP) < n + 3 || fP[0] != '<' || fP[1] != '/' ||
        !plainSameBytes(fP + 2, name.data(), n) || fP[2 + n] != '>')
      return false;
    fBegin = fP + 2;
    fLength = n;
    fP += n + 3;
    return true;
  }

  // Whether name is a name the plain form takes.
  static bool isName(std::string_view name) {
    if (name.empty() || !nameStart(name[0])) return false;
    for (char c : name)
      if (!nameChar(c)) return false;
    return true;
  }

  // The name of a start or end tag, or the raw bytes of a text.
  const char* begin() const { return fBegin; }
  std::size_t length() const { return fLength; }
  std::string_view token() const { return std::string_view(fBegin, fLength); }
  // Whether the start tag closes itself ("<name/>").
  bool selfClosing() const { return fSelfClosing; }

 private:
  static bool nameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
  static bool nameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
  }

  const char* fP;
  const char* fEnd;
  const char* fBegin = nullptr;
  std::size_t fLength = 0;
  bool fSelfClosing = false;
};

}  // namespace jex::detail

#endif
