// The DOM handle layer over pugixml documents.
//
// Built documents (createDocument) are walked through pugixml's own links.
// Parsed documents are read-only and carry an index of their nodes in
// document order (DocIndex); handles obtained from them carry their place in
// it, so that moving around and looking up elements by name works on one
// contiguous array.
#include "jex/dom/DOM.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "jex/dom/internal/Document.h"
#include "jex/dom/internal/XmlWriter.h"
#include "jex/port/internal/CodePage.h"

using jex::detail::DocHolder;
using jex::detail::DocIndex;
using jex::detail::kNoPosition;
using jex::detail::StreamWriter;
using pugi::xml_attribute;
using pugi::xml_attribute_struct;
using pugi::xml_node;
using pugi::xml_node_struct;

namespace {

using Access = JexDomAccess;

DocHolder* holderOf(const DOM_Node& n) { return Access::holder(n); }

// The index entry of a handle, or null when the handle carries none.
const DocIndex::Entry* entryOf(const DOM_Node& n) {
  DocHolder* doc = holderOf(n);
  const std::uint32_t p = Access::position(n);
  // A streamed document's handles use the position field for the element's number, so the index is
  // tested before the position serves as a subscript. Without that test such a handle would reach
  // into an index that is not there.
  if (doc == nullptr || p == kNoPosition || doc->index == nullptr) return nullptr;
  return &doc->index->entries[p];
}

// The kind of node a handle designates. In parsed documents a text that is
// an element's only first text is kept in the element itself; its index
// entry (of kind text, on the element's node) stands for it.
pugi::xml_node_type typeOf(const DOM_Node& n) {
  if (const DocIndex::Entry* e = entryOf(n)) return static_cast<pugi::xml_node_type>(e->type);
  xml_node_struct* node = Access::node(n);
  return node == nullptr ? pugi::node_null : xml_node(node).type();
}

// The value of a node of that kind (null for kinds without one).
const char* valueOfKind(const DocHolder* doc, xml_node_struct* n, pugi::xml_node_type type) {
  switch (type) {
    case pugi::node_cdata:
      // A CDATA text may be held in the document's keptTexts rather than in the node, so reading
      // value() here directly would miss it.
      return jex::detail::builtValue(doc, n);
    case pugi::node_pcdata:
    case pugi::node_comment:
    case pugi::node_pi:
      return xml_node(n).value();
    default:
      return nullptr;
  }
}

// kNoPosition becomes a null handle, so callers can pass on the result of a lookup or an entry's
// parent without testing it first.
template <class H = DOM_Node>
H indexed(DocHolder* doc, std::uint32_t p) {
  if (p == kNoPosition) return H();
  return Access::make<H>(doc, doc->index->entries[p].node, p);
}

// The visible parent of a node of a built document: nodes below the limbo
// node are outside the tree.
xml_node_struct* parentOf(DocHolder* doc, xml_node_struct* n) {
  xml_node_struct* p = xml_node(n).parent().internal_object();
  return p != nullptr && p == doc->limbo ? nullptr : p;
}

// limboOf puts the limbo node in front of the document's other children, so looking at the first
// child and stepping over it once is enough to hide it.
xml_node_struct* firstChildOf(DocHolder* doc, xml_node_struct* n) {
  xml_node_struct* c = xml_node(n).first_child().internal_object();
  if (c != nullptr && c == doc->limbo) c = xml_node(c).next_sibling().internal_object();
  return c;
}

// True for the top of a detached subtree alone. Nodes further down have their real parent and are
// reached or left like nodes in the tree.
bool detached(DocHolder* doc, xml_node_struct* n) {
  return doc->limbo != nullptr && xml_node(n).parent().internal_object() == doc->limbo;
}

// Parsed documents are refused with one code and streamed ones with another. Functions that can
// also write to a stream must take their stream branch before calling this, or it would turn them
// away.
void requireWritable(DocHolder* doc) {
  if (doc->index != nullptr) throw DOM_DOMException(DOM_DOMException::NO_MODIFICATION_ALLOWED_ERR);
  if (doc->stream != nullptr) throw DOM_DOMException(DOM_DOMException::NOT_SUPPORTED_ERR);
}

// Whether text is an XML name: a name-start character (letter, '_', ':' or
// any non-ASCII character) followed by name characters (also digits, '.',
// '-').
struct NameCharacters {
  // 1: may start a name, 2: may stand in one.
  unsigned char kind[256] = {};
  NameCharacters() {
    for (int c = 0; c < 256; ++c) {
      const bool start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
      const bool inner = start || (c >= '0' && c <= '9') || c == '.' || c == '-';
      // A letter gets 3, a digit gets 2 and a space gets 0. The terminating zero byte also gets 0,
      // so the name checks reject an empty string without a separate test.
      kind[c] = static_cast<unsigned char>((start ? 1 : 0) | (inner ? 2 : 0));
    }
  }
};
const NameCharacters kNameCharacters;

// Expects UTF-8 and looks at bytes, not characters: "a1" passes, while "1a", "a b", "" and null
// fail. Bytes from 0x80 up are accepted as they are.
bool isXmlName(const char* s) {
  if (s == nullptr || !(kNameCharacters.kind[static_cast<unsigned char>(*s)] & 1)) return false;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s) + 1; *p != '\0'; ++p)
    if (!(kNameCharacters.kind[*p] & 2)) return false;
  return true;
}

// The parent of the nodes created outside the tree.
xml_node limboOf(DocHolder* doc) {
  // The limbo node is made on first need and prepended. firstChildOf and getLastChild rely on it
  // standing first; placed elsewhere, it would show up as a child of the document.
  if (doc->limbo == nullptr) {
    xml_node l = doc->doc.prepend_child(pugi::node_element);
    if (!l) throw std::bad_alloc();
    doc->limbo = l.internal_object();
  }
  return xml_node(doc->limbo);
}

// pugixml reports a failed append with an empty node instead of an exception. This turns it into
// one, so that callers can use the result at once.
xml_node created(xml_node n) {
  if (!n) throw std::bad_alloc();
  return n;
}

// The check comes before limboOf, so that a refused call does not leave a limbo node in a document
// that must not change.
xml_node newDetached(DocHolder* doc, pugi::xml_node_type type) {
  requireWritable(doc);
  return created(limboOf(doc).append_child(type));
}

// Sets the attribute, keeping the attribute list sorted by name.
void setSortedAttribute(xml_node e, const char* name, const char* value, std::size_t valueBytes) {
  // The scan stops at the first name that sorts after the new one. With a and c present, setting b
  // stops at c and inserts before it, while setting d runs to the end and appends. The early stop
  // finds an existing attribute only as long as the list is sorted by strcmp order, so additions
  // to built elements have to come through here.
  xml_attribute before;
  for (xml_attribute a = e.first_attribute(); a; a = a.next_attribute()) {
    const int order = std::strcmp(a.name(), name);
    if (order == 0) {
      if (!a.set_value(value, valueBytes)) throw std::bad_alloc();
      return;
    }
    if (order > 0) {
      before = a;
      break;
    }
  }
  xml_attribute a = before ? e.insert_attribute_before(name, before) : e.append_attribute(name);
  if (!a || !a.set_value(value, valueBytes)) throw std::bad_alloc();
}

