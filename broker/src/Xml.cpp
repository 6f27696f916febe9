#include "Xml.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>

namespace jexbroker {

namespace {

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The encoding named in an XML declaration, if any, is UTF-8.
bool declaredEncodingIsUtf8(std::string_view text) {
  if (!startsWith(text, "<?xml")) return true;
  std::size_t end = text.find("?>");
  if (end == std::string_view::npos) return true;  // the reader reports it
  std::string_view decl = text.substr(0, end);
  std::size_t at = decl.find("encoding");
  if (at == std::string_view::npos) return true;
  std::size_t q = decl.find_first_of("'\"", at);
  if (q == std::string_view::npos) return false;
  std::size_t q2 = decl.find(decl[q], q + 1);
  if (q2 == std::string_view::npos) return false;
  std::string enc(decl.substr(q + 1, q2 - q - 1));
  std::transform(enc.begin(), enc.end(), enc.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return enc == "UTF-8";
}

// Well-formed UTF-8 made only of characters XML 1.0 allows.
bool validCharacters(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    unsigned c = *p;
    if (c < 0x80) {
      if (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) return false;
      ++p;
      continue;
    }
    int extra;
    char32_t cp;
    if (c >= 0xC2 && c <= 0xDF)
      extra = 1, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF)
      extra = 2, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4)
      extra = 3, cp = c & 0x07;
    else
      return false;
    if (end - p <= extra) return false;
    for (int k = 1; k <= extra; ++k) {
      if ((p[k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[k] & 0x3F);
    }
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))) return false;
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF) return false;
    p += extra + 1;
  }
  return true;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The name characters of XML 1.0 (fifth edition), by code point.
bool isNameStartCode(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}
bool isNameCode(char32_t c) {
  return isNameStartCode(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// The character at s[i] of text already checked as UTF-8; its length in len.
char32_t codeAt(std::string_view s, std::size_t i, std::size_t* len) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    *len = 1;
    return c;
  }
  const std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
  char32_t v = c & (n == 4 ? 0x07 : n == 3 ? 0x0F : 0x1F);
  for (std::size_t k = 1; k < n; ++k) v = (v << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  *len = n;
  return v;
}

const std::string kNoNamespace;
const std::string kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
const std::string kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

struct Refused {
  const char* why;
};

}  // namespace

// One pass over the text; every step moves forward, so the work is linear
// in the input (attribute checks are bounded by kMaxAttributes squared per
// element).
class XmlReader {
 public:
  XmlReader(std::string_view text, XmlDoc& doc) : s_(text), doc_(doc) { bindings_["xml"].push_back(&kXmlNamespace); }

  void run() {
    if (startsWith(s_, "<?xml") && s_.size() > 5 && (isSpace(s_[5]) || s_[5] == '?')) declaration();
    misc();
    if (at_ >= s_.size() || s_[at_] != '<') fail("document has no element");
    element();
    while (!stack_.empty()) content();
    misc();
    if (at_ != s_.size()) fail("content after the document element");
  }

 private:
  struct Frame {
    XElem* e;
    int declarations;  // namespace bindings this element pushed
    bool seenChild;
  };

  [[noreturn]] void fail(const char* why) { throw Refused{why}; }
  bool more() const { return at_ < s_.size(); }
  bool ahead(std::string_view t) const { return s_.compare(at_, t.size(), t) == 0; }
  void expect(std::string_view t, const char* why) {
    if (!ahead(t)) fail(why);
    at_ += t.size();
  }
  void skipSpace() {
    while (more() && isSpace(s_[at_])) ++at_;
  }

  // A name: with qualified, a qualified name of Namespaces in XML (a local
  // name, or a prefix and a local name joined by one colon), otherwise a
  // name without a colon. Each part starts with a name-start character.
  std::string_view name(bool qualified = true) {
    const std::size_t from = at_;
    bool partStart = true;
    bool colon = false;
    while (more()) {
      if (s_[at_] == ':') {
        if (!qualified || colon || partStart) fail("malformed XML name");
        colon = true;
        partStart = true;
        ++at_;
        continue;
      }
      std::size_t len;
      const char32_t c = codeAt(s_, at_, &len);
      if (partStart ? !isNameStartCode(c) : !isNameCode(c)) {
        if (partStart) fail("malformed XML name");
        break;
      }
      partStart = false;
      at_ += len;
    }
    if (partStart) fail("malformed XML name");
    return s_.substr(from, at_ - from);
  }

