// Internal: the document owner behind the handle layer, the library's direct
// access to handles, the index of parsed documents and the fast building and
// lookup helpers the encoders and decoders use.
#ifndef JEX_DOM_INTERNAL_DOCUMENT_H
#define JEX_DOM_INTERNAL_DOCUMENT_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "jex/dom/DOM.h"

namespace jex::detail {

constexpr std::uint32_t kNoPosition = 0xFFFFFFFFu;

// The hash of a name of n bytes under which an index files it, eight bytes
// at a time. Each index draws its own seed, so that a reply cannot be made of
// names that all meet in its tables.
inline std::uint32_t nameHash(const char* s, std::size_t n, std::uint64_t seed) {
  std::uint64_t h = seed ^ (n * 0x9E3779B97F4A7C15ULL);
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, s + i, 8);
    h = (h ^ w) * 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 31;
  }
  if (i < n) {
    std::uint64_t w = 0;
    std::memcpy(&w, s + i, n - i);
    h = (h ^ w) * 0x94D049BB133111EBULL;
    h ^= h >> 29;
  }
  h *= 0xD6E8FEB86659FD93ULL;
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}
inline std::uint32_t nameHash(const char* s, std::uint64_t seed) { return nameHash(s, std::strlen(s), seed); }

// The nodes of a parsed document in document order (the document node
// first): each node's parent, the end of its subtree (one past its last
// descendant) and the hash of its name. Parsed documents do not change, so
// the index stays right for as long as the document lives.
struct DocIndex {
  struct Entry {
    pugi::xml_node_struct* node;
    std::uint32_t parent;
    std::uint32_t end;
    std::uint32_t hash;  // elements only; 0 for other nodes
    std::uint32_t type;  // pugi::xml_node_type
  };
  std::vector<Entry> entries;
  std::uint64_t seed = 0;  // of nameHash

  // The elements that carry "s:id", by a hash of their qualified name and
  // id, in an open table (a power of two of slots; empty slots hold
  // kNoPosition); the first element of each name and id in document order.
  // Built on first use.
  struct IdSlot {
    std::uint32_t hash;
    std::uint32_t position;
    const char* id;  // the element's "s:id" value
  };
  bool idsBuilt = false;
  std::vector<IdSlot> ids;

  // Lookups by name scan the subtree they start from. Should scanning grow
  // far beyond the size of the document (entries nested in one another, each
  // searched anew), the positions of each name are collected once and later
  // lookups answer by binary search.
  std::size_t scanned = 0;
  bool named = false;
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> byHash;

  // A record's members are looked up one after another from the same
  // element: for the last few such elements, the first position of each
  // name hash seen so far below it, and how far below it has been scanned,
  // so that its subtree is scanned once, not once for every member.
  struct Seen {
    std::uint32_t hash;
    std::uint32_t position;
    std::uint32_t generation;
  };
  static constexpr std::uint32_t kSeenSlots = 128;  // a power of two
  struct RootCache {
    std::uint32_t root = 0xFFFFFFFFu;
    std::uint32_t scannedTo = 0;
    std::uint32_t generation = 0;
    std::uint32_t names = 0;
    std::uint32_t lastUse = 0;
    bool full = false;
    Seen seen[kSeenSlots] = {};
  };
  static constexpr int kRootCaches = 4;
  RootCache roots[kRootCaches];
  std::uint32_t uses = 0;
};

// A document written out as it is built, for the list documents that travel
// as CDATA text: the encoders append to the element last opened or to one
// of its ancestors, so each element is written as soon as it is made and no
// tree is kept. Its elements' handles carry their number in fPosition and
// share one placeholder node; nothing but the building helpers works on
// them.
struct StreamWriter {
  // Bytes appended in many short pieces: the first `used` bytes of the
  // text are written, the rest is room for more (zero bytes), so that each
  // piece is copied in place without the string's own bookkeeping.
  struct Bytes {
    std::string text;
    std::size_t used = 0;

