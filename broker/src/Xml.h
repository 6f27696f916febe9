// The broker's own XML reader for request bodies and for the documents that
// travel inside CDATA sections, and small helpers to walk the result.
//
// parseXml() reads UTF-8 text in one pass, in time linear in its size, and
// holds every document to fixed limits while it reads (not afterwards):
// nesting depth, attributes per element, elements per document and
// namespace declarations per document. It refuses what the broker never
// accepts: another encoding (byte-order mark or declaration), a document
// type declaration (so no entity can be declared, and only the five
// predefined entities and character references are read), malformed UTF-8
// and characters XML does not allow, and everything that is not well formed
// under XML 1.0 (fifth edition) and Namespaces in XML 1.0: mismatched tags,
// names that are not qualified names of name characters, attributes given
// twice (by qualified name, or by namespace and local name), unbound or
// undeclared namespace prefixes, the prefixes xml and xmlns and their
// namespaces used otherwise than reserved, processing-instruction targets
// with a colon or named "xml", a malformed XML declaration, ... The text
// "<!DOCTYPE" inside a comment, CDATA section, processing instruction or
// attribute value is only text.
//
// The tree keeps what the readers need: each element's qualified name and
// namespace, its attributes, its element children in order, the
// concatenation of its text and CDATA children, and whether its first child
// is a CDATA section. Comments and processing instructions are skipped.
// Documents are owned by XmlDoc; element pointers stay valid while it lives.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace jexbroker {

constexpr int kMaxDepth = 64;                    // nested elements
constexpr int kMaxAttributes = 32;               // per element, namespace declarations included
constexpr int kMaxElements = 250000;             // per document
constexpr int kMaxNamespaceDeclarations = 4096;  // per document

struct XElem {
  std::string name;                                        // qualified name, as written
  const std::string* ns;                                   // namespace URI ("" for none)
  std::vector<std::pair<std::string, std::string>> attrs;  // qualified name, value
  std::string text;                                        // text and CDATA children, concatenated
  bool firstIsCdata = false;                               // the first child node is a CDATA section...
  std::size_t firstCdataSize = 0;                          // ...holding the first that many bytes of text
  XElem* firstChild = nullptr;
  XElem* lastChild = nullptr;
  XElem* next = nullptr;
};

class XmlDoc {
 public:
  XmlDoc() = default;
  XmlDoc(const XmlDoc&) = delete;
  XmlDoc& operator=(const XmlDoc&) = delete;
  const XElem* root() const { return root_; }

 private:
  friend class XmlReader;
  std::deque<XElem> elems_;
  std::deque<std::string> uris_;
  XElem* root_ = nullptr;
};

// Parses UTF-8 text. On failure returns null and sets why to a short
// description that holds no part of the input.
std::unique_ptr<XmlDoc> parseXml(std::string_view utf8, std::string& why);

// The qualified name of an element, compared as text as the client does.
inline bool nameIs(const XElem* e, std::string_view name) { return e->name == name; }
inline const std::string& nameOf(const XElem* e) { return e->name; }
inline const std::string& namespaceOf(const XElem* e) { return *e->ns; }

inline const XElem* firstChildElement(const XElem* e) { return e->firstChild; }
inline const XElem* nextElement(const XElem* e) { return e->next; }

// The text and CDATA children of e, concatenated.
inline const std::string& textOf(const XElem* e) { return e->text; }

// True when the first child of e is a CDATA section; its text goes to out.
bool firstChildCdata(const XElem* e, std::string& out);

// True when e carries the attribute; value receives its text.
bool attribute(const XElem* e, std::string_view qname, std::string* value = nullptr);

// xsi:null="1", the client's null mark.
bool isNullMarked(const XElem* e);

}  // namespace jexbroker