const char* utf8Of(const char* local, std::string& buffer) { return jex::detail::asUtf8(local, buffer); }

// A pointer returned by utf8Of may point into one of these buffers and holds only until the next
// conversion through the same buffer on this thread. Names and values have separate buffers so
// that converting one does not overwrite the other.
thread_local std::string tNameBuffer;
thread_local std::string tValueBuffer;

// ---- Documents written as they are built

StreamWriter* streamOf(const DOM_Node& n) {
  DocHolder* doc = holderOf(n);
  return doc == nullptr ? nullptr : doc->stream.get();
}

// The values were escaped when setLocalAttribute stored them, so they are written as they stand;
// escaping them again here would spoil them.
void putAttributes(StreamWriter& s, const StreamWriter::Open& top) {
  for (const auto& a : top.attributes) {
    s.out.put(' ');
    s.out.put(a.first.data(), a.first.size());
    s.out.put("=\"", 2);
    s.out.put(a.second.data(), a.second.size());
    s.out.put('"');
  }
}

// Writes the attributes and the end of the start tag of the innermost open
// element, which gets content now.
void openContent(StreamWriter& s) {
  StreamWriter::Open& top = s.open.back();
  // Makes the call repeatable: from the second piece of content on there is nothing left to
  // finish. An element must be open, which reopen ensures for the callers by throwing otherwise.
  if (!top.startTagOpen) return;
  if (!top.attributes.empty()) {
    putAttributes(s, top);
    top.attributes.clear();
  }
  s.out.put('>');
  top.startTagOpen = false;
}

void closeTop(StreamWriter& s) {
  StreamWriter::Open& top = s.open.back();
  // The start tag is still unfinished when the element got no content, so it ends as an empty tag:
  // "<b" becomes "<b/>". An element with content gets "</b>" instead.
  if (top.startTagOpen) {
    putAttributes(s, top);
    s.out.put("/>", 2);
  } else {
    // The three extra bytes are '<', '/' and '>' around the name.
    char* at = s.out.room(top.nameBytes + 3);
    at[0] = '<';
    at[1] = '/';
    std::memcpy(at + 2, s.names.text.data() + top.nameAt, top.nameBytes);
    at[2 + top.nameBytes] = '>';
  }
  // Names of open elements lie one after the other in a shared buffer that works as a stack, so
  // resetting the used length to where this name began frees it. It has to happen before pop_back,
  // which ends the life of top.
  s.names.used = top.nameAt;
  s.open.pop_back();
}

// Makes the element with the handle's number the innermost open one,
// closing those opened inside it since; an element already closed cannot be
// appended to.
void reopen(StreamWriter& s, const DOM_Node& e) {
  // The stack is searched from the innermost element outwards. With elements 0, 3 and 7 open,
  // asking for 3 leaves k at 2, and the last line closes 7. A number that is not found brings k
  // down to 0 and throws before anything is written.
  const std::uint32_t id = Access::position(e);
  std::size_t k = s.open.size();
  while (k > 0 && s.open[k - 1].id != id) --k;
  if (k == 0) throw DOM_DOMException(DOM_DOMException::NOT_SUPPORTED_ERR);
  while (s.open.size() > k) closeTop(s);
}

// The two outputs of escaped text: a string, and the bytes of a streamed
// document.
void put(std::string& out, const char* p, std::size_t n) { out.append(p, n); }
void put(StreamWriter::Bytes& out, const char* p, std::size_t n) { out.put(p, n); }
void putLocalAsUtf8(std::string& out, const char* p, std::size_t n) { jex::detail::appendLocalAsUtf8(out, p, n); }
void putLocalAsUtf8(StreamWriter::Bytes& out, const char* p, std::size_t n) {
  // The conversion appends to a string, so the bytes go through a temporary one on their way into
  // the stream.
  std::string utf8;
  jex::detail::appendLocalAsUtf8(utf8, p, n);
  out.put(utf8.data(), utf8.size());
}

// Local text as it reads after a trip to UTF-8 and back through the writer:
// escaped where the writer escapes.
template <class Out>
void appendEscapedTo(Out& out, const char* local) {
  const char* p = local;
  for (;;) {
    const char* run = p;
    // plainRunEnd stops at a byte that cannot be copied unchanged: the end of the text, a byte
    // beyond ASCII, or a character to escape. For "a<b" the loop copies "a", writes the escape of
    // '<', copies "b" and returns at the terminator.
    p = jex::detail::plainRunEnd(p);
    if (p != run) put(out, run, static_cast<std::size_t>(p - run));
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\0') return;
    if (c >= 0x80) {
      // Bytes of local text beyond ASCII: their characters in UTF-8.
      const char* high = p;
      while (static_cast<unsigned char>(*p) >= 0x80) ++p;
      // The whole run of high bytes is converted in one call, so that a character made of several
      // of them is not cut apart. p already stands behind the run, hence the continue without a
      // step.
      putLocalAsUtf8(out, high, static_cast<std::size_t>(p - high));
      continue;
    }
    const char* escape = jex::detail::escapeOf(*p);
    put(out, escape, std::strlen(escape));
    ++p;
  }
}

void appendEscapedLocal(std::string& out, const char* local) { appendEscapedTo(out, local); }
void appendEscapedLocal(StreamWriter::Bytes& out, const char* local) { appendEscapedTo(out, local); }

// The length of local text when it is an XML name of ASCII characters; 0
// for anything else (such names take the general way).
std::size_t asciiNameLength(const char* s) {
  // The table accepts bytes from 0x80 up as name characters, but those still need converting, so
  // they are tested for separately. An empty string gives 0 through its terminator. The text must
  // not be null; streamedName tests for that.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
  if (*p >= 0x80 || !(kNameCharacters.kind[*p] & 1)) return 0;
  for (++p; *p != '\0'; ++p)
    if (*p >= 0x80 || !(kNameCharacters.kind[*p] & 2)) return 0;
  return static_cast<std::size_t>(reinterpret_cast<const char*>(p) - s);
}

// ---- Lookups by name

bool sameName(const xml_node_struct* n, const char* name) {
  return std::strcmp(xml_node(const_cast<xml_node_struct*>(n)).name(), name) == 0;
}

// The next node after n in document order within root's subtree (built
// documents), or null.
xml_node_struct* nextInTree(DocHolder* doc, xml_node_struct* n, xml_node_struct* root) {
  // Children come first, then siblings, then the siblings of the nearest ancestor that has one. If
  // root holds a and c, and a holds b, the walk gives a, b, c, and ends when the climb from c
  // arrives at root.
  if (xml_node_struct* c = firstChildOf(doc, n)) return c;
  while (n != root) {
    // In pugixml's links the neighbours of a detached node are other detached nodes that have
    // nothing to do with it, so the walk ends instead of crossing over to them.
    if (detached(doc, n)) return nullptr;
    if (xml_node_struct* s = xml_node(n).next_sibling().internal_object()) return s;
    n = xml_node(n).parent().internal_object();
    if (n == nullptr) return nullptr;
  }
  return nullptr;
}

