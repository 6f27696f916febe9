#include "ReplyDoc.h"

namespace jexbroker {

// One parsed document, kept alive by every Node that points into it.
class ParsedXml {
 public:
  explicit ParsedXml(const std::string& text) {
    // White-space-only texts are values too; character references and line
    // ends are read as an XML parser reads them.
    unsigned options = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_declaration;
    ok_ = static_cast<bool>(doc_.load_buffer(text.data(), text.size(), options, pugi::encoding_utf8));
  }
  pugi::xml_node root() const { return ok_ ? doc_.document_element() : pugi::xml_node(); }
  // The element with that "s:id" (multi-reference elements are body children).
  pugi::xml_node byId(const std::string& id) const {
    pugi::xml_node body = root().first_child();
    while (body && body.type() != pugi::node_element) body = body.next_sibling();
    for (pugi::xml_node e = body.first_child(); e; e = e.next_sibling())
      if (e.type() == pugi::node_element && id == e.attribute("s:id").value()) return e;
    return pugi::xml_node();
  }

 private:
  pugi::xml_document doc_;
  bool ok_ = false;
};

namespace {

pugi::xml_node firstElement(pugi::xml_node n) {
  pugi::xml_node c = n.first_child();
  while (c && c.type() != pugi::node_element) c = c.next_sibling();
  return c;
}

pugi::xml_node nextElement(pugi::xml_node n) {
  pugi::xml_node c = n.next_sibling();
  while (c && c.type() != pugi::node_element) c = c.next_sibling();
  return c;
}

}  // namespace

bool Node::isNull() const { return e_ && attr("xsi:null") == "1"; }

std::string Node::name() const { return e_ ? e_.name() : std::string(); }

std::string Node::attr(const std::string& n) const { return e_ ? e_.attribute(n.c_str()).value() : std::string(); }

std::string Node::text() const {
  std::string out;
  for (pugi::xml_node c = e_.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) out += c.value();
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
    for (pugi::xml_node c = firstElement(r.e_); c; c = nextElement(c))
      if (step == c.name()) {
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
  for (pugi::xml_node c = firstElement(r.e_); c; c = nextElement(c)) out.emplace_back(c, owner_);
  return out;
}

Node Node::doc() const {
  pugi::xml_node first = e_.first_child();
  if (!first) return Node();
  auto parsed = std::make_shared<ParsedXml>(first.value());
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

}  // namespace jexbroker
