#include "Xml.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/Wrapper4InputSource.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <algorithm>
#include <cctype>
#include <vector>

using namespace xercesc;

namespace jexbroker {

XmlDoc::~XmlDoc() {
  if (doc_) doc_->release();
}

namespace {

class ErrorFlag : public DOMErrorHandler {
 public:
  bool handleError(const DOMError& e) override {
    if (e.getSeverity() == DOMError::DOM_SEVERITY_WARNING) return true;
    failed = true;
    return false;
  }
  bool failed = false;
};

// One DOM LS parser per thread, configured once.
class ThreadParser {
 public:
  ThreadParser() {
    static const XMLCh ls[] = {chLatin_L, chLatin_S, chNull};
    DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(ls);
    parser_ = static_cast<DOMImplementationLS*>(impl)->createLSParser(
        DOMImplementationLS::MODE_SYNCHRONOUS, nullptr);
    DOMConfiguration* c = parser_->getDomConfig();
    c->setParameter(XMLUni::fgDOMNamespaces, true);
    c->setParameter(XMLUni::fgDOMValidate, false);
    c->setParameter(XMLUni::fgDOMValidateIfSchema, false);
    c->setParameter(XMLUni::fgXercesSchema, false);
    c->setParameter(XMLUni::fgDOMDisallowDoctype, true);
    c->setParameter(XMLUni::fgXercesLoadExternalDTD, false);
    c->setParameter(XMLUni::fgXercesSkipDTDValidation, true);
    c->setParameter(XMLUni::fgXercesDisableDefaultEntityResolution, true);
    c->setParameter(XMLUni::fgDOMEntities, false);
    c->setParameter(XMLUni::fgDOMComments, false);
    c->setParameter(XMLUni::fgXercesUserAdoptsDOMDocument, true);
    c->setParameter(XMLUni::fgDOMErrorHandler, &errors_);
  }
  ~ThreadParser() { parser_->release(); }

  DOMDocument* parse(std::string_view bytes) {
    errors_.failed = false;
    MemBufInputSource src(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(), "body",
                          false);
    src.setEncoding(XMLUni::fgUTF8EncodingString);
    Wrapper4InputSource in(&src, false);
    DOMDocument* doc = nullptr;
    try {
      doc = parser_->parse(&in);
    } catch (...) {
      errors_.failed = true;
    }
    if (errors_.failed || !doc || !doc->getDocumentElement()) {
      if (doc) doc->release();
      return nullptr;
    }
    return doc;
  }

 private:
  DOMLSParser* parser_ = nullptr;
  ErrorFlag errors_;
};

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The encoding named in an XML declaration, if any.
bool declaredEncodingIsUtf8(std::string_view text) {
  if (!startsWith(text, "<?xml")) return true;
  std::size_t end = text.find("?>");
  if (end == std::string_view::npos) return true;  // the parser reports it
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

int depthOf(const DOMElement* root) {
  // Iterative walk: the depth limit must hold without recursion.
  int maxDepth = 0;
  std::vector<std::pair<const DOMElement*, int>> stack{{root, 1}};
  while (!stack.empty()) {
    auto [e, d] = stack.back();
    stack.pop_back();
    if (d > maxDepth) maxDepth = d;
    if (maxDepth > kMaxDepth) break;
    for (const DOMElement* c = e->getFirstElementChild(); c; c = c->getNextElementSibling())
      stack.emplace_back(c, d + 1);
  }
  return maxDepth;
}

}  // namespace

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
  if (text.find("<!DOCTYPE") != std::string_view::npos) {
    why = "document type declarations are refused";
    return nullptr;
  }
  thread_local ThreadParser parser;
  DOMDocument* doc = parser.parse(text);
  if (!doc) {
    why = "malformed XML";
    return nullptr;
  }
  auto holder = std::make_unique<XmlDoc>(doc);
  if (depthOf(doc->getDocumentElement()) > kMaxDepth) {
    why = "elements nested too deeply";
    return nullptr;
  }
  return holder;
}

std::string toUtf8(const XMLCh* s) { return s ? toUtf8(s, XMLString::stringLen(s)) : std::string(); }

std::string toUtf8(const XMLCh* s, std::size_t len) {
  std::string out;
  out.reserve(len);
  for (std::size_t i = 0; i < len; ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < len && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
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
  return out;
}

bool xeq(const XMLCh* s, std::string_view t) {
  if (!s) return t.empty();
  std::size_t i = 0;
  for (; i < t.size(); ++i)
    if (s[i] != static_cast<unsigned char>(t[i])) return false;
  return s[i] == 0;
}

std::string nameOf(const XElem* e) { return toUtf8(e->getNodeName()); }

const XElem* firstChildElement(const DOMNode* n) {
  for (const DOMNode* c = n->getFirstChild(); c; c = c->getNextSibling())
    if (c->getNodeType() == DOMNode::ELEMENT_NODE) return static_cast<const DOMElement*>(c);
  return nullptr;
}

const XElem* nextElement(const XElem* e) { return e->getNextElementSibling(); }

std::string textOf(const XElem* e) {
  std::string out;
  for (const DOMNode* c = e->getFirstChild(); c; c = c->getNextSibling()) {
    auto t = c->getNodeType();
    if (t == DOMNode::TEXT_NODE || t == DOMNode::CDATA_SECTION_NODE) out += toUtf8(c->getNodeValue());
  }
  return out;
}

bool attribute(const XElem* e, const char* qname, std::string* value) {
  XMLCh name[64];
  std::size_t i = 0;
  for (; qname[i] && i < 63; ++i) name[i] = static_cast<unsigned char>(qname[i]);
  name[i] = 0;
  const DOMAttr* a = e->getAttributeNode(name);
  if (!a) return false;
  if (value) *value = toUtf8(a->getValue());
  return true;
}

bool isNullMarked(const XElem* e) {
  std::string v;
  return attribute(e, "xsi:null", &v) && v == "1";
}

}  // namespace jexbroker
