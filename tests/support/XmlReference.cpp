/*
 * Reads the same text with libxml2 and with the library's parser and turns each accepted tree into
 * one string, so that a test can compare the two readers by comparing strings. dumpLibxml2 and
 * dumpJex walk different tree types but must emit the same records in the same order, so a change
 * to one needs the same change in the other. libxml2 resolves namespaces itself, while for the
 * library's tree a Scope map is carried down the recursion. Refusals come back as a verdict with a
 * message.
 */
#include "support/XmlReference.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <map>
#include <vector>

#include "jex/dom/DOM.h"
#include "jex/dom/internal/XmlParser.h"

namespace jextest {
namespace {

// Writes the kind, the length in bytes, a colon and the text: 'T' with "ab" gives "T2:ab". The
// length keeps a text such as "(E" from reading as structure.
void put(std::string& out, char kind, const std::string& text) {
  out += kind;
  out += std::to_string(text.size());
  out += ':';
  out += text;
}

const char* s(const xmlChar* x) { return x == nullptr ? "" : reinterpret_cast<const char*>(x); }

std::string href(const xmlNs* ns) { return namespaceNameOf(ns); }

}  // namespace

// libxml2 keeps an "&" of the declaration's value (written "&amp;" or
// "&#38;") as "&#38;" in the namespace name, where the namespaces make it "&".
std::string namespaceNameOf(const xmlNs* ns) {
  std::string h = ns != nullptr ? s(ns->href) : "";
  // The search goes on one place after the new "&", so a replacement is not decoded again:
  // "&#38;#38;" becomes "&#38;" and stays so.
  for (std::size_t at = h.find("&#38;"); at != std::string::npos; at = h.find("&#38;", at + 1)) h.replace(at, 5, "&");
  return h;
}

namespace {

std::string qualified(const xmlNs* ns, const xmlChar* name) {
  if (ns != nullptr && ns->prefix != nullptr) return std::string(s(ns->prefix)) + ":" + s(name);
  return s(name);
}

// Handles n and its following siblings, and recurses for children. Text and CDATA are gathered
// until another kind of node or the end of the list, so "a" beside a CDATA "b" gives the single
// record "T2:ab".
void dumpLibxml2(std::string& out, const xmlNode* n) {
  std::string text;
  bool inText = false;
  for (; n != nullptr; n = n->next) {
    if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
      text += s(n->content);
      // Kept apart from text so that an empty CDATA section still leaves a record, "T0:".
      inText = true;
      continue;
    }
    if (inText) put(out, 'T', text);
    text.clear();
    inText = false;
    switch (n->type) {
      case XML_ELEMENT_NODE: {
        put(out, 'E', qualified(n->ns, n->name));
        put(out, 'U', href(n->ns));
        // A declaration without a prefix is written "xmlns=urn:a", one with a prefix
        // "xmlns:p=urn:a". dumpJex gets the same form straight from the attribute's name.
        for (const xmlNs* d = n->nsDef; d != nullptr; d = d->next)
          put(out, 'D', std::string(d->prefix ? "xmlns:" : "xmlns") + s(d->prefix) + "=" + href(d));
        for (const xmlAttr* a = n->properties; a != nullptr; a = a->next) {
          // Returns a newly allocated string with the attribute's whole value, which has to be
          // released with xmlFree.
          xmlChar* v = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(a));
          put(out, 'A', qualified(a->ns, a->name) + "{" + href(a->ns) + "}=" + s(v));
          xmlFree(v);
        }
        out += '(';
        dumpLibxml2(out, n->children);
        out += ')';
        break;
      }
      case XML_COMMENT_NODE:
        put(out, 'C', s(n->content));
        break;
      case XML_PI_NODE:
        put(out, 'P', std::string(s(n->name)) + "|" + s(n->content));
        break;
      default:  // entity references, document types: not in a tree both readers give
        put(out, '?', std::to_string(n->type));
        break;
    }
  }
  // A list that ends in text has no later node to trigger the write in the loop.
  if (inText) put(out, 'T', text);
}

