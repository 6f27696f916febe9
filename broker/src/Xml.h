// Xerces-C parsing of request bodies and of the documents that travel inside
// CDATA sections, and small helpers to walk the result.
//
// parseXml() enforces the broker's input rules before and after Xerces sees
// the text: UTF-8 only (no other byte-order mark, no other declared
// encoding), no document type declaration (refused by a byte scan and by the
// parser), no external DTD or entity, and at most kMaxDepth nested elements.
// Parsers are kept per thread; documents are owned by XmlDoc.
#pragma once

#include <xercesc/dom/DOM.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace jexbroker {

constexpr int kMaxDepth = 64;

using XElem = xercesc::DOMElement;

class XmlDoc {
 public:
  explicit XmlDoc(xercesc::DOMDocument* doc) : doc_(doc) {}
  ~XmlDoc();
  XmlDoc(const XmlDoc&) = delete;
  XmlDoc& operator=(const XmlDoc&) = delete;
  const XElem* root() const { return doc_->getDocumentElement(); }

 private:
  xercesc::DOMDocument* doc_;
};

// Parses UTF-8 text. On failure returns null and sets why to a short
// description that holds no part of the input.
std::unique_ptr<XmlDoc> parseXml(std::string_view utf8, std::string& why);

// UTF-16 (Xerces) to UTF-8.
std::string toUtf8(const XMLCh* s);
std::string toUtf8(const XMLCh* s, std::size_t len);

// True when s equals the ASCII text t.
bool xeq(const XMLCh* s, std::string_view t);

// The qualified name of an element, compared as text as the client does.
inline bool nameIs(const XElem* e, std::string_view name) { return xeq(e->getNodeName(), name); }
std::string nameOf(const XElem* e);

const XElem* firstChildElement(const xercesc::DOMNode* n);
const XElem* nextElement(const XElem* e);

// The text and CDATA children of e, concatenated.
std::string textOf(const XElem* e);

// True when e carries the attribute; value receives its text.
bool attribute(const XElem* e, const char* qname, std::string* value = nullptr);

// xsi:null="1", the client's null mark.
bool isNullMarked(const XElem* e);

}  // namespace jexbroker