// Collects the positions of every element name once lookups have scanned
// far more than the document holds.
void nameIndex(DocIndex& index) {
  // Going through the entries in order leaves each list of positions sorted, which the binary
  // search in firstIndexed depends on.
  for (std::uint32_t i = 0; i < index.entries.size(); ++i)
    if (index.entries[i].type == pugi::node_element) index.byHash[index.entries[i].hash].push_back(i);
  index.named = true;
}

constexpr std::size_t kScanAllowance = 16;  // times the document's size

// Subtrees smaller than this are scanned plainly; larger ones through a
// root cache.
constexpr std::uint32_t kCachedSubtree = 24;

// Returns the cache kept for this root or, failing that, takes over the one used longest ago.
// lastUse is stamped from a counter that grows with each request, so the smallest stamp marks the
// oldest use.
DocIndex::RootCache& rootCacheFor(DocIndex& index, std::uint32_t root) {
  DocIndex::RootCache* pick = &index.roots[0];
  for (DocIndex::RootCache& c : index.roots) {
    if (c.root == root) {
      c.lastUse = ++index.uses;
      return c;
    }
    if (c.lastUse < pick->lastUse) pick = &c;
  }
  pick->root = root;
  // The root is not a candidate for its own lookups, so scanning starts right behind it.
  pick->scannedTo = root + 1;
  // A new generation makes the slots written for the previous root count as empty at once, without
  // clearing the table.
  ++pick->generation;
  pick->names = 0;
  pick->full = false;
  pick->lastUse = ++index.uses;
  return *pick;
}

// The first position of hash seen below the cache's root, or kNoPosition.
std::uint32_t seenAt(const DocIndex::RootCache& c, std::uint32_t hash) {
  // Probes linearly from the slot the hash selects; the mask works because the number of slots is
  // a power of two. A slot of another generation ends the probe, since markSeen would have used it
  // for this hash.
  for (std::uint32_t k = hash & (DocIndex::kSeenSlots - 1);; k = (k + 1) & (DocIndex::kSeenSlots - 1)) {
    const DocIndex::Seen& s = c.seen[k];
    if (s.generation != c.generation) return kNoPosition;
    if (s.hash == hash) return s.position;
  }
}

void markSeen(DocIndex::RootCache& c, std::uint32_t hash, std::uint32_t position) {
  for (std::uint32_t k = hash & (DocIndex::kSeenSlots - 1);; k = (k + 1) & (DocIndex::kSeenSlots - 1)) {
    DocIndex::Seen& s = c.seen[k];
    if (s.generation != c.generation) {
      s = {hash, position, c.generation};
      // Once more than half the slots are taken the cache is given up for this root. The slots
      // left empty are what ends the probe loops, which have no other bound for an unknown hash.
      if (++c.names > DocIndex::kSeenSlots / 2) c.full = true;
      return;
    }
    // Positions are marked in rising order, so the one already stored is the first in document
    // order, and that is the one lookups have to return.
    if (s.hash == hash) return;  // an earlier position stays
  }
}

// Through the root cache of from - 1; false when it cannot answer (a full
// table, or a hash shared by two names), and the caller scans plainly.
bool firstCached(DocIndex& index, std::uint32_t from, std::uint32_t end, const char* name, std::uint32_t hash,
                 std::uint32_t* found) {
  // The search range starts right behind the root of the lookup, so from - 1 is the root's own
  // position and identifies the cache.
  DocIndex::RootCache& c = rootCacheFor(index, from - 1);
  if (c.full) return false;
  const std::uint32_t at = seenAt(c, hash);
  if (at != kNoPosition) {
    // The table keeps one position per hash. If the name there is a different one, the wanted name
    // may still come later or be absent, and only a plain scan can tell.
    if (!sameName(index.entries[at].node, name)) return false;
    *found = at;
    return true;
  }
  const DocIndex::Entry* e = index.entries.data();
  // Resumes where the last lookup stopped and records the names it passes. With a, b and c at 1, 2
  // and 3, looking up b marks 1 and 2 and sets scannedTo to 3; a is then answered from the table,
  // and c is searched from 3.
  for (std::uint32_t i = c.scannedTo; i < end; ++i) {
    if (e[i].type != pugi::node_element) continue;
    if (e[i].hash == hash) {
      // This exit and the one for a full table leave scannedTo where it was. Elements marked so
      // far may be met again, which does no harm because markSeen keeps the earlier position.
      if (!sameName(e[i].node, name)) return false;
      index.scanned += i + 1 - c.scannedTo;
      markSeen(c, hash, i);
      c.scannedTo = i + 1;
      *found = i;
      return true;
    }
    markSeen(c, e[i].hash, i);
    if (c.full) return false;
  }
  index.scanned += end - c.scannedTo;
  // The whole subtree is now recorded, so a later miss under this root costs one probe and no
  // scan.
  c.scannedTo = end;
  *found = kNoPosition;
  return true;
}

// The first element named name in positions (from, end) of the index, in
// document order, or kNoPosition.
std::uint32_t firstIndexed(DocIndex& index, std::uint32_t from, std::uint32_t end, const char* name,
                           std::uint32_t hash) {
  std::uint32_t found;
  // There are three ways to answer: the root cache for larger subtrees, a plain scan for small
  // ones or when the cache gives up, and the table of all names once it has been built. All three
  // must return the same position, the first in the range.
  if (!index.named && end - from >= kCachedSubtree && firstCached(index, from, end, name, hash, &found)) {
    // With 1000 entries the limit is 16 * 1000 + 4096 = 20096 scanned positions; the lookup that
    // goes past it builds the full table. The result in found stays good, as building the table
    // does not move entries.
    if (index.scanned > kScanAllowance * index.entries.size() + 4096) nameIndex(index);
    return found;
  }
  if (!index.named) {
    const DocIndex::Entry* e = index.entries.data();
    // The hash is compared first because it is cheap and rules out nearly all entries. The type
    // test is needed as well: the entry of a text kept in its element points to the element's
    // node, so sameName alone would take that text for the element.
    for (std::uint32_t i = from; i < end; ++i)
      if (e[i].hash == hash && e[i].type == pugi::node_element && sameName(e[i].node, name)) {
        index.scanned += i - from;
        return i;
      }
    index.scanned += end - from;
    if (index.scanned > kScanAllowance * index.entries.size() + 4096) nameIndex(index);
    return kNoPosition;
  }
  auto it = index.byHash.find(hash);
  if (it == index.byHash.end()) return kNoPosition;
  const std::vector<std::uint32_t>& at = it->second;
  // Skips the positions before the subtree by binary search and stops at its end. The name is
  // still compared, because different names can share a hash.
  for (auto p = std::lower_bound(at.begin(), at.end(), from); p != at.end() && *p < end; ++p)
    if (sameName(index.entries[*p].node, name)) return *p;
  return kNoPosition;
}

}  // namespace

