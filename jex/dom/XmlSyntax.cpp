#include "jex/dom/internal/XmlSyntax.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "jex/dom/internal/XmlParser.h"

namespace jex::detail {
namespace {

// How strictly a character is judged: Char of the grammar, or Char with the
// raw controls (not NUL), U+FFFE and U+FFFF that text and values may carry.
enum class Chars { kStrict, kText };

bool isNameStart(unsigned long c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(unsigned long c) {
  if (c < 0x80) return isNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9');
  return isNameStart(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Byte classes for the loops that run over every byte: kPlain bytes need no
// look (ASCII characters, blanks included, with no meaning there), the
// others do.
enum : unsigned char { kPlain = 0, kLook = 1 };
// ASCII name characters (kNameStart: may also start a name), for names.
enum : unsigned char { kNameStart = 1, kNamePart = 2 };

struct Tables {
  unsigned char text[256];   // content: '<', '&', ']', controls, non-ASCII
  unsigned char value[256];  // attribute values: '<', '&', both quotes, controls, non-ASCII
  unsigned char cdata[256];  // CDATA sections: ']', controls, non-ASCII
  unsigned char name[256];
  Tables() {
    for (int c = 0; c < 256; ++c) {
      const bool plain = (c >= 0x20 && c < 0x80) || c == '\t' || c == '\n' || c == '\r';
      text[c] = plain && c != '<' && c != '&' && c != ']' ? kPlain : kLook;
      value[c] = plain && c != '<' && c != '&' && c != '"' && c != '\'' ? kPlain : kLook;
      cdata[c] = plain && c != ']' ? kPlain : kLook;
      name[c] = c < 0x80 && isNameStart(static_cast<unsigned long>(c))  ? kNameStart
                : c < 0x80 && isNameChar(static_cast<unsigned long>(c)) ? kNamePart
                                                                        : 0;
    }
  }
};
const Tables kTables;

// Eight bytes at a time: whether a word holds a byte of the high half, a
// byte below n (n <= 128), or the byte b. A word with none of the bytes a
// loop looks at is skipped whole (a false alarm only costs the byte loop).
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
inline std::uint64_t word(const unsigned char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline std::uint64_t hasLess(std::uint64_t v, unsigned n) { return (v - kOnes * n) & ~v & kHighBits; }
inline std::uint64_t hasByte(std::uint64_t v, unsigned char b) { return hasLess(v ^ (kOnes * b), 1); }

class Checker {
 public:
  Checker(const char* text, std::size_t size) : b_(reinterpret_cast<const unsigned char*>(text)), n_(size) {}

  // The markup seen ("<" outside CDATA sections, attribute values, comments
  // and processing instructions).
  std::size_t markup() const { return markup_; }

  void run() {
    if (n_ >= 3 && b_[0] == 0xEF && b_[1] == 0xBB && b_[2] == 0xBF) i_ = 3;
    if (at("<?xml") && i_ + 5 < n_ && (isSpace(b_[i_ + 5]) || b_[i_ + 5] == '?')) declaration();
    misc();
    if (i_ >= n_) fail("no document element", i_);
    if (b_[i_] != '<') fail("text outside the document element", i_);
    if (!startTag()) content();
    misc();
    if (i_ < n_) {
      if (b_[i_] == '<' && i_ + 1 < n_ && b_[i_ + 1] != '/' && b_[i_ + 1] != '!' && b_[i_ + 1] != '?')
        fail("more than one document element", i_);
      fail("text outside the document element", i_);
    }
  }

 private:
  [[noreturn]] void fail(const char* what, std::size_t at) const {
    throw XmlParseError(std::string(what) + " at byte " + std::to_string(at));
  }

  bool at(const char* literal) const {
    const std::size_t k = std::strlen(literal);
    return n_ - i_ >= k && std::memcmp(b_ + i_, literal, k) == 0;
  }

  // The character at i_ (decoded from UTF-8) and its length in len; a
  // malformed sequence, NUL, or a character refused at this strictness fails.
  unsigned long decode(Chars chars, std::size_t* len) const {
    const unsigned char c = b_[i_];
    if (c < 0x80) {
      *len = 1;
      if (c >= 0x20 || c == 0x9 || c == 0xA || c == 0xD) return c;
      if (c == 0 || chars == Chars::kStrict) fail("character not allowed in XML", i_);
      return c;
    }
    std::size_t k;
    unsigned long v;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      k = 2;
      v = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      k = 3;
      v = c & 0x0F;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      k = 4;
      v = c & 0x07;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      fail("malformed UTF-8", i_);
    }
    if (n_ - i_ < k) fail("malformed UTF-8", i_);
    for (std::size_t j = 1; j < k; ++j) {
      const unsigned char d = b_[i_ + j];
      if (d < (j == 1 ? lo : 0x80) || d > (j == 1 ? hi : 0xBF)) fail("malformed UTF-8", i_);
      v = (v << 6) | (d & 0x3F);
    }
    if ((v == 0xFFFE || v == 0xFFFF) && chars == Chars::kStrict) fail("character not allowed in XML", i_);
    *len = k;
    return v;
  }

  // Moves i_ past the bytes of content (in text when inCdata is false, in a
  // CDATA section otherwise) that need no look.
  void skipPlain(bool inCdata) {
    const unsigned char* table = inCdata ? kTables.cdata : kTables.text;
    for (;;) {
      while (n_ - i_ >= 8) {
        const std::uint64_t v = word(b_ + i_);
        std::uint64_t look = (v & kHighBits) | hasLess(v, 0x20) | hasByte(v, ']');
        if (!inCdata) look |= hasByte(v, '<') | hasByte(v, '&');
        if (look != 0) break;
        i_ += 8;
      }
      // Byte by byte through the word that held something (blanks below
      // 0x20 need no look either), then on by words again.
      const std::size_t stop = n_ - i_ >= 8 ? i_ + 8 : n_;
      while (i_ < stop && table[b_[i_]] == kPlain) ++i_;
      if (i_ < stop || i_ >= n_) return;
    }
  }

  bool skipSpace() {
    const std::size_t start = i_;
    while (i_ < n_ && isSpace(b_[i_])) ++i_;
    return i_ != start;
  }

  void expect(char c, const char* what) {
    if (i_ >= n_ || b_[i_] != static_cast<unsigned char>(c)) fail(what, i_);
    ++i_;
  }

  // A name at i_; with qualified, a qualified name of Namespaces in XML (at
  // most one colon, between two names without one), otherwise a name
  // without any colon. Returns its length.
  std::size_t name(bool qualified, const char* what) {
    const std::size_t start = i_;
    for (bool colon = false;;) {
      // One part: a name-start character, then name characters.
      if (i_ >= n_) fail(what, start);
      std::size_t len;
      if (kTables.name[b_[i_]] == kNameStart) {
        ++i_;
      } else if (b_[i_] >= 0x80 && isNameStart(decode(Chars::kStrict, &len))) {
        i_ += len;
      } else {
        fail(what, start);
      }
      for (;;) {
        while (i_ < n_ && kTables.name[b_[i_]] != 0) ++i_;  // ASCII, the common case
        if (i_ >= n_ || b_[i_] < 0x80 || !isNameChar(decode(Chars::kStrict, &len))) break;
        i_ += len;
      }
      if (i_ >= n_ || b_[i_] != ':') return i_ - start;
      if (!qualified || colon) fail(what, start);
      colon = true;
      ++i_;
    }
  }

  // A reference at i_ ("&"): one of the five predefined entities, or a
  // character reference to an XML character.
  void reference() {
    const std::size_t start = i_++;
    static const char* const kFail = "undeclared or malformed entity reference";
    if (i_ < n_ && b_[i_] == '#') {
      const std::size_t digits = ++i_;
      while (i_ < n_ && b_[i_] != ';') ++i_;
      unsigned long c = 0;
      if (i_ >= n_ ||
          !characterReferenceCode(std::string_view(reinterpret_cast<const char*>(b_) + digits, i_ - digits), c))
        fail(kFail, start);
      ++i_;
      return;
    }
    static const char* const kNames[] = {"lt;", "gt;", "amp;", "apos;", "quot;"};
    for (const char* k : kNames)
      if (at(k)) {
        i_ += std::strlen(k);
        return;
      }
    fail(kFail, start);
  }

  // The XML declaration at i_ ("<?xml" and a blank or "?").
  void declaration() {
    const std::size_t start = i_;
    static const char* const kFail = "malformed XML declaration";
    i_ += 5;
    auto value = [&](std::size_t* from, std::size_t* length) {
      skipSpace();
      expect('=', kFail);
      skipSpace();
      if (i_ >= n_ || (b_[i_] != '"' && b_[i_] != '\'')) fail(kFail, start);
      const unsigned char quote = b_[i_++];
      *from = i_;
      while (i_ < n_ && b_[i_] != quote) ++i_;
      if (i_ >= n_) fail(kFail, start);
      *length = i_ - *from;
      ++i_;
    };
    std::size_t from, length;
    if (!skipSpace() || !at("version")) fail(kFail, start);
    i_ += 7;
    value(&from, &length);
    if (length < 3 || b_[from] != '1' || b_[from + 1] != '.') fail(kFail, start);
    for (std::size_t j = from + 2; j < from + length; ++j)
      if (b_[j] < '0' || b_[j] > '9') fail(kFail, start);
    bool blank = skipSpace();
    if (blank && at("encoding")) {
      i_ += 8;
      value(&from, &length);
      if (length == 0) fail(kFail, start);
      for (std::size_t j = from; j < from + length; ++j) {
        const unsigned char c = b_[j];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && (j == from || !((c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-'))) fail(kFail, start);
      }
      if (length != 5 || (b_[from] | 0x20) != 'u' || (b_[from + 1] | 0x20) != 't' || (b_[from + 2] | 0x20) != 'f' ||
          b_[from + 3] != '-' || b_[from + 4] != '8')
        throw EncodingRefused(std::string(reinterpret_cast<const char*>(b_ + from), length));
      blank = skipSpace();
    }
    if (blank && at("standalone")) {
      i_ += 10;
      value(&from, &length);
      const std::string sd(reinterpret_cast<const char*>(b_ + from), length);
      if (sd != "yes" && sd != "no") fail(kFail, start);
      skipSpace();
    }
    if (!at("?>")) fail(kFail, start);
    i_ += 2;
  }

  // Blanks, comments and processing instructions beside the document
  // element.
  void misc() {
    for (;;) {
      skipSpace();
      if (at("<!--")) {
        comment();
      } else if (at("<?")) {
        processingInstruction();
      } else if (at("<!DOCTYPE")) {
        throw DoctypeRefused();
      } else {
        return;
      }
    }
  }

  // "<!--" at i_.
  void comment() {
    ++markup_;
    const std::size_t start = i_;
    i_ += 4;
    for (;;) {
      if (i_ >= n_) fail("unterminated comment", start);
      if (b_[i_] == '-' && i_ + 1 < n_ && b_[i_ + 1] == '-') {
        if (i_ + 2 < n_ && b_[i_ + 2] == '>') {
          i_ += 3;
          return;
        }
        fail("\"--\" inside a comment", i_);
      }
      std::size_t len;
      decode(Chars::kStrict, &len);
      i_ += len;
    }
  }

  // "<?" at i_.
  void processingInstruction() {
    ++markup_;
    const std::size_t start = i_;
    i_ += 2;
    const std::size_t length = name(false, "malformed processing instruction target");
    if (length == 3 && (b_[start + 2] | 0x20) == 'x' && (b_[start + 3] | 0x20) == 'm' && (b_[start + 4] | 0x20) == 'l')
      fail(start == 0 || (start == 3 && b_[0] == 0xEF) ? "malformed XML declaration" : "misplaced XML declaration",
           start);
    if (at("?>")) {
      i_ += 2;
      return;
    }
    if (!skipSpace()) fail("malformed processing instruction target", start);
    for (;;) {
      if (i_ >= n_) fail("unterminated processing instruction", start);
      if (b_[i_] == '?' && i_ + 1 < n_ && b_[i_ + 1] == '>') {
        i_ += 2;
        return;
      }
      std::size_t len;
      decode(Chars::kStrict, &len);
      i_ += len;
    }
  }

  // "<![CDATA[" at i_.
  void cdata() {
    ++markup_;
    const std::size_t start = i_;
    i_ += 9;
    for (;;) {
      if (i_ >= n_) fail("unterminated CDATA section", start);
      const unsigned char c = b_[i_];
      if (c == ']' && at("]]>")) {
        i_ += 3;
        return;
      }
      if (kTables.cdata[c] == kPlain || c == ']') {
        ++i_;
        skipPlain(true);
        continue;
      }
      std::size_t len;
      decode(Chars::kText, &len);
      i_ += len;
    }
  }

  // A start tag at i_ ("<" and not "/", "!" or "?"); returns true for an
  // empty-element tag, otherwise records the element as open.
  bool startTag() {
    ++markup_;
    const std::size_t start = i_++;
    const std::size_t nameAt = i_;
    const std::size_t nameLength = name(true, "malformed element name");
    for (;;) {
      const bool blank = skipSpace();
      if (i_ >= n_) fail("unterminated start tag", start);
      if (b_[i_] == '>') {
        ++i_;
        if (open_.size() >= static_cast<std::size_t>(kMaxNestingDepth)) throw NestingTooDeep();
        open_.push_back({nameAt, nameLength});
        return false;
      }
      if (b_[i_] == '/') {
        ++i_;
        expect('>', "malformed start tag");
        if (open_.size() >= static_cast<std::size_t>(kMaxNestingDepth)) throw NestingTooDeep();
        return true;
      }
      if (!blank) fail("malformed start tag", i_);
      name(true, "malformed attribute name");
      skipSpace();
      expect('=', "malformed attribute");
      skipSpace();
      if (i_ >= n_ || (b_[i_] != '"' && b_[i_] != '\'')) fail("malformed attribute value", i_);
      const unsigned char quote = b_[i_++];
      for (;;) {
        if (i_ >= n_) fail("unterminated attribute value", start);
        const unsigned char c = b_[i_];
        if (c == quote) {
          ++i_;
          break;
        }
        if (c == '<') fail("\"<\" in an attribute value", i_);
        if (c == '&') {
          reference();
          continue;
        }
        if (kTables.value[c] == kPlain) {
          ++i_;
          while (i_ < n_ && kTables.value[b_[i_]] == kPlain) ++i_;
          continue;
        }
        std::size_t len;
        decode(Chars::kText, &len);
        i_ += len;
      }
    }
  }

  // "</" at i_: the end tag of the innermost open element.
  void endTag() {
    ++markup_;
    const std::size_t start = i_;
    i_ += 2;
    // The start tag's name, already checked, then a blank or ">": anything
    // else is another name or no name at all.
    const Open& e = open_.back();
    if (n_ - i_ <= e.length || std::memcmp(b_ + i_, b_ + e.at, e.length) != 0 ||
        !(isSpace(b_[i_ + e.length]) || b_[i_ + e.length] == '>'))
      fail("end tag does not match its start tag", start);
    i_ += e.length;
    skipSpace();
    expect('>', "malformed end tag");
    open_.pop_back();
  }

  // The content of the document element, up to its end tag.
  void content() {
    while (!open_.empty()) {
      if (i_ >= n_) fail("unclosed element", open_.back().at - 1);
      const unsigned char c = b_[i_];
      if (kTables.text[c] == kPlain) {
        ++i_;
        skipPlain(false);
        continue;
      }
      if (c == '<') {
        const unsigned char next = i_ + 1 < n_ ? b_[i_ + 1] : 0;
        if (next == '/') {
          endTag();
        } else if (next == '?') {
          processingInstruction();
        } else if (next != '!') {
          startTag();
        } else if (at("<!--")) {
          comment();
        } else if (at("<![CDATA[")) {
          cdata();
        } else if (at("<!DOCTYPE")) {
          throw DoctypeRefused();
        } else {
          fail("malformed markup", i_);
        }
      } else if (c == '&') {
        reference();
      } else if (c == ']') {
        if (at("]]>")) fail("\"]]>\" in text", i_);
        ++i_;
      } else {
        std::size_t len;
        decode(Chars::kText, &len);
        i_ += len;
      }
    }
  }

  struct Open {
    std::size_t at;
    std::size_t length;
  };

  const unsigned char* b_;
  std::size_t n_;
  std::size_t i_ = 0;
  std::size_t markup_ = 0;
  std::vector<Open> open_;
};

}  // namespace

std::size_t checkXmlSyntax(const char* text, std::size_t size) {
  Checker checker(text, size);
  checker.run();
  return checker.markup();
}

}  // namespace jex::detail
