/*
 * Writes a DOM tree as XML text appended to an XmlOutput. writeNode is the entry; write goes
 * through the tree recursively and picks the markup by node type. Names and the contents of CDATA
 * sections, comments and processing instructions go out unescaped through appendLocal, while text
 * and attribute values pass through appendEscaped.
 */
#include "jex/soap/XmlWriter.h"

#include <xercesc/dom/DOM.hpp>

#include "jex/port/CodePage.h"

XERCES_CPP_NAMESPACE_USE

namespace jex::detail {
namespace {

void appendLocal(XmlOutput& out, const XMLCh* s) {
  if (s != nullptr) appendUtf16AsLocal(out, s, XMLString::stringLen(s));
}

void appendEscaped(XmlOutput& out, const XMLCh* s) {
  if (s == nullptr) return;
  const XMLCh* run = s;
  // Plain characters only extend the current run, which is converted in one piece when a special
  // character or the terminator is met. "a<b" goes out as "a", "&lt;" and "b".
  for (const XMLCh* p = s;; ++p) {
    const char* esc = nullptr;
    switch (*p) {
      case u'"': esc = "&quot;"; break;
      case u'&': esc = "&amp;"; break;
      case u'<': esc = "&lt;"; break;
      case u'>': esc = "&gt;"; break;
      // A parser turns a carriage return written as it is into a line feed
      // (line-end normalisation); the character reference keeps it.
      case u'\r': esc = "&#xD;"; break;
      case 0: break;
      default: continue;
    }
    appendUtf16AsLocal(out, run, static_cast<std::size_t>(p - run));
    if (esc == nullptr) return;  // end of the string
    out += esc;
    run = p + 1;
  }
}

void write(XmlOutput& out, const DOMNode* node) {
  switch (node->getNodeType()) {
    case DOMNode::DOCUMENT_NODE:
      out += "<?xml version='1.0' encoding='UTF-8' ?>\n";
      for (const DOMNode* c = node->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
        write(out, c);
        // Line feeds are added only between top-level nodes; inside an element they would become
        // part of its content.
        out += '\n';
      }
      break;
    case DOMNode::ELEMENT_NODE: {
      const XMLCh* name = node->getNodeName();
      out += '<';
      appendLocal(out, name);
      if (const DOMNamedNodeMap* attrs = node->getAttributes()) {
        for (XMLSize_t i = 0, n = attrs->getLength(); i < n; ++i) {
          const DOMNode* a = attrs->item(i);
          out += ' ';
          appendLocal(out, a->getNodeName());
          out += "=\"";
          appendEscaped(out, a->getNodeValue());
          out += '"';
        }
      }
      // An element without children is closed in its own tag with "/>".
      if (const DOMNode* c = node->getFirstChild()) {
        out += '>';
        for (; c != nullptr; c = c->getNextSibling()) write(out, c);
        out += "</";
        appendLocal(out, name);
        out += '>';
      } else {
        out += "/>";
      }
      break;
    }
    case DOMNode::TEXT_NODE:
      appendEscaped(out, node->getNodeValue());
      break;
    case DOMNode::CDATA_SECTION_NODE:
      out += "<![CDATA[";
      // Not escaped, because a parser does not expand references inside a CDATA section.
      appendLocal(out, node->getNodeValue());
      out += "]]>";
      break;
    case DOMNode::ENTITY_REFERENCE_NODE:
      // The reference itself is not written; its expansion, held as child nodes, takes its place.
      for (const DOMNode* c = node->getFirstChild(); c != nullptr; c = c->getNextSibling()) write(out, c);
      break;
    case DOMNode::PROCESSING_INSTRUCTION_NODE:
      out += "<?";
      appendLocal(out, node->getNodeName());
      out += ' ';
      appendLocal(out, node->getNodeValue());
      out += "?>";
      break;
    case DOMNode::COMMENT_NODE:
      out += "<!--";
      appendLocal(out, node->getNodeValue());
      out += "-->";
      break;
    default:
      break;  // attributes, entities, document types, fragments, notations
  }
}

}  // namespace

XmlOutput& writeNode(XmlOutput& out, const DOM_Node& node) {
  // A null node adds nothing, and the output is returned as it was.
  if (!node.isNull()) write(out, node.impl());
  return out;
}

}  // namespace jex::detail