// ---- The library's reading helpers

namespace jex::detail {

DOM_Element firstElementNamed(const DOM_Node& root, const char* name) {
  DocHolder* doc = holderOf(root);
  xml_node_struct* r = Access::node(root);
  if (doc == nullptr || r == nullptr) return DOM_Element();
  if (const DocIndex::Entry* e = entryOf(root)) {
    const std::uint32_t p = Access::position(root);
    // The descendants of position p fill the places from p + 1 up to, but not including, the
    // entry's end, so a subtree search is a search in one range. The hash has to use the
    // document's own seed to match the stored ones.
    return indexed<DOM_Element>(doc, firstIndexed(*doc->index, p + 1, e->end, name, nameHash(name, doc->index->seed)));
  }
  for (xml_node_struct* n = firstChildOf(doc, r); n != nullptr; n = nextInTree(doc, n, r))
    if (xml_node(n).type() == pugi::node_element && sameName(n, name)) return Access::make<DOM_Element>(doc, n);
  return DOM_Element();
}

// The result is a list made at the time of the call; elements added to a built document afterwards
// do not appear in it. Root itself is left out in both branches.
std::vector<DOM_Element> elementsNamed(const DOM_Node& root, const char* name) {
  std::vector<DOM_Element> out;
  DocHolder* doc = holderOf(root);
  xml_node_struct* r = Access::node(root);
  if (doc == nullptr || r == nullptr) return out;
  if (const DocIndex::Entry* e = entryOf(root)) {
    const std::uint32_t hash = nameHash(name, doc->index->seed);
    const DocIndex::Entry* all = doc->index->entries.data();
    // Runs over the whole subtree in any case, so it uses neither the root caches nor the table of
    // names, and does not count towards the scan limit.
    for (std::uint32_t i = Access::position(root) + 1; i < e->end; ++i)
      if (all[i].hash == hash && all[i].type == pugi::node_element && sameName(all[i].node, name))
        out.push_back(indexed<DOM_Element>(doc, i));
    return out;
  }
  for (xml_node_struct* n = firstChildOf(doc, r); n != nullptr; n = nextInTree(doc, n, r))
    if (xml_node(n).type() == pugi::node_element && sameName(n, name)) out.push_back(Access::make<DOM_Element>(doc, n));
  return out;
}

const char* attributeValue(const DOM_Node& element, const char* name) {
  xml_node_struct* n = Access::node(element);
  // Asking typeOf rather than the node matters for a text kept in its element: its handle
  // designates the element's node, whose attributes must not show through. Null means the
  // attribute is absent; one that is present but empty gives "".
  if (n == nullptr || typeOf(element) != pugi::node_element) return nullptr;
  xml_attribute a = xml_node(n).attribute(name);
  return a ? a.value() : nullptr;
}

const char* nodeValue(const DOM_Node& node) {
  if (xml_attribute_struct* a = Access::attribute(node)) return xml_attribute(a).value();
  xml_node_struct* n = Access::node(node);
  return n == nullptr ? nullptr : valueOfKind(holderOf(node), n, typeOf(node));
}

const char* firstChildValue(const DOM_Node& node) {
  DocHolder* doc = holderOf(node);
  xml_node_struct* n = Access::node(node);
  if (doc == nullptr || n == nullptr) return nullptr;
  if (const DocIndex::Entry* e = entryOf(node)) {
    const std::uint32_t p = Access::position(node);
    // An end of p + 1 means that nothing lies below the node. Otherwise the entry right behind it
    // is its first child.
    if (e->end <= p + 1) return nullptr;
    const DocIndex::Entry& child = doc->index->entries[p + 1];
    // The type comes from the child's entry. For a text kept in its element child.node is the
    // element, and its value() is that text, while the node's own type would give null.
    return valueOfKind(doc, child.node, static_cast<pugi::xml_node_type>(child.type));
  }
  xml_node_struct* c = firstChildOf(doc, n);
  return c == nullptr ? nullptr : valueOfKind(doc, c, xml_node(c).type());
}

namespace {

// Multiplying the name's hash first keeps the two parts from being interchangeable. With a plain
// xor, an element whose id equals its name would get 0 whatever the name, and swapping name and id
// would give the same hash.
std::uint32_t idHash(std::uint32_t nameHashValue, const char* id, std::uint64_t seed) {
  return (nameHashValue * 0x9E3779B1u) ^ nameHash(id, seed);
}

// The first element of each name and id goes into the table; a later one
// with the same name and id is left out.
void buildIds(DocIndex& index) {
  std::vector<std::pair<std::uint32_t, const char*>> withIds;
  for (std::uint32_t i = 0; i < index.entries.size(); ++i) {
    if (index.entries[i].type != pugi::node_element) continue;
    if (xml_attribute a = xml_node(index.entries[i].node).attribute("s:id")) withIds.emplace_back(i, a.value());
  }
  // The size is a power of two, at least 16 and at least twice the number of ids: 3 ids give 16
  // slots, 20 give 64. At least half the slots stay empty, so the probes here and in
  // findMultiReference come to an end.
  std::size_t size = 16;
  while (size < 2 * withIds.size()) size *= 2;
  index.ids.assign(size, DocIndex::IdSlot{0, kNoPosition, nullptr});
  const std::size_t mask = size - 1;
  for (const auto& [i, id] : withIds) {
    const std::uint32_t hash = idHash(index.entries[i].hash, id, index.seed);
    const char* name = xml_node(index.entries[i].node).name();
    for (std::size_t k = hash & mask;; k = (k + 1) & mask) {
      DocIndex::IdSlot& slot = index.ids[k];
      if (slot.position == kNoPosition) {
        // The slot keeps a pointer to the attribute's value and no copy. It stays valid because
        // parsed documents are not modified.
        slot = {hash, i, id};
        break;
      }
      if (slot.hash == hash && std::strcmp(slot.id, id) == 0 && sameName(index.entries[slot.position].node, name))
        break;  // an earlier one holds the place
    }
  }
  index.idsBuilt = true;
}

}  // namespace

DOM_Element findMultiReference(const DOM_Node& anyNode, const char* name, const char* id) {
  DocHolder* doc = holderOf(anyNode);
  if (doc == nullptr) return DOM_Element();
  if (DocIndex* index = doc->index.get()) {
    // The table is built on first use, so the first lookup changes the index even though it comes
    // through a const handle.
    if (!index->idsBuilt) buildIds(*index);
    const std::uint32_t hash = idHash(nameHash(name, index->seed), id, index->seed);
    const std::size_t mask = index->ids.size() - 1;
    for (std::size_t k = hash & mask;; k = (k + 1) & mask) {
      const DocIndex::IdSlot& slot = index->ids[k];
      // An empty slot ends the probe: buildIds would have put the pair here, so it does not exist
      // in the document.
      if (slot.position == kNoPosition) return DOM_Element();
      if (slot.hash == hash && std::strcmp(slot.id, id) == 0 && sameName(index->entries[slot.position].node, name))
        return indexed<DOM_Element>(doc, slot.position);
    }
  }
  // Built documents can change between calls and have no table, so they are walked from the top
  // each time. firstChildOf steps over limbo, so detached elements are not found.
  xml_node_struct* root = doc->doc.internal_object();
  for (xml_node_struct* n = firstChildOf(doc, root); n != nullptr; n = nextInTree(doc, n, root)) {
    if (xml_node(n).type() != pugi::node_element || !sameName(n, name)) continue;
    xml_attribute a = xml_node(n).attribute("s:id");
    if (a && std::strcmp(a.value(), id) == 0) return Access::make<DOM_Element>(doc, n);
  }
  return DOM_Element();
}

// ---- The library's building helpers

const char* asUtf8(const char* local, std::string& buffer) {
  // Null counts as empty text. Pure ASCII is the same in UTF-8, so the caller's own pointer comes
  // back and buffer stays untouched. Otherwise the result lies in buffer and lasts until that is
  // changed.
  if (local == nullptr) return "";
  const char* p = local;
  while (*p != '\0' && static_cast<unsigned char>(*p) < 0x80) ++p;
  if (*p == '\0') return local;
  buffer.clear();
  appendLocalAsUtf8(buffer, local, std::strlen(local));
  return buffer.c_str();
}

// The UTF-8 form of an element name (local text) for the streamed writer,
// and its length; a name that XML does not allow is refused.
static const char* streamedName(const char* name, std::size_t& n) {
  // Null and empty names give length 0 here, go on to the general way and are refused there by
  // isXmlName.
  n = name == nullptr ? 0 : asciiNameLength(name);
  if (n != 0) return name;
  const char* utf8 = utf8Of(name, tNameBuffer);
  if (!isXmlName(utf8)) throw DOM_DOMException(DOM_DOMException::INVALID_CHARACTER_ERR);
  n = std::strlen(utf8);
  return utf8;
}

DOM_Element appendNewElement(const DOM_Node& parent, const char* name) {
  DocHolder* doc = holderOf(parent);
  xml_node_struct* p = Access::node(parent);
  if (p == nullptr) throw DOM_DOMException(DOM_DOMException::INVALID_STATE_ERR);
  if (StreamWriter* s = doc->stream.get()) {
    std::size_t n;
    // The name is checked before reopen, so that a refused name leaves the stream as it was, with
    // no element closed on its account.
    const char* utf8 = streamedName(name, n);
    reopen(*s, parent);
    openContent(*s);
    s->out.put('<');
    s->out.put(utf8, n);
    s->push(utf8, n);
    // The handle shares the placeholder node with its parent; what tells the two apart is the
    // number in the position, taken from the writer after the push.
    return Access::make<DOM_Element>(doc, p, s->nextId);
  }
  requireWritable(doc);
  const pugi::xml_node_type parentType = xml_node(p).type();
  if (parentType == pugi::node_document) {
    // A document takes one element. The limbo node is itself an element and must not count, or a
    // document that has had detached nodes could never get its root.
    for (xml_node c = xml_node(p).first_child(); c; c = c.next_sibling())
      if (c.type() == pugi::node_element && c.internal_object() != doc->limbo)
        throw DOM_DOMException(DOM_DOMException::HIERARCHY_REQUEST_ERR);
  } else if (parentType != pugi::node_element) {
    throw DOM_DOMException(DOM_DOMException::HIERARCHY_REQUEST_ERR);
  }
  const char* utf8 = utf8Of(name, tNameBuffer);
  // Checked before the node is appended, so that a refused name leaves no nameless element in the
  // tree.
  if (!isXmlName(utf8)) throw DOM_DOMException(DOM_DOMException::INVALID_CHARACTER_ERR);
  xml_node e = created(xml_node(p).append_child(pugi::node_element));
  if (!e.set_name(utf8)) throw std::bad_alloc();
  return Access::make<DOM_Element>(doc, e.internal_object());
}

DOM_Element createDetachedElement(const DOM_Node& anyNode, const char* name) {
  DocHolder* doc = holderOf(anyNode);
  if (doc == nullptr) throw DOM_DOMException(DOM_DOMException::INVALID_STATE_ERR);
  const char* utf8 = utf8Of(name, tNameBuffer);
  if (!isXmlName(utf8)) throw DOM_DOMException(DOM_DOMException::INVALID_CHARACTER_ERR);
  // The element hangs below limbo until appendChild moves it into the tree or dropDetached frees
  // it. newDetached also refuses parsed and streamed documents.
  xml_node e = newDetached(doc, pugi::node_element);
  if (!e.set_name(utf8)) throw std::bad_alloc();
  return Access::make<DOM_Element>(doc, e.internal_object());
}

void appendLocalText(const DOM_Element& element, const char* text) {
  DocHolder* doc = holderOf(element);
  xml_node_struct* p = Access::node(element);
  if (p == nullptr) throw DOM_DOMException(DOM_DOMException::INVALID_STATE_ERR);
  if (StreamWriter* s = doc->stream.get()) {
    reopen(*s, element);
    openContent(*s);
    // The bytes go straight out and no text node is made, so streamed text cannot be read back
    // through the handles.
    appendEscapedLocal(s->out, text);
    return;
  }
  requireWritable(doc);
  const char* utf8 = utf8Of(text, tValueBuffer);
  xml_node t = created(xml_node(p).append_child(pugi::node_pcdata));
  if (!t.set_value(utf8, std::strlen(utf8))) throw std::bad_alloc();
}

void appendTextChild(const DOM_Node& parent, const char* name, const char* text) {
  DocHolder* doc = holderOf(parent);
  xml_node_struct* p = Access::node(parent);
  if (p == nullptr) throw DOM_DOMException(DOM_DOMException::INVALID_STATE_ERR);
  StreamWriter* s = doc->stream.get();
  if (s == nullptr) {
    // In a built document this makes two nodes, the element and a text below it, even when the
    // text is empty.
    appendLocalText(appendNewElement(parent, name), text);
    return;
  }
  // Written whole: "<name>text</name>", the element closed at once.
  std::size_t n;
  const char* utf8 = streamedName(name, n);
  reopen(*s, parent);
  openContent(*s);
  // Two extra bytes for '<' and '>'. The element is not pushed on the stack of open ones, so it
  // gets no number and nothing can be appended to it later.
  char* at = s->out.room(n + 2);
  at[0] = '<';
  std::memcpy(at + 1, utf8, n);
  at[n + 1] = '>';
  // The escaping loop reads its first byte at once, so null is replaced here; the branch for built
  // documents gets the same effect from asUtf8.
  appendEscapedLocal(s->out, text == nullptr ? "" : text);
  // Space is asked for again because the text has been written since the last call, and the end
  // tag belongs behind it.
  at = s->out.room(n + 3);
  at[0] = '<';
  at[1] = '/';
  std::memcpy(at + 2, utf8, n);
  at[n + 2] = '>';
}

void appendCdataUtf8(const DOM_Element& element, const std::string& utf8) {
  DocHolder* doc = holderOf(element);
  xml_node_struct* p = Access::node(element);
  if (p == nullptr) throw DOM_DOMException(DOM_DOMException::INVALID_STATE_ERR);
  if (StreamWriter* s = doc->stream.get()) {
    reopen(*s, element);
    openContent(*s);
    std::string through;
    // The text takes the way through the local encoding before it is written, and it is not
    // escaped, since markup characters stand for themselves inside a CDATA section.
    appendUtf8ThroughLocal(through, utf8.data(), utf8.size());
    s->out.put("<![CDATA[", 9);
    s->out.put(through.data(), through.size());
    s->out.put("]]>", 3);
    return;
  }
  requireWritable(doc);
  xml_node t = created(xml_node(p).append_child(pugi::node_cdata));
  if (!t.set_value(utf8.data(), utf8.size())) throw std::bad_alloc();
}

void appendWrittenCdata(const DOM_Element& element, std::string&& written) {
  DocHolder* doc = holderOf(element);
  xml_node_struct* p = Access::node(element);
  if (p == nullptr) throw DOM_DOMException(DOM_DOMException::INVALID_STATE_ERR);
  if (doc->stream != nullptr) {
    appendCdataUtf8(element, written);
    return;
  }
  requireWritable(doc);
  xml_node t = created(xml_node(p).append_child(pugi::node_cdata));
  // The string is moved into the document's table under the node, whose own value stays empty.
  // Code that wants the text has to ask builtValue; value() on the node does not have it.
  doc->keptTexts[t.internal_object()] = std::move(written);
}

const char* builtValue(const DocHolder* doc, const xml_node_struct* node) {
  // Documents without kept texts skip the search in the table.
  if (doc != nullptr && !doc->keptTexts.empty()) {
    auto it = doc->keptTexts.find(node);
    if (it != doc->keptTexts.end()) return it->second.c_str();
  }
  return xml_node(const_cast<xml_node_struct*>(node)).value();
}

void setLocalAttribute(const DOM_Element& element, const char* name, const char* value) {
  DocHolder* doc = holderOf(element);
  xml_node_struct* p = Access::node(element);
  if (p == nullptr) throw DOM_DOMException(DOM_DOMException::NOT_FOUND_ERR);
  if (StreamWriter* s = doc->stream.get()) {
    // Only the innermost open element, before its first child, takes one.
    if (s->open.empty() || s->open.back().id != Access::position(element) || !s->open.back().startTagOpen)
      throw DOM_DOMException(DOM_DOMException::NOT_SUPPORTED_ERR);
    std::string escaped;
    // Escaped on the way in, because putAttributes writes the stored values unchanged.
    appendEscapedLocal(escaped, value);
    auto& attributes = s->open.back().attributes;
    // Keeps the list sorted by name, as setSortedAttribute does for built documents, so both kinds
    // write their attributes in the same order. Setting a name again replaces its value.
    auto it = attributes.begin();
    while (it != attributes.end() && it->first < name) ++it;
    if (it != attributes.end() && it->first == name)
      it->second = std::move(escaped);
    else
      attributes.insert(it, {name, std::move(escaped)});
    return;
  }
  requireWritable(doc);
  const char* utf8 = utf8Of(value, tValueBuffer);
  setSortedAttribute(xml_node(p), name, utf8, std::strlen(utf8));
}

DOM_Element createStreamedElement(const char* name, const char* declaration) {
  std::string buffer;
  const char* utf8 = asUtf8(name, buffer);
  if (!isXmlName(utf8)) throw DOM_DOMException(DOM_DOMException::INVALID_CHARACTER_ERR);
  auto* doc = new DocHolder;
  // The handle is created before the steps that can throw, so that the document has an owner by
  // then.
  DOM_Document owner = Access::make<DOM_Document>(doc, doc->doc.internal_object());
  // One placeholder element stands for every element of the document.
  xml_node placeholder = created(doc->doc.append_child(pugi::node_element));
  // The placeholder keeps the root's name, so getNodeName gives that name for handles of other
  // elements in the stream too.
  if (!placeholder.set_name(utf8)) throw std::bad_alloc();
  StreamWriter& s = *(doc->stream = std::make_unique<StreamWriter>());
  s.out.reserve(4096);
  s.out.put(declaration, std::strlen(declaration));
  s.out.put('<');
  s.out.put(utf8, std::strlen(utf8));
  // Starts one below zero, so that the push for the root brings the number round to 0, the
  // position given to the returned handle.
  s.nextId = static_cast<std::uint32_t>(-1);
  s.push(utf8, std::strlen(utf8));
  return Access::make<DOM_Element>(doc, placeholder.internal_object(), 0);
}

bool isStreamed(const DOM_Node& node) { return streamOf(node) != nullptr; }

// Closes what is still open from the inside out and hands over the text. No element is open
// afterwards, so further appends throw in reopen. A document that is not streamed gives an empty
// string.
std::string finishStream(const DOM_Node& anyNode) {
  StreamWriter* s = streamOf(anyNode);
  if (s == nullptr) return std::string();
  while (!s->open.empty()) closeTop(*s);
  return s->out.take();
}

// Counts what has been written so far. Attributes of a start tag that is still open and the end
// tags to come are not in it.
std::size_t streamedBytes(const DOM_Node& anyNode) {
  StreamWriter* s = streamOf(anyNode);
  return s == nullptr ? 0 : s->out.used;
}

void reserveStream(const DOM_Node& anyNode, std::size_t moreBytes) {
  StreamWriter* s = streamOf(anyNode);
  if (s != nullptr) s->out.reserve(moreBytes);
}

void dropDetached(const DOM_Node& node) {
  DocHolder* doc = holderOf(node);
  xml_node_struct* n = Access::node(node);
  // Nodes in the tree, and nodes below a detached one, are left alone. Removing the node frees its
  // whole subtree, so handles to it or to anything below it must not be used afterwards.
  if (doc == nullptr || n == nullptr || !detached(doc, n)) return;
  xml_node(doc->limbo).remove_child(xml_node(n));
}

namespace {
// Relaxed order is enough because the counter guards no other data; the additions and subtractions
// themselves are still not lost.
std::atomic<int> gPlatformUsers{0};
}  // namespace

void initializePlatform() { gPlatformUsers.fetch_add(1, std::memory_order_relaxed); }
void terminatePlatform() { gPlatformUsers.fetch_sub(1, std::memory_order_relaxed); }
int platformUsers() { return gPlatformUsers.load(std::memory_order_relaxed); }

DOM_Document adoptParsed(std::unique_ptr<DocHolder> holder) {
  // Ownership passes from the unique_ptr to the handles, and destroyDocument deletes the holder in
  // the end. Position 0 is the document's own entry in the index.
  DocHolder* doc = holder.release();
  return Access::make<DOM_Document>(doc, doc->doc.internal_object(), 0);
}

}  // namespace jex::detail

