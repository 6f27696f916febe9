// Fuzz target: the broker's request reader against libxml2.
//
// Input: any bytes, read as a request body. The reader's verdict must be
// libxml2's (well-formed under XML and its namespaces), and for an accepted
// text the tree must be libxml2's (element names and namespaces,
// attributes, concatenated texts), except where the reader refuses on
// purpose: its limits (depth, attributes, elements, declarations), a
// document type declaration, another encoding; and where libxml2 2.9 is
// more lenient than XML (NUL after the document, a version "1." without a
// digit, no white space before the standalone declaration).
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <string>

#include "FuzzTarget.h"
#include "Xml.h"
#include "support/XmlReference.h"

namespace {

const char* s(const xmlChar* x) { return x == nullptr ? "" : reinterpret_cast<const char*>(x); }

std::string qualified(const xmlNs* ns, const xmlChar* name) {
  if (ns != nullptr && ns->prefix != nullptr) return std::string(s(ns->prefix)) + ":" + s(name);
  return s(name);
}

void put(std::string& out, char kind, const std::string& text) {
  out += kind;
  out += std::to_string(text.size());
  out += ':';
  out += text;
}

void dumpLibxml2(std::string& out, const xmlNode* e) {
  put(out, 'E', qualified(e->ns, e->name));
  put(out, 'U', jextest::namespaceNameOf(e->ns));
  for (const xmlAttr* a = e->properties; a != nullptr; a = a->next) {
    xmlChar* v = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(a));
    put(out, 'A', qualified(a->ns, a->name) + "=" + s(v));
    xmlFree(v);
  }
  std::string text;
  for (const xmlNode* c = e->children; c != nullptr; c = c->next)
    if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) text += s(c->content);
  put(out, 'T', text);
  out += '(';
  for (const xmlNode* c = e->children; c != nullptr; c = c->next)
    if (c->type == XML_ELEMENT_NODE) dumpLibxml2(out, c);
  out += ')';
}

void dumpBroker(std::string& out, const jexbroker::XElem* e) {
  put(out, 'E', e->name);
  put(out, 'U', *e->ns);
  for (const auto& [name, value] : e->attrs)
    if (name != "xmlns" && name.compare(0, 6, "xmlns:") != 0) put(out, 'A', name + "=" + value);
  put(out, 'T', e->text);
  out += '(';
  for (const jexbroker::XElem* c = e->firstChild; c != nullptr; c = c->next) dumpBroker(out, c);
  out += ')';
}

bool onPurpose(const std::string& why) {
  static const char* const kReasons[] = {"nested too deeply", "too many", "document type", "not UTF-8"};
  for (const char* r : kReasons)
    if (why.find(r) != std::string::npos) return true;
  return false;
}

}  // namespace

int fuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string why;
  const std::unique_ptr<jexbroker::XmlDoc> doc = jexbroker::parseXml(text, why);
  if (!doc && onPurpose(why)) return 0;

  std::string refWhy;
  const std::shared_ptr<xmlDoc> ref = jextest::parseWithLibxml2(text, &refWhy);
  const bool refAccepted = ref != nullptr;
  std::string refTree;
  if (refAccepted) dumpLibxml2(refTree, xmlDocGetRootElement(ref.get()));

  if (doc) {
    if (!refAccepted) jexfuzz::fail("accepted what libxml2 refuses", refWhy);
    std::string tree;
    dumpBroker(tree, doc->root());
    if (tree != refTree) jexfuzz::fail("trees differ", tree + "\n" + refTree);
  } else if (refAccepted && text.find('\0') == std::string::npos && !jextest::libxml2ReadsShortVersion(text) &&
      !jextest::libxml2ReadsUnspacedStandalone(text)) {
    jexfuzz::fail("refused what libxml2 accepts", why);
  }
  return 0;
}
