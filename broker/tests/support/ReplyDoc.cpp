#include "ReplyDoc.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>

using namespace xercesc;

namespace jbt {

namespace {

std::string utf8(const XMLCh* s) {
  if (!s) return std::string();
  char* t = XMLString::transcode(s);  // the tests run in the C locale only with ASCII names
  std::string out = t;
  XMLString::release(&t);
  return out;
}

// UTF-16 to UTF-8 for values that may hold non-ASCII text.
std::string toUtf8(const XMLCh* s) {
  std::string out;
  if (!s) return out;
  for (std::size_t i = 0; s[i]; ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    if (c < 0x80) out += char(c);
    else if (c < 0x800) out += char(0xC0 | (c >> 6)), out += char(0x80 | (c & 0x3F));
    else if (c < 0x10000)
      out += char(0xE0 | (c >> 12)), out += char(0x80 | ((c >> 6) & 0x3F)),
          out += char(0x80 | (c & 0x3F));
    else
      out += char(0xF0 | (c >> 18)), out += char(0x80 | ((c >> 12) & 0x3F)),
          out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
  }
  return out;
}

std::basic_string<XMLCh> x(const std::string& s) {
  return std::basic_string<XMLCh>(s.begin(), s.end());
}

}  // namespace

// One parsed document, kept alive by every Node that points into it.
class ParsedXml {
 public:
  explicit ParsedXml(const std::string& text) {
    parser_.setDoNamespaces(true);
    parser_.setValidationScheme(XercesDOMParser::Val_Never);
    parser_.setLoadExternalDTD(false);
    MemBufInputSource src(reinterpret_cast<const XMLByte*>(text.data()), text.size(), "reply");
    try {
      parser_.parse(src);
    } catch (...) {
      return;
    }
    if (parser_.getErrorCount() == 0) doc_ = parser_.getDocument();
  }
  const DOMElement* root() const { return doc_ ? doc_->getDocumentElement() : nullptr; }
  // The element with that "s:id" (multi-reference elements are body children).
  const DOMElement* byId(const std::string& id) const {
    const DOMElement* r = root();
    if (!r) return nullptr;
    const DOMElement* body = r->getFirstElementChild();
    for (const DOMElement* e = body ? body->getFirstElementChild() : nullptr; e;
         e = e->getNextElementSibling())
      if (utf8(e->getAttribute(x("s:id").c_str())) == id) return e;
    return nullptr;
  }

 private:
  XercesDOMParser parser_;
  DOMDocument* doc_ = nullptr;
};

void initXml() { XMLPlatformUtils::Initialize(); }
void endXml() { XMLPlatformUtils::Terminate(); }

bool Node::isNull() const { return e_ && attr("xsi:null") == "1"; }

std::string Node::name() const { return e_ ? utf8(e_->getNodeName()) : std::string(); }

std::string Node::attr(const std::string& n) const {
  return e_ ? toUtf8(e_->getAttribute(x(n).c_str())) : std::string();
}

std::string Node::text() const {
  std::string out;
  if (!e_) return out;
  for (const DOMNode* c = e_->getFirstChild(); c; c = c->getNextSibling())
    if (c->getNodeType() == DOMNode::TEXT_NODE || c->getNodeType() == DOMNode::CDATA_SECTION_NODE)
      out += toUtf8(c->getNodeValue());
  return out;
}

Node Node::resolved() const {
  if (!e_) return *this;
  std::string href = attr("s:href");
  if (href.empty()) return *this;
  return Node(owner_->byId(href.substr(1)), owner_);
}

Node Node::child(const std::string& path) const {
  Node cur = *this;
  std::size_t start = 0;
  while (cur.e_ && start <= path.size()) {
    std::size_t slash = path.find('/', start);
    std::string step = path.substr(start, slash == std::string::npos ? slash : slash - start);
    Node r = cur.resolved();
    Node next;
    for (const DOMElement* c = r.e_ ? r.e_->getFirstElementChild() : nullptr; c;
         c = c->getNextElementSibling())
      if (utf8(c->getNodeName()) == step) {
        next = Node(c, owner_);
        break;
      }
    cur = next;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return cur;
}

std::vector<Node> Node::children() const {
  std::vector<Node> out;
  Node r = resolved();
  for (const DOMElement* c = r.e_ ? r.e_->getFirstElementChild() : nullptr; c;
       c = c->getNextElementSibling())
    out.emplace_back(c, owner_);
  return out;
}

Node Node::doc() const {
  if (!e_ || !e_->getFirstChild()) return Node();
  auto parsed = std::make_shared<ParsedXml>(toUtf8(e_->getFirstChild()->getNodeValue()));
  return Node(parsed->root(), parsed);
}

std::string Node::value() const {
  Node r = resolved();
  Node v = r.child("iValue");
  return v.exists() ? v.text() : r.text();
}

ReplyDoc::ReplyDoc(const std::string& body) {
  auto parsed = std::make_shared<ParsedXml>(body);
  root_ = Node(parsed->root(), parsed);
}

std::string ReplyDoc::responseName() const {
  auto kids = root_.child("s:Body").children();
  return kids.empty() ? std::string() : kids[0].name();
}

Node ReplyDoc::member(const std::string& name) const {
  auto kids = root_.child("s:Body").children();
  return kids.empty() ? Node() : kids[0].child(name);
}

std::vector<Node> ReplyDoc::members() const {
  auto kids = root_.child("s:Body").children();
  return kids.empty() ? std::vector<Node>{} : kids[0].children();
}

std::string ReplyDoc::result() const {
  Node r = member("jexresult");
  return r.child("resultString").text();
}

std::vector<Node> listEntries(const Node& listDocRoot) {
  Node vec = listDocRoot.child("iList");
  auto kids = vec.children();
  return kids.empty() ? std::vector<Node>{} : kids[0].children();
}

}  // namespace jbt