// ---- DOM_Node

void DOM_Node::destroyDocument(JexDocumentHandles* doc) noexcept { delete static_cast<DocHolder*>(doc); }

DOMString DOM_Node::getNodeName() const {
  if (fAttr != nullptr) {
    const char* name = xml_attribute(Access::attribute(*this)).name();
    return DOMString::fromUTF8(name, std::strlen(name));
  }
  if (fNode == nullptr) return DOMString();
  xml_node n(Access::node(*this));
  // The kind comes from typeOf, not from the node, so that a text kept in its element is called
  // "#text" and not by the element's name.
  switch (typeOf(*this)) {
    case pugi::node_element:
    case pugi::node_pi:
      return DOMString::fromUTF8(n.name(), std::strlen(n.name()));
    case pugi::node_pcdata:
      return DOMString("#text");
    case pugi::node_cdata:
      return DOMString("#cdata-section");
    case pugi::node_comment:
      return DOMString("#comment");
    case pugi::node_document:
      return DOMString("#document");
    default:
      return DOMString();
  }
}

DOMString DOM_Node::getNodeValue() const {
  if (fAttr != nullptr) {
    const char* value = xml_attribute(Access::attribute(*this)).value();
    return DOMString::fromUTF8(value, std::strlen(value));
  }
  if (fNode == nullptr) return DOMString();
  xml_node n(Access::node(*this));
  switch (typeOf(*this)) {
    case pugi::node_cdata: {
      const char* value = jex::detail::builtValue(holderOf(*this), Access::node(*this));
      return DOMString::fromUTF8(value, std::strlen(value));
    }
    case pugi::node_pcdata:
    case pugi::node_comment:
    case pugi::node_pi:
      // For a text kept in its element, n is the element's node, and pugixml returns the text as
      // that node's value.
      return DOMString::fromUTF8(n.value(), std::strlen(n.value()));
    default:
      return DOMString();
  }
}