    char* room(std::size_t n) {
      if (text.size() - used < n) grow(n);
      char* at = &text[used];
      used += n;
      return at;
    }
    void put(const char* p, std::size_t n) {
      if (n != 0) std::memcpy(room(n), p, n);
    }
    void put(char c) { *room(1) = c; }
    // Room for n bytes more at least, growing by doubling.
    void grow(std::size_t n) { text.resize(std::max(used + n, std::max<std::size_t>(2 * text.size(), 256))); }
    void reserve(std::size_t n) {
      if (text.size() - used < n) text.resize(used + n);
    }
    // The written bytes, handed over.
    std::string take() {
      text.resize(used);
      used = 0;
      return std::move(text);
    }
  };
  struct Open {
    std::uint32_t id;
    std::size_t nameAt;  // the name's place in names
    std::size_t nameBytes;
    bool startTagOpen;                                            // no child written yet: attributes may still come
    std::vector<std::pair<std::string, std::string>> attributes;  // sorted by name
  };
  Bytes out;
  std::vector<Open> open;
  Bytes names;  // the open elements' names (UTF-8), innermost last
  std::uint32_t nextId = 0;

  void push(const char* utf8, std::size_t n) {
    open.push_back({++nextId, names.used, n, true, {}});
    names.put(utf8, n);
  }
};

struct DocHolder : JexDocumentHandles {
  pugi::xml_document doc;
  // The parent of the nodes created but not yet appended (built documents);
  // the first child of the document node, never shown through the handles.
  pugi::xml_node_struct* limbo = nullptr;
  // Parsed documents are read-only and carry their index.
  std::unique_ptr<DocIndex> index;
  // The text a document was parsed from in place (its names and values
  // point into it).
  std::string source;
  // Set for a document written as it is built.
  std::unique_ptr<StreamWriter> stream;
  // CDATA texts the library wrote itself (list documents), kept beside the
  // tree rather than copied into it; they are already in the writer's form,
  // so the writer copies them out as they are. Built documents only.
  std::unordered_map<const pugi::xml_node_struct*, std::string> keptTexts;
};

}  // namespace jex::detail

// The library's access to the parts of handles.
class JexDomAccess {
 public:
  static jex::detail::DocHolder* holder(const DOM_Node& n) { return static_cast<jex::detail::DocHolder*>(n.fDoc); }
  static pugi::xml_node_struct* node(const DOM_Node& n) { return reinterpret_cast<pugi::xml_node_struct*>(n.fNode); }
  static pugi::xml_attribute_struct* attribute(const DOM_Node& n) {
    return reinterpret_cast<pugi::xml_attribute_struct*>(n.fAttr);
  }
  static std::uint32_t position(const DOM_Node& n) { return n.fPosition; }

  // A handle of class H on node (of the holder's document), counted.
  template <class H>
  static H make(jex::detail::DocHolder* doc, pugi::xml_node_struct* node,
                std::uint32_t position = jex::detail::kNoPosition) {
    H h;
    if (node == nullptr) return h;
    h.fDoc = doc;
    h.fNode = reinterpret_cast<JexNodeImpl*>(node);
    h.fPosition = position;
    h.retain();
    return h;
  }
  static DOM_Node makeAttribute(jex::detail::DocHolder* doc, pugi::xml_attribute_struct* attr) {
    DOM_Node h;
    if (attr == nullptr) return h;
    h.fDoc = doc;
    h.fAttr = reinterpret_cast<JexAttributeImpl*>(attr);
    h.retain();
    return h;
  }
  // A string of bytes the library made as well-formed UTF-8 (the writer's
  // output), taken over without a second look.
  static DOMString writtenUtf8(std::string&& bytes) { return DOMString(DOMString::Utf8Tag{}, std::move(bytes)); }
  // Points h at another node of the same document.
  static void repoint(DOM_Node& h, pugi::xml_node_struct* node, std::uint32_t position) {
    h.fNode = reinterpret_cast<JexNodeImpl*>(node);
    h.fPosition = position;
  }
};