  // The XML declaration at the start: version, then optionally encoding and
  // standalone, in that order.
  void declaration() {
    at_ += 5;
    auto value = [&]() {
      skipSpace();
      expect("=", "malformed XML declaration");
      skipSpace();
      if (!more() || (s_[at_] != '"' && s_[at_] != '\'')) fail("malformed XML declaration");
      const char q = s_[at_++];
      const std::size_t end = s_.find(q, at_);
      if (end == std::string_view::npos) fail("malformed XML declaration");
      const std::string_view v = s_.substr(at_, end - at_);
      at_ = end + 1;
      return v;
    };
    auto spaced = [&]() {
      const std::size_t from = at_;
      skipSpace();
      return at_ != from;
    };
    if (!spaced() || !ahead("version")) fail("malformed XML declaration");
    at_ += 7;
    const std::string_view version = value();
    if (version.size() < 3 || version.substr(0, 2) != "1." ||
        version.find_first_not_of("0123456789", 2) != std::string_view::npos)
      fail("malformed XML declaration");
    bool blank = spaced();
    if (blank && ahead("encoding")) {
      at_ += 8;
      const std::string_view enc = value();
      auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
      if (enc.empty() || !letter(enc[0])) fail("malformed XML declaration");
      for (char c : enc)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '.' && c != '_' && c != '-')
          fail("malformed XML declaration");
      blank = spaced();
    }
    if (blank && ahead("standalone")) {
      at_ += 10;
      const std::string_view sd = value();
      if (sd != "yes" && sd != "no") fail("malformed XML declaration");
      skipSpace();
    }
    expect("?>", "malformed XML declaration");
  }

  // Comments, processing instructions and white space outside the document
  // element.
  void misc() {
    for (;;) {
      skipSpace();
      if (ahead("<!--"))
        comment();
      else if (ahead("<?"))
        skipPi();
      else if (ahead("<!DOCTYPE"))
        fail("document type declarations are refused");
      else if (ahead("<!"))
        fail("malformed markup declaration");
      else
        return;
    }
  }

  void comment() {
    at_ += 4;
    std::size_t dash = s_.find("--", at_);
    if (dash == std::string_view::npos) fail("unterminated comment");
    if (dash + 2 >= s_.size() || s_[dash + 2] != '>') fail("\"--\" inside a comment");
    at_ = dash + 3;
  }

  // A processing instruction: a target without a colon that is not "xml" in
  // any case, then nothing or white space and the data.
  void skipPi() {
    at_ += 2;
    std::string_view target = name(false);
    auto low = [&](std::size_t k) { return std::tolower(static_cast<unsigned char>(target[k])); };
    if (target.size() == 3 && low(0) == 'x' && low(1) == 'm' && low(2) == 'l') fail("misplaced XML declaration");
    if (!ahead("?>") && !(more() && isSpace(s_[at_]))) fail("malformed processing instruction");
    std::size_t end = s_.find("?>", at_);
    if (end == std::string_view::npos) fail("unterminated processing instruction");
    at_ = end + 2;
  }

  // A reference after "&": one of the five predefined entities or a
  // character reference.
  void reference(std::string& out) {
    ++at_;
    if (ahead("#")) {
      ++at_;
      bool hex = ahead("x");
      if (hex) ++at_;
      char32_t v = 0;
      std::size_t digits = 0;
      while (more() && s_[at_] != ';') {
        char c = s_[at_];
        int d;
        if (c >= '0' && c <= '9')
          d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
          d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
          d = c - 'A' + 10;
        else
          fail("malformed character reference");
        v = v * (hex ? 16 : 10) + static_cast<char32_t>(d);
        if (v > 0x10FFFF) fail("character reference out of range");
        ++digits;
        ++at_;
      }
      if (!more() || digits == 0) fail("malformed character reference");
      ++at_;
      bool ok = v == 0x9 || v == 0xA || v == 0xD || (v >= 0x20 && v <= 0xD7FF) || (v >= 0xE000 && v <= 0xFFFD) ||
                (v >= 0x10000 && v <= 0x10FFFF);
      if (!ok) fail("character reference to a character XML does not allow");
      appendUtf8(out, v);
      return;
    }
    static const std::pair<std::string_view, char> kEntities[] = {
        {"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}, {"apos;", '\''}, {"quot;", '"'}};
    for (const auto& [n, c] : kEntities) {
      if (ahead(n)) {
        at_ += n.size();
        out += c;
        return;
      }
    }
    fail("reference to an undeclared entity");
  }

  // Appends s_[from, to) with line ends normalised to LF.
  static void appendNormalised(std::string& out, std::string_view raw) {
    std::size_t i = 0;
    while (i < raw.size()) {
      std::size_t cr = raw.find('\r', i);
      if (cr == std::string_view::npos) {
        out.append(raw.substr(i));
        return;
      }
      out.append(raw.substr(i, cr - i));
      out += '\n';
      i = cr + 1;
      if (i < raw.size() && raw[i] == '\n') ++i;
    }
  }

  std::string attributeValue() {
    if (!more() || (s_[at_] != '"' && s_[at_] != '\'')) fail("attribute value not quoted");
    char q = s_[at_++];
    std::string v;
    for (;;) {
      if (!more()) fail("unterminated attribute value");
      char c = s_[at_];
      if (c == q) {
        ++at_;
        return v;
      }
      if (c == '<') fail("\"<\" in an attribute value");
      if (c == '&') {
        reference(v);
      } else if (c == '\r') {
        v += ' ';
        ++at_;
        if (ahead("\n")) ++at_;
      } else {
        v += (c == '\t' || c == '\n') ? ' ' : c;
        ++at_;
      }
    }
  }

  const std::string* resolve(std::string_view prefix) {
    auto it = bindings_.find(std::string(prefix));
    if (it == bindings_.end() || it->second.empty()) {
      if (prefix.empty()) return &kNoNamespace;
      fail("namespace prefix not declared");
    }
    return it->second.back();
  }

  static std::string_view prefixOf(std::string_view qname) {
    std::size_t colon = qname.find(':');
    return colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon);
  }

  // A start tag (at "<"), with its attributes and namespace declarations.
  void element() {
    if (static_cast<int>(stack_.size()) >= kMaxDepth) fail("elements nested too deeply");
    if (++elements_ > kMaxElements) fail("too many elements");
    ++at_;
    doc_.elems_.emplace_back();
    XElem* e = &doc_.elems_.back();
    e->name = std::string(name());
    for (;;) {
      bool spaced = more() && isSpace(s_[at_]);
      skipSpace();
      if (!more()) fail("unterminated start tag");
      if (s_[at_] == '>' || ahead("/>")) break;
      if (!spaced) fail("attributes must be separated by white space");
      if (static_cast<int>(e->attrs.size()) >= kMaxAttributes) fail("too many attributes");
      std::string attr(name());
      skipSpace();
      expect("=", "attribute without a value");
      skipSpace();
      std::string value = attributeValue();
      for (const auto& a : e->attrs)
        if (a.first == attr) fail("duplicate attribute");
      e->attrs.emplace_back(std::move(attr), std::move(value));
    }
    int declared = 0;
    for (const auto& [attr, value] : e->attrs) {
      std::string_view a = attr;
      if (a != "xmlns" && !startsWith(a, "xmlns:")) continue;
      std::string prefix = a == "xmlns" ? std::string() : std::string(a.substr(6));
      if (!prefix.empty() && value.empty()) fail("namespace prefix bound to no name");
      if (prefix == "xmlns") fail("the xmlns prefix cannot be declared");
      if (prefix == "xml" ? value != kXmlNamespace : value == kXmlNamespace)
        fail("the xml prefix and its namespace go only together");
      if (value == kXmlnsNamespace) fail("the xmlns namespace cannot be declared");
      if (++declarations_ > kMaxNamespaceDeclarations) fail("too many namespace declarations");
      doc_.uris_.push_back(value);
      bindings_[prefix].push_back(&doc_.uris_.back());
      declaredPrefixes_.push_back(std::move(prefix));
      ++declared;
    }
    std::string_view ep = prefixOf(e->name);
    if (ep == "xmlns") fail("element in the xmlns namespace");
    e->ns = resolve(ep);
    // Each attribute once by namespace and local name too.
    std::vector<std::pair<const std::string*, std::string_view>> expanded;
    for (const auto& a : e->attrs) {
      std::string_view p = prefixOf(a.first);
      if (p.empty() || p == "xmlns") continue;
      const std::string* uri = resolve(p);
      const std::string_view local = std::string_view(a.first).substr(p.size() + 1);
      for (const auto& [u, l] : expanded)
        if (l == local && *u == *uri) fail("duplicate attribute");
      expanded.emplace_back(uri, local);
    }
    if (stack_.empty()) {
      doc_.root_ = e;
    } else {
      Frame& parent = stack_.back();
      parent.seenChild = true;
      if (parent.e->lastChild)
        parent.e->lastChild->next = e;
      else
        parent.e->firstChild = e;
      parent.e->lastChild = e;
    }
    stack_.push_back(Frame{e, declared, false});
    if (ahead("/>")) {
      at_ += 2;
      close();
    } else {
      ++at_;
    }
  }

  void close() {
    Frame& f = stack_.back();
    for (int k = 0; k < f.declarations; ++k) {
      bindings_[declaredPrefixes_.back()].pop_back();
      declaredPrefixes_.pop_back();
    }
    stack_.pop_back();
  }

  // What follows inside the innermost open element: text, a child, a CDATA
  // section, a comment, a processing instruction or the end tag.
  void content() {
    if (!more()) fail("document ends inside an element");
    Frame& f = stack_.back();
    char c = s_[at_];
    if (c != '<') {
      std::size_t from = at_;
      std::string& out = f.e->text;
      if (!f.seenChild) {
        f.seenChild = true;
        f.e->firstIsCdata = false;
      }
      while (more() && s_[at_] != '<') {
        if (s_[at_] == '&') {
          appendNormalised(out, s_.substr(from, at_ - from));
          reference(out);
          from = at_;
        } else if (s_[at_] == '>' && at_ >= from + 2 && s_.compare(at_ - 2, 2, "]]") == 0) {
          fail("\"]]>\" in text");
        } else {
          ++at_;
        }
      }
      appendNormalised(out, s_.substr(from, at_ - from));
      return;
    }
    if (ahead("</")) {
      at_ += 2;
      std::string_view n = name();
      if (n != f.e->name) fail("end tag does not match its start tag");
      skipSpace();
      expect(">", "malformed end tag");
      close();
    } else if (ahead("<![CDATA[")) {
      at_ += 9;
      std::size_t end = s_.find("]]>", at_);
      if (end == std::string_view::npos) fail("unterminated CDATA section");
      std::size_t before = f.e->text.size();
      appendNormalised(f.e->text, s_.substr(at_, end - at_));
      if (!f.seenChild) {
        f.seenChild = true;
        f.e->firstIsCdata = true;
        f.e->firstCdataSize = f.e->text.size() - before;
      }
      at_ = end + 3;
    } else if (ahead("<!--")) {
      comment();
    } else if (ahead("<?")) {
      skipPi();
    } else if (ahead("<!DOCTYPE")) {
      fail("document type declarations are refused");
    } else if (ahead("<!")) {
      fail("markup declaration inside an element");
    } else {
      element();
    }
  }

  std::string_view s_;
  std::size_t at_ = 0;
  XmlDoc& doc_;
  std::vector<Frame> stack_;
  std::unordered_map<std::string, std::vector<const std::string*>> bindings_;
  std::vector<std::string> declaredPrefixes_;
  int elements_ = 0;
  int declarations_ = 0;
};