// The namespaces in scope while the library's tree is walked.
using Scope = std::map<std::string, std::string>;

// An attribute without a prefix is in no namespace, whereas an element without one takes the
// default, stored under the empty key. An undeclared prefix gives "", the same as no namespace.
std::string uriOf(const Scope& scope, const std::string& qname, bool attribute) {
  const std::size_t colon = qname.find(':');
  if (colon == std::string::npos && attribute) return "";
  const std::string prefix = colon == std::string::npos ? "" : qname.substr(0, colon);
  if (prefix == "xml") return "http://www.w3.org/XML/1998/namespace";
  auto it = scope.find(prefix);
  return it == scope.end() ? "" : it->second;
}

void dumpJex(std::string& out, DOM_Node n, const Scope& outer) {
  std::string text;
  bool inText = false;
  for (; !n.isNull(); n = n.getNextSibling()) {
    const short type = n.getNodeType();
    if (type == DOM_Node::TEXT_NODE || type == DOM_Node::CDATA_SECTION_NODE) {
      text += n.getNodeValue().utf8();
      inText = true;
      continue;
    }
    if (inText) put(out, 'T', text);
    text.clear();
    inText = false;
    switch (type) {
      case DOM_Node::ELEMENT_NODE: {
        // A copy, so that declarations made here reach this element's children but not its
        // siblings.
        Scope scope = outer;
        std::vector<std::pair<std::string, std::string>> attributes;
        std::string declarations;
        for (int i = 0; i < n.getAttributeCount(); ++i) {
          DOM_Node a = n.getAttributeAt(i);
          const std::string name = a.getNodeName().utf8();
          const std::string value = a.getNodeValue().utf8();
          if (name == "xmlns" || name.compare(0, 6, "xmlns:") == 0) {
            // The name after the six characters of "xmlns:" is the prefix: "xmlns:p" sets "p". An
            // inner declaration replaces the outer one in this copy.
            scope[name == "xmlns" ? "" : name.substr(6)] = value;
            // libxml2 keeps no declaration of the prefix xml, which is bound
            // without one.
            if (name != "xmlns:xml") put(declarations, 'D', name + "=" + value);
          } else {
            attributes.emplace_back(name, value);
          }
        }
        const std::string name = n.getNodeName().utf8();
        put(out, 'E', name);
        put(out, 'U', uriOf(scope, name, false));
        out += declarations;
        // Resolved after the loop has seen every attribute, because a declaration may stand after
        // the attribute that uses its prefix, as in p:a="1" xmlns:p="urn:a".
        for (const auto& a : attributes) put(out, 'A', a.first + "{" + uriOf(scope, a.first, true) + "}=" + a.second);
        out += '(';
        dumpJex(out, n.getFirstChild(), scope);
        out += ')';
        break;
      }
      case DOM_Node::COMMENT_NODE:
        put(out, 'C', n.getNodeValue().utf8());
        break;
      case DOM_Node::PROCESSING_INSTRUCTION_NODE:
        put(out, 'P', n.getNodeName().utf8() + "|" + n.getNodeValue().utf8());
        break;
      default:
        put(out, '?', std::to_string(type));
        break;
    }
  }
  if (inText) put(out, 'T', text);
}

}  // namespace

namespace {

// What libxml2 reports while it reads one text.
struct Reported {
  bool namespaceFault = false;
  std::string first;
};

// libxml2 may call this several times for one text. The first message is kept, without its
// trailing line breaks, while a namespace fault is noted from whichever call brings it.
void collect(void* to, xmlErrorPtr e) {
  auto* r = static_cast<Reported*>(to);
  if (e == nullptr) return;
  if (r->first.empty() && e->message != nullptr) {
    r->first = e->message;
    while (!r->first.empty() && r->first.back() == '\n') r->first.pop_back();
  }
  // A namespace name that is no valid URI breaks no rule of the namespaces
  // (they ask for a URI reference but make it no constraint), though libxml2
  // reports it as a fault.
  if (e->domain == XML_FROM_NAMESPACE && e->code != XML_WAR_NS_URI && e->code != XML_WAR_NS_URI_RELATIVE &&
      e->level != XML_ERR_WARNING)
    r->namespaceFault = true;
}

}  // namespace