namespace jex::detail {

// The platform layer that each BrokerProxy starts and stops: the documents
// need no set-up, so these only count the proxies (they never fail).
void initializePlatform();
void terminatePlatform();
int platformUsers();

// The document (its owner) of a parsed text, read-only with its index.
// Made by the parser.
DOM_Document adoptParsed(std::unique_ptr<DocHolder> holder);

// ---- Reading

// The first descendant element of root (root excluded) whose qualified name
// is the UTF-8 text name, in document order; a null handle when there is none
// (or root is null).
DOM_Element firstElementNamed(const DOM_Node& root, const char* name);
// All of them, in document order.
std::vector<DOM_Element> elementsNamed(const DOM_Node& root, const char* name);
// The value of the element's attribute (UTF-8), or null when it has none.
const char* attributeValue(const DOM_Node& element, const char* name);
// The value of the node itself (UTF-8): null for elements and documents.
const char* nodeValue(const DOM_Node& node);
// The value of the node's first child (UTF-8): null when there is no child
// or the child is an element (elements have no value).
const char* firstChildValue(const DOM_Node& node);
// The first element of the node's document named name whose "s:id" is id.
DOM_Element findMultiReference(const DOM_Node& anyNode, const char* name, const char* id);

// ---- Building (documents made by createDocument)
//
// They do what createElement / createTextNode / appendChild / setAttribute
// of the handles do, with the same DOM_DOMException on the same refusals,
// but take names and texts as local 8-bit text (converted to UTF-8 on the
// way, with no conversion for ASCII). A null parent raises
// INVALID_STATE_ERR (appendNewElement, appendLocalText) or NOT_FOUND_ERR
// (setLocalAttribute), as the handles do.

// Appends a new element named name to parent (an element, or a document
// that has no document element yet) and returns it.
DOM_Element appendNewElement(const DOM_Node& parent, const char* name);
// Appends a new element named name to the node's document outside its tree
// (as createElement does).
DOM_Element createDetachedElement(const DOM_Node& anyNode, const char* name);
// Appends a text node holding text to element.
void appendLocalText(const DOM_Element& element, const char* text);
// Appends to parent a new element named name holding one text node holding
// text, as appendNewElement and appendLocalText do together. In a streamed
// document the element is written whole and closed at once: nothing more
// can be appended to it (hence no handle is given back).
void appendTextChild(const DOM_Node& parent, const char* name, const char* text);
// Appends a CDATA section holding UTF-8 bytes to element.
void appendCdataUtf8(const DOM_Element& element, const std::string& utf8);
// The same for a text the writer made (UTF-8 as it reads after a trip
// through local text), which the document takes over without a copy.
void appendWrittenCdata(const DOM_Element& element, std::string&& written);
// The value of a node of a built document, also a kept CDATA text.
const char* builtValue(const DocHolder* doc, const pugi::xml_node_struct* node);
// Sets the attribute (its name ASCII) to a local text.
void setLocalAttribute(const DOM_Element& element, const char* name, const char* value);

// Local text as UTF-8: the text itself when it is ASCII, otherwise its
// conversion in buffer.
const char* asUtf8(const char* local, std::string& buffer);

// A new element named name (local text) heading a document of its own that
// is written as it is built (see StreamWriter): appendNewElement,
// appendLocalText, appendCdataUtf8 and setLocalAttribute work on it and its
// descendants in document order (a node may be appended to the element last
// opened or to one of its ancestors, an attribute only before the element's
// first child); anything else raises NOT_SUPPORTED_ERR.
DOM_Element createStreamedElement(const char* name, const char* declaration);
bool isStreamed(const DOM_Node& node);
// Closes every element of a streamed document and hands over its text
// (UTF-8, as it reads after a trip through local text), which begins with
// the declaration given when the document was made.
std::string finishStream(const DOM_Node& anyNode);
// The bytes a streamed document has written so far (0 for another node),
// and room reserved for bytes more, so that its text grows once.
std::size_t streamedBytes(const DOM_Node& anyNode);
void reserveStream(const DOM_Node& anyNode, std::size_t moreBytes);

// Removes a node created outside the tree (and its subtree); handles on it
// must not be used afterwards.
void dropDetached(const DOM_Node& node);

}  // namespace jex::detail

#endif