// A null handle gives 0, and so does a kind without a constant here, such as an XML declaration.
short DOM_Node::getNodeType() const {
  if (fAttr != nullptr) return ATTRIBUTE_NODE;
  if (fNode == nullptr) return 0;
  switch (typeOf(*this)) {
    case pugi::node_element:
      return ELEMENT_NODE;
    case pugi::node_pcdata:
      return TEXT_NODE;
    case pugi::node_cdata:
      return CDATA_SECTION_NODE;
    case pugi::node_comment:
      return COMMENT_NODE;
    case pugi::node_pi:
      return PROCESSING_INSTRUCTION_NODE;
    case pugi::node_document:
      return DOCUMENT_NODE;
    case pugi::node_doctype:
      return DOCUMENT_TYPE_NODE;
    default:
      return 0;
  }
}

DOM_Node DOM_Node::getFirstChild() const {
  if (fNode == nullptr) return DOM_Node();
  DocHolder* doc = holderOf(*this);
  if (const DocIndex::Entry* e = entryOf(*this))
    return e->end > fPosition + 1 ? indexed(doc, fPosition + 1) : DOM_Node();
  return Access::make<DOM_Node>(doc, firstChildOf(doc, Access::node(*this)));
}

DOM_Node DOM_Node::getLastChild() const {
  if (fNode == nullptr) return DOM_Node();
  DocHolder* doc = holderOf(*this);
  if (const DocIndex::Entry* e = entryOf(*this)) {
    if (e->end <= fPosition + 1) return DOM_Node();
    // Hops from child to child, since a child's end is the place of its next sibling. For a parent
    // at 4 with end 10 and children at 5 (end 8) and 8 (end 10), c goes from 5 to 8 and stops,
    // because 8 ends where the parent does.
    std::uint32_t c = fPosition + 1;
    while (doc->index->entries[c].end < e->end) c = doc->index->entries[c].end;
    return indexed(doc, c);
  }
  xml_node_struct* c = xml_node(Access::node(*this)).last_child().internal_object();
  // Limbo stands first among the document's children, so it can be the last one only when there
  // are no others.
  if (c != nullptr && c == doc->limbo) c = nullptr;
  return Access::make<DOM_Node>(doc, c);
}