std::shared_ptr<xmlDoc> parseWithLibxml2(const std::string& text, std::string* error) {
  Reported reported;
  // The handler stays installed in libxml2 after the parse and points at the local reported, so it
  // must be removed before this function returns.
  xmlSetStructuredErrorFunc(&reported, collect);
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  const int options = XML_PARSE_NONET | XML_PARSE_HUGE;
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()), nullptr, nullptr, options);
  // Read before the context is freed. The document is not freed with the context, so from here on
  // this function must hand it over or free it.
  const bool wellFormed = ctxt->wellFormed != 0;
  xmlFreeParserCtxt(ctxt);
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  // A namespace fault does not clear wellFormed, hence the separate flag.
  if (doc != nullptr && wellFormed && !reported.namespaceFault) return std::shared_ptr<xmlDoc>(doc, xmlFreeDoc);
  if (doc != nullptr) xmlFreeDoc(doc);
  if (error != nullptr) *error = reported.first.empty() ? "refused" : reported.first;
  return nullptr;
}

XmlReading readWithLibxml2(const std::string& text) {
  XmlReading r;
  if (std::shared_ptr<xmlDoc> doc = parseWithLibxml2(text, &r.error)) {
    r.verdict = XmlReading::kAccepted;
    // Starts at the document's own children, so comments and processing instructions outside the
    // root element are dumped too.
    dumpLibxml2(r.tree, doc->children);
  }
  return r;
}

XmlReading readWithJex(const std::string& text, bool inPlace) {
  XmlReading r;
  try {
    // The in-place path gets its own copy of the text, so the caller's string stays unchanged.
    DOM_Document doc =
        inPlace ? jex::detail::parseXmlBuffer(std::string(text)) : jex::detail::parseXmlBytes(text.data(), text.size());
    r.verdict = XmlReading::kAccepted;
    dumpJex(r.tree, doc.getFirstChild(), Scope());
  } catch (const jex::detail::DoctypeRefused& e) {
    r.verdict = XmlReading::kRefusedOnPurpose;
    r.error = e.what();
  } catch (const jex::detail::NestingTooDeep& e) {
    r.verdict = XmlReading::kRefusedOnPurpose;
    r.error = e.what();
  } catch (const jex::detail::EncodingRefused& e) {
    r.verdict = XmlReading::kRefusedOnPurpose;
    r.error = e.what();
  } catch (const jex::detail::XmlParseError& e) {
    // The verdict is still kRefused from its initialiser. Exceptions of other types pass through
    // to the caller.
    r.error = e.what();
  }
  return r;
}

bool libxml2ReadsShortVersion(const std::string& text) {
  // In <?xml version="1."?> the word is at 6 and the quote at 14, "1." follows at 15, and the same
  // quote again at 17 gives true. With "1.0" position 17 holds the 0, which gives false. The limit
  // of 40 ignores the word further down the text.
  const std::size_t v = text.find("version");
  if (v == std::string::npos || v > 40) return false;
  const std::size_t q = text.find_first_of("'\"", v);
  return q != std::string::npos && text.compare(q + 1, 2, "1.") == 0 && q + 3 < text.size() && text[q + 3] == text[q];
}

bool libxml2ReadsUnspacedStandalone(const std::string& text) {
  const std::size_t start = text.find("<?xml");
  // Up to three bytes may come first, the length of a UTF-8 byte order mark.
  if (start == std::string::npos || start > 3) return false;
  const std::size_t end = text.find("?>", start);
  const std::size_t s = text.find("standalone", start);
  // A quote directly before the word, as in encoding="UTF-8"standalone="yes", gives true; a space
  // there gives false. The word has to stand before the "?>" that closes the declaration.
  return s != std::string::npos && s < end && (text[s - 1] == '\'' || text[s - 1] == '"');
}

}  // namespace jextest