std::unique_ptr<XmlDoc> parseXml(std::string_view text, std::string& why) {
  if (text.empty()) {
    why = "empty document";
    return nullptr;
  }
  std::string_view body = text;
  if (startsWith(body, "\xEF\xBB\xBF")) body.remove_prefix(3);
  unsigned char c0 = static_cast<unsigned char>(body.empty() ? 0 : body[0]);
  if (c0 == 0x00 || c0 == 0xFE || c0 == 0xFF) {
    why = "document is not UTF-8";
    return nullptr;
  }
  if (!declaredEncodingIsUtf8(body)) {
    why = "declared encoding is not UTF-8";
    return nullptr;
  }
  if (!validCharacters(body)) {
    why = "malformed UTF-8 or a character XML does not allow";
    return nullptr;
  }
  auto doc = std::make_unique<XmlDoc>();
  try {
    XmlReader(body, *doc).run();
  } catch (const Refused& r) {
    why = r.why;
    return nullptr;
  }
  return doc;
}

bool firstChildCdata(const XElem* e, std::string& out) {
  if (!e->firstIsCdata) return false;
  out = e->text.substr(0, e->firstCdataSize);
  return true;
}

bool attribute(const XElem* e, std::string_view qname, std::string* value) {
  for (const auto& [n, v] : e->attrs) {
    if (n == qname) {
      if (value) *value = v;
      return true;
    }
  }
  return false;
}

bool isNullMarked(const XElem* e) {
  std::string v;
  return attribute(e, "xsi:null", &v) && v == "1";
}

}  // namespace jexbroker