DOM_Node DOM_Node::getNextSibling() const {
  if (fNode == nullptr) return DOM_Node();
  DocHolder* doc = holderOf(*this);
  if (const DocIndex::Entry* e = entryOf(*this)) {
    if (e->parent == kNoPosition) return DOM_Node();
    // The entry behind this subtree is the next sibling if it still lies inside the parent. For a
    // node ending at 8 in a parent ending at 10 that is position 8; for one ending at 10 there is
    // none.
    return e->end < doc->index->entries[e->parent].end ? indexed(doc, e->end) : DOM_Node();
  }
  // Nodes below limbo are linked to each other in pugixml, but to the caller a detached node
  // stands alone.
  if (detached(doc, Access::node(*this))) return DOM_Node();
  return Access::make<DOM_Node>(doc, xml_node(Access::node(*this)).next_sibling().internal_object());
}

DOM_Node DOM_Node::getParentNode() const {
  if (fNode == nullptr) return DOM_Node();
  DocHolder* doc = holderOf(*this);
  if (const DocIndex::Entry* e = entryOf(*this)) return indexed(doc, e->parent);
  return Access::make<DOM_Node>(doc, parentOf(doc, Access::node(*this)));
}

bool DOM_Node::hasChildNodes() const {
  if (fNode == nullptr) return false;
  if (const DocIndex::Entry* e = entryOf(*this)) return e->end > fPosition + 1;
  return firstChildOf(holderOf(*this), Access::node(*this)) != nullptr;
}

DOM_Document DOM_Node::getOwnerDocument() const {
  DocHolder* doc = holderOf(*this);
  if (doc == nullptr) return DOM_Document();
  // An indexed document needs position 0 here, or the handle would lose its way into the index.
  // Other documents must not carry a position.
  return Access::make<DOM_Document>(doc, doc->doc.internal_object(), doc->index ? 0 : kNoPosition);
}

// Every check comes before the move, so a refused call leaves the tree as it was. The child may
// come from limbo or from another place in the same document, and its subtree goes with it.
DOM_Node DOM_Node::appendChild(const DOM_Node& child) {
  if (fNode == nullptr || child.isNull()) throw DOM_DOMException(DOM_DOMException::NOT_FOUND_ERR);
  DocHolder* doc = holderOf(*this);
  if (holderOf(child) != doc) throw DOM_DOMException(DOM_DOMException::WRONG_DOCUMENT_ERR);
  requireWritable(doc);
  if (Access::attribute(child) != nullptr) throw DOM_DOMException(DOM_DOMException::HIERARCHY_REQUEST_ERR);
  xml_node parent(Access::node(*this));
  xml_node moved(Access::node(child));
  const pugi::xml_node_type parentType = parent.type();
  const pugi::xml_node_type childType = moved.type();
  if (parentType != pugi::node_element && parentType != pugi::node_document)
    throw DOM_DOMException(DOM_DOMException::HIERARCHY_REQUEST_ERR);
  if (childType == pugi::node_document) throw DOM_DOMException(DOM_DOMException::HIERARCHY_REQUEST_ERR);
  if (parentType == pugi::node_document) {
    if (childType == pugi::node_pcdata || childType == pugi::node_cdata)
      throw DOM_DOMException(DOM_DOMException::HIERARCHY_REQUEST_ERR);
    if (childType == pugi::node_element) {
      // The element being moved does not count as a second root, so appending the document element
      // again is allowed and puts it behind the document's other children.
      for (xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && c.internal_object() != doc->limbo && c != moved)
          throw DOM_DOMException(DOM_DOMException::HIERARCHY_REQUEST_ERR);
    }
  }
  // Not into itself or one of its descendants.
  for (xml_node a = parent; a; a = a.parent())
    if (a == moved) throw DOM_DOMException(DOM_DOMException::HIERARCHY_REQUEST_ERR);
  // The move relinks the node without copying it, so handles to the child and its descendants go
  // on designating the same nodes.
  if (!parent.append_move(moved)) throw DOM_DOMException(DOM_DOMException::HIERARCHY_REQUEST_ERR);
  return child;
}

