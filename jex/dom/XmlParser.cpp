#include "jex/dom/internal/XmlParser.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "jex/dom/internal/Document.h"
#include "jex/dom/internal/XmlSyntax.h"
#include "jex/port/internal/CodePage.h"

namespace jex::detail {

bool isXmlChar(unsigned long c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

char* putUtf8(char* w, unsigned long c) {
  if (c < 0x80) {
    *w++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *w++ = static_cast<char>(0xC0 | (c >> 6));
    *w++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *w++ = static_cast<char>(0xE0 | (c >> 12));
    *w++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *w++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *w++ = static_cast<char>(0xF0 | (c >> 18));
    *w++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *w++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *w++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return w;
}

bool characterReferenceCode(std::string_view digits, unsigned long& code) {
  const bool hex = !digits.empty() && digits[0] == 'x';
  std::size_t i = hex ? 1 : 0;
  if (i >= digits.size()) return false;
  unsigned long c = 0;
  for (; i < digits.size(); ++i) {
    const char d = digits[i];
    int v;
    if (d >= '0' && d <= '9')
      v = d - '0';
    else if (hex && d >= 'a' && d <= 'f')
      v = d - 'a' + 10;
    else if (hex && d >= 'A' && d <= 'F')
      v = d - 'A' + 10;
    else
      return false;
    c = c * (hex ? 16 : 10) + static_cast<unsigned long>(v);
    if (c > 0x10FFFF) return false;
  }
  if (!isXmlChar(c)) return false;
  code = c;
  return true;
}

namespace {

using pugi::xml_attribute;
using pugi::xml_node;

// pugixml builds the tree; references are resolved here, after the checks,
// so that an undeclared entity cannot pass as text. An element's first text,
// when it comes before any child, is kept in the element itself (one node
// less for every text member); the index shows it as the element's first
// child. Parsing as a fragment keeps what stands beside the document
// element, so that text there is refused rather than dropped.
constexpr unsigned kParseOptions = pugi::parse_cdata | pugi::parse_eol | pugi::parse_wconv_attribute |
                                   pugi::parse_ws_pcdata | pugi::parse_comments | pugi::parse_pi | pugi::parse_doctype |
                                   pugi::parse_embed_pcdata | pugi::parse_fragment | pugi::parse_declaration;

[[noreturn]] void fail(const char* what, const xml_node& at) {
  throw XmlParseError(std::string(what) + " at byte " + std::to_string(at.offset_debug()));
}

// Resolves the references of a text or attribute value in place (a
// resolved reference is never longer than the reference itself). Returns
// false for a reference that is not one of the five predefined entities or
// a character reference to an XML character.
bool resolveReferences(char* s) {
  char* w = s;
  while (*w != '\0' && *w != '&') ++w;  // values are short: a plain loop beats a call
  if (*w == '\0') return true;
  const char* r = w;
  while (*r != '\0') {
    if (*r != '&') {
      *w++ = *r++;
      continue;
    }
    const char* semi = std::strchr(r + 1, ';');
    if (semi == nullptr) return false;
    const std::string_view ref(r + 1, static_cast<std::size_t>(semi - r - 1));
    if (!ref.empty() && ref[0] == '#') {
      unsigned long c = 0;
      if (!characterReferenceCode(ref.substr(1), c)) return false;
      w = putUtf8(w, c);
    } else if (ref == "lt") {
      *w++ = '<';
    } else if (ref == "gt") {
      *w++ = '>';
    } else if (ref == "amp") {
      *w++ = '&';
    } else if (ref == "apos") {
      *w++ = '\'';
    } else if (ref == "quot") {
      *w++ = '"';
    } else {
      return false;
    }
    r = semi + 1;
  }
  *w = '\0';
  return true;
}

bool isBlank(const char* s) {
  for (; *s != '\0'; ++s)
    if (*s != ' ' && *s != '\t' && *s != '\n' && *s != '\r') return false;
  return true;
}

// The prefix of a qualified name ("" for none; the grammar check has made
// sure the name is a qualified name) and, in local, the part after it.
std::string_view prefixOf(const char* name, const char** local) {
  const char* colon = std::strchr(name, ':');
  if (colon == nullptr) {
    *local = name;
    return std::string_view();
  }
  *local = colon + 1;
  return std::string_view(name, static_cast<std::size_t>(colon - name));
}

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

// The namespace prefixes declared around the element being checked, each
// with the name it is bound to (the innermost declaration wins).
class PrefixScope {
 public:
  void declare(std::string_view prefix, std::string_view uri) {
    auto it = fCurrent.find(prefix);
    const std::size_t previous = it == fCurrent.end() ? 0 : it->second;
    fDeclared.push_back({prefix, uri, previous});
    fCurrent[prefix] = fDeclared.size();
  }
  std::size_t mark() const { return fDeclared.size(); }
  void unwind(std::size_t mark) {
    while (fDeclared.size() > mark) {
      const Binding& b = fDeclared.back();
      if (b.previous == 0)
        fCurrent.erase(b.prefix);
      else
        fCurrent[b.prefix] = b.previous;
      fDeclared.pop_back();
    }
  }
  // The namespace name the prefix is bound to; null when it is not bound.
  const std::string_view* uri(std::string_view prefix) const {
    if (prefix == "xml") return &kXmlNamespace;
    auto it = fCurrent.find(prefix);
    return it == fCurrent.end() ? nullptr : &fDeclared[it->second - 1].uri;
  }

 private:
  struct Binding {
    std::string_view prefix;
    std::string_view uri;
    std::size_t previous;  // the binding it hides, as an index + 1; 0 for none
  };
  std::unordered_map<std::string_view, std::size_t> fCurrent;  // prefix -> index + 1 in fDeclared
  std::vector<Binding> fDeclared;
};

bool isNamespaceDeclaration(const char* name) {
  return std::strncmp(name, "xmlns", 5) == 0 && (name[5] == ':' || name[5] == '\0');
}

// The keys of one element's attributes: inline for a few (no allocation for
// the common element), on the heap for many.
template <class Key>
class AttributeKeys {
 public:
  explicit AttributeKeys(std::size_t most) {
    if (most > kInline) fMany.reserve(most);
  }
  void push(const Key& key) {
    if (fMany.capacity() > 0)
      fMany.push_back(key);
    else
      fInline[fCount] = key;
    ++fCount;
  }
  const Key* data() const { return fMany.capacity() > 0 ? fMany.data() : fInline; }
  std::size_t size() const { return fCount; }

 private:
  static constexpr std::size_t kInline = 8;
  Key fInline[kInline] = {};
  std::vector<Key> fMany;
  std::size_t fCount = 0;
};

// Fails when two of the keys are equal: pairwise for a few, through an open
// table of a power of two of slots for many (hashes seeded per document).
template <class Key, class Hash, class Equal>
void checkUnique(const AttributeKeys<Key>& all, Hash hash, Equal equal, const xml_node& e) {
  const Key* keys = all.data();
  const std::size_t count = all.size();
  if (count <= 8) {
    for (std::size_t i = 0; i < count; ++i)
      for (std::size_t j = i + 1; j < count; ++j)
        if (equal(keys[i], keys[j])) fail("attribute given twice", e);
    return;
  }
  std::size_t size = 16;
  while (size < 2 * count) size *= 2;
  std::vector<const Key*> seen(size, nullptr);
  const std::size_t mask = size - 1;
  for (std::size_t i = 0; i < count; ++i) {
    const Key& key = keys[i];
    for (std::size_t k = hash(key) & mask;; k = (k + 1) & mask) {
      if (seen[k] == nullptr) {
        seen[k] = &key;
        break;
      }
      if (equal(*seen[k], key)) fail("attribute given twice", e);
    }
  }
}

// Checks an element's name and attributes against the namespaces in scope,
// declares its prefixes and resolves the references of its attribute values.
void checkElement(const xml_node& e, const char* elementName, const char* colon, PrefixScope& scope,
                  std::uint64_t seed) {
  std::size_t count = 0;
  bool prefixedAttributes = false;
  for (xml_attribute a = e.first_attribute(); a; a = a.next_attribute()) {
    ++count;
    const char* name = a.name();
    if (!resolveReferences(const_cast<char*>(a.value()))) fail("undeclared or malformed entity reference", e);
    if (isNamespaceDeclaration(name)) {
      const std::string_view uri(a.value());
      if (name[5] == '\0') {
        if (uri == kXmlNamespace || uri == kXmlnsNamespace) fail("reserved namespace name as the default", e);
        continue;
      }
      const std::string_view prefix(name + 6);
      if (prefix == "xmlns") fail("the prefix xmlns declared", e);
      if (uri.empty()) fail("namespace prefix undeclared", e);
      if (prefix == "xml") {
        if (uri != kXmlNamespace) fail("the prefix xml bound to another namespace", e);
        continue;
      }
      if (uri == kXmlNamespace || uri == kXmlnsNamespace) fail("reserved namespace name bound to a prefix", e);
      scope.declare(prefix, uri);
      continue;
    }
    if (std::strchr(name, ':') != nullptr) prefixedAttributes = true;
  }
  const char* local;
  if (colon != nullptr) {
    const std::string_view prefix = prefixOf(elementName, &local);
    if (prefix == "xmlns") fail("element with the prefix xmlns", e);
    if (scope.uri(prefix) == nullptr) fail("undeclared namespace prefix", e);
  }
  if (count > 1) {  // each attribute once by its qualified name
    AttributeKeys<const char*> names(count);
    for (xml_attribute a = e.first_attribute(); a; a = a.next_attribute()) names.push(a.name());
    checkUnique(
        names, [seed](const char* name) { return nameHash(name, seed); },
        [](const char* x, const char* y) { return std::strcmp(x, y) == 0; }, e);
  }
  if (!prefixedAttributes) return;
  // And once by namespace name and local name.
  struct Expanded {
    std::string_view uri;
    const char* local = nullptr;
  };
  AttributeKeys<Expanded> expanded(count);
  for (xml_attribute a = e.first_attribute(); a; a = a.next_attribute()) {
    const char* name = a.name();
    if (isNamespaceDeclaration(name)) continue;
    const std::string_view prefix = prefixOf(name, &local);
    if (prefix.empty()) continue;
    const std::string_view* uri = scope.uri(prefix);
    if (uri == nullptr) fail("undeclared namespace prefix", e);
    expanded.push({*uri, local});
  }
  checkUnique(
      expanded,
      [seed](const Expanded& x) {
        return nameHash(x.local, seed) ^ (nameHash(x.uri.data(), x.uri.size(), seed) * 0x9E3779B1u);
      },
      [](const Expanded& x, const Expanded& y) { return x.uri == y.uri && std::strcmp(x.local, y.local) == 0; }, e);
}

// Line ends in a processing instruction's data read as "\n", as in text.
void normaliseLineEnds(char* s) {
  char* r = std::strchr(s, '\r');
  if (r == nullptr) return;
  char* w = r;
  while (*r != '\0') {
    if (*r == '\r') {
      *w++ = '\n';
      if (*++r == '\n') ++r;
    } else {
      *w++ = *r++;
    }
  }
  *w = '\0';
}

// Walks the parsed tree once in document order: checks what pugixml lets
// through, resolves references, and records the index.
// A seed no reply can foresee: the clock's finest count mixed with a count
// of the seeds drawn and an address of this run.
std::uint64_t freshSeed() {
  static std::atomic<std::uint64_t> drawn{0};
  const std::uint64_t n = drawn.fetch_add(1, std::memory_order_relaxed);
  const std::uint64_t t = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::uint64_t h = t ^ (n * 0x9E3779B97F4A7C15ULL) ^ reinterpret_cast<std::uintptr_t>(&drawn);
  h = (h ^ (h >> 33)) * 0xFF51AFD7ED558CCDULL;
  return h ^ (h >> 33);
}

// Drops what stands beside the document element and carries nothing: the
// blanks and the XML declaration (the grammar check has allowed only these,
// comments and processing instructions there).
void checkTopLevel(DocHolder& holder) {
  for (xml_node n = holder.doc.first_child(); n;) {
    const xml_node next = n.next_sibling();
    switch (n.type()) {
      case pugi::node_pcdata:
        if (!isBlank(n.value())) fail("text outside the document element", n);
        holder.doc.remove_child(n);
        break;
      case pugi::node_cdata:
        fail("text outside the document element", n);
      case pugi::node_declaration:
        holder.doc.remove_child(n);
        break;
      default:
        break;
    }
    n = next;
  }
}

// At most as many index entries as the text has markup, and two: every
// node but the document is an element, a comment, a processing instruction
// or a CDATA section, which start with markup, or a text, which markup ends
// (a text at the end of the document is dropped or refused).
std::size_t indexEntriesAtMost(std::size_t markup) { return markup + 2; }

void checkAndIndex(DocHolder& holder, std::size_t entriesAtMost) {
  checkTopLevel(holder);
  auto index = std::make_unique<DocIndex>();
  index->seed = freshSeed();
  std::vector<DocIndex::Entry>& entries = index->entries;
  entries.reserve(entriesAtMost);  // never copied as it grows
  xml_node root = holder.doc;
  entries.push_back({root.internal_object(), kNoPosition, 0, 0, pugi::node_document});

  struct Open {
    std::uint32_t position;
    std::size_t scopeMark;
  };
  std::vector<Open> open;  // the elements entered and not yet left
  open.reserve(64);
  PrefixScope scope;
  int rootElements = 0;
  std::uint32_t parent = 0;

  xml_node n = root.first_child();
  while (n) {
    const std::uint32_t position = static_cast<std::uint32_t>(entries.size());
    const pugi::xml_node_type type = n.type();
    std::uint32_t hash = 0;
    switch (type) {
      case pugi::node_element:
        if (open.size() >= static_cast<std::size_t>(kMaxNestingDepth)) throw NestingTooDeep();
        if (parent == 0) ++rootElements;
        open.push_back({position, scope.mark()});
        {
          const char* name = n.name();
          const std::size_t length = std::strlen(name);
          hash = nameHash(name, length, index->seed);
          checkElement(n, name, static_cast<const char*>(std::memchr(name, ':', length)), scope, index->seed);
        }
        break;
      case pugi::node_pcdata:
        if (!resolveReferences(const_cast<char*>(n.value()))) fail("undeclared or malformed entity reference", n);
        if (parent == 0 && !isBlank(n.value())) fail("text outside the document element", n);
        break;
      case pugi::node_cdata:
        if (parent == 0) fail("text outside the document element", n);
        break;
      case pugi::node_doctype:
        throw DoctypeRefused();
      case pugi::node_declaration:
        fail("misplaced XML declaration", n);
      case pugi::node_pi:
        normaliseLineEnds(const_cast<char*>(n.value()));
        break;
      default:
        break;
    }
    entries.push_back({n.internal_object(), parent, position + 1, hash, static_cast<std::uint32_t>(type)});

    if (type == pugi::node_element) {
      char* embedded = const_cast<char*>(n.value());
      if (*embedded != '\0') {
        if (!resolveReferences(embedded)) fail("undeclared or malformed entity reference", n);
        entries.push_back({n.internal_object(), position, position + 2, 0, pugi::node_pcdata});
        entries[position].end = position + 2;
      }
      if (xml_node child = n.first_child()) {
        parent = position;
        n = child;
        continue;
      }
      scope.unwind(open.back().scopeMark);
      open.pop_back();
    }
    // On to the next sibling, closing the elements whose last child this was.
    for (;;) {
      if (xml_node next = n.next_sibling()) {
        n = next;
        break;
      }
      n = n.parent();
      if (n == root) {
        n = xml_node();
        break;
      }
      const Open& closing = open.back();
      entries[closing.position].end = static_cast<std::uint32_t>(entries.size());
      scope.unwind(closing.scopeMark);
      open.pop_back();
      parent = entries[closing.position].parent;
    }
  }
  if (rootElements != 1)
    throw XmlParseError(rootElements == 0 ? "no document element" : "more than one document element");
  entries[0].end = static_cast<std::uint32_t>(entries.size());
  holder.index = std::move(index);
}

}  // namespace

namespace {

void checkResult(const pugi::xml_parse_result& result) {
  if (!result)
    throw XmlParseError(std::string("malformed XML at byte ") + std::to_string(result.offset) + ": " +
                        result.description());
}

}  // namespace

DOM_Document parseXmlBytes(const char* bytes, std::size_t size) {
  auto holder = std::make_unique<DocHolder>();
  const std::size_t entries = indexEntriesAtMost(checkXmlSyntax(bytes, size));
  checkResult(holder->doc.load_buffer(size ? bytes : "", size, kParseOptions, pugi::encoding_utf8));
  checkAndIndex(*holder, entries);
  return adoptParsed(std::move(holder));
}

DOM_Document parseXmlBuffer(std::string&& bytes) {
  auto holder = std::make_unique<DocHolder>();
  holder->source = std::move(bytes);  // moved first: the parse points into its final place
  std::string& text = holder->source;
  const std::size_t entries = indexEntriesAtMost(checkXmlSyntax(text.data(), text.size()));
  checkResult(holder->doc.load_buffer_inplace(&text[0], text.size(), kParseOptions, pugi::encoding_utf8));
  checkAndIndex(*holder, entries);
  return adoptParsed(std::move(holder));
}

}  // namespace jex::detail