int DOM_Node::getAttributeCount() const {
  if (fNode == nullptr || typeOf(*this) != pugi::node_element) return 0;
  int count = 0;
  for (xml_attribute a = xml_node(Access::node(*this)).first_attribute(); a; a = a.next_attribute()) ++count;
  return count;
}

DOM_Node DOM_Node::getAttributeAt(int index) const {
  if (fNode == nullptr || index < 0 || typeOf(*this) != pugi::node_element) return DOM_Node();
  xml_attribute a = xml_node(Access::node(*this)).first_attribute();
  // Walks the list from the start, so the cost grows with the index. An index past the last
  // attribute leaves a empty when the loop ends.
  for (int i = 0; a && i < index; ++i) a = a.next_attribute();
  return Access::makeAttribute(holderOf(*this), a.internal_object());
}

DOM_Element DOM_Node::asElement() const {
  if (fNode == nullptr || typeOf(*this) != pugi::node_element) return DOM_Element();
  // The position is carried over; it is the index place in a parsed document and the element's
  // number in a streamed one, and both are needed for further calls.
  return Access::make<DOM_Element>(holderOf(*this), Access::node(*this), fPosition);
}

// ---- DOM_Element

DOMString DOM_Element::getAttribute(const DOMString& name) const {
  const char* v = jex::detail::attributeValue(*this, name.rawBuffer());
  // An absent attribute gives a default DOMString; hasAttribute tells it apart from one that is
  // present and empty.
  return v ? DOMString::fromUTF8(v, std::strlen(v)) : DOMString();
}

bool DOM_Element::hasAttribute(const DOMString& name) const {
  return jex::detail::attributeValue(*this, name.rawBuffer()) != nullptr;
}

void DOM_Element::setAttribute(const DOMString& name, const DOMString& value) {
  if (fNode == nullptr) throw DOM_DOMException(DOM_DOMException::NOT_FOUND_ERR);
  // Streamed documents are refused here even while the start tag is open; setLocalAttribute is the
  // way that accepts them.
  requireWritable(holderOf(*this));
  if (!isXmlName(name.rawBuffer())) throw DOM_DOMException(DOM_DOMException::INVALID_CHARACTER_ERR);
  setSortedAttribute(xml_node(Access::node(*this)), name.rawBuffer(), value.rawBuffer(), value.length());
}

DOM_Element DOM_Element::getFirstElementByTagName(const DOMString& name) const {
  return jex::detail::firstElementNamed(*this, name.rawBuffer());
}

std::vector<DOM_Element> DOM_Element::getElementsByTagName(const DOMString& name) const {
  return jex::detail::elementsNamed(*this, name.rawBuffer());
}

// ---- DOM_Document

DOM_Document DOM_Document::createDocument() {
  auto* doc = new DocHolder;
  return Access::make<DOM_Document>(doc, doc->doc.internal_object());
}

DOM_Element DOM_Document::getDocumentElement() const {
  if (fNode == nullptr) return DOM_Element();
  // Comments and processing instructions may stand before the root element, so the children are
  // gone through until an element turns up.
  for (DOM_Node c = getFirstChild(); !c.isNull(); c = c.getNextSibling())
    if (c.getNodeType() == ELEMENT_NODE) return c.asElement();
  return DOM_Element();
}

DOM_Element DOM_Document::createElement(const DOMString& name) {
  if (fNode == nullptr) throw DOM_DOMException(DOM_DOMException::INVALID_STATE_ERR);
  // Tested before the name, so that a read-only document reports that it cannot be changed even
  // when the name is bad as well.
  requireWritable(holderOf(*this));
  if (!isXmlName(name.rawBuffer())) throw DOM_DOMException(DOM_DOMException::INVALID_CHARACTER_ERR);
  xml_node e = newDetached(holderOf(*this), pugi::node_element);
  if (!e.set_name(name.rawBuffer())) throw std::bad_alloc();
  return Access::make<DOM_Element>(holderOf(*this), e.internal_object());
}

namespace {

DOM_Node createValued(const DOM_Document& d, pugi::xml_node_type type, const DOMString& data) {
  DocHolder* doc = Access::holder(d);
  if (Access::node(d) == nullptr) throw DOM_DOMException(DOM_DOMException::INVALID_STATE_ERR);
  // The new node starts below limbo, where neither lookups nor getParentNode show it, until
  // appendChild puts it into the tree.
  xml_node n = newDetached(doc, type);
  if (!n.set_value(data.rawBuffer(), data.length())) throw std::bad_alloc();
  return Access::make<DOM_Node>(doc, n.internal_object());
}

}  // namespace

DOM_Node DOM_Document::createTextNode(const DOMString& data) { return createValued(*this, pugi::node_pcdata, data); }

DOM_Node DOM_Document::createCDATASection(const DOMString& data) { return createValued(*this, pugi::node_cdata, data); }

DOM_Node DOM_Document::createComment(const DOMString& data) { return createValued(*this, pugi::node_comment, data); }

DOM_Node DOM_Document::createProcessingInstruction(const DOMString& target, const DOMString& data) {
  if (fNode == nullptr) throw DOM_DOMException(DOM_DOMException::INVALID_STATE_ERR);
  // The target is checked before createValued runs, so that a bad one leaves no unnamed node
  // behind in limbo. The data becomes the node's value and the target its name.
  if (!isXmlName(target.rawBuffer())) throw DOM_DOMException(DOM_DOMException::INVALID_CHARACTER_ERR);
  DOM_Node pi = createValued(*this, pugi::node_pi, data);
  if (!xml_node(Access::node(pi)).set_name(target.rawBuffer())) throw std::bad_alloc();
  return pi;
}

DOM_Element DOM_Document::getFirstElementByTagName(const DOMString& name) const {
  return jex::detail::firstElementNamed(*this, name.rawBuffer());
}

std::vector<DOM_Element> DOM_Document::getElementsByTagName(const DOMString& name) const {
  return jex::detail::elementsNamed(*this, name.rawBuffer());
}
