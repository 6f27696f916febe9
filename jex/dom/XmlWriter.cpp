#include "jex/dom/internal/XmlWriter.h"

#include <cstring>
#include <type_traits>

#include "jex/dom/internal/Document.h"
#include "jex/port/internal/CodePage.h"

namespace jex::detail {
namespace {

using pugi::xml_attribute;
using pugi::xml_node;

// The two forms of the output: local text, or UTF-8 as it reads after a
// trip through local text.
struct LocalText {
  static void append(XmlOutput& out, const char* s, std::size_t n) { appendUtf8AsLocal(out, s, n); }
};
struct Utf8Text {
  static void append(XmlOutput& out, const char* s, std::size_t n) { appendUtf8ThroughLocal(out, s, n); }
};

template <class Form>
void appendPlain(XmlOutput& out, const char* s) {
  Form::append(out, s, std::strlen(s));
}

// Copies runs of plain ASCII at once; a byte beyond ASCII goes with the
// run that follows it through the form's conversion.
template <class Form>
void appendEscaped(XmlOutput& out, const char* s) {
  const char* run = s;
  const char* p = s;
  for (;;) {
    p = plainRunEnd(p);
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 0x80) {
      ++p;  // part of a run the form converts
      continue;
    }
    if (p != run) Form::append(out, run, static_cast<std::size_t>(p - run));
    if (c == '\0') return;
    out += escapeOf(*p);
    run = ++p;
  }
}

// The bytes the kept texts of a document take, so that the output is sized
// once for them.
std::size_t keptBytes(const DocHolder* doc) {
  std::size_t n = 0;
  if (doc != nullptr)
    for (const auto& kept : doc->keptTexts) n += kept.second.size();
  return n;
}

template <class Form>
void write(XmlOutput& out, const xml_node& node, const DocHolder* doc) {
  switch (node.type()) {
    case pugi::node_document:
      out += "<?xml version='1.0' encoding='UTF-8' ?>\n";
      for (xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.internal_object() == doc->limbo) continue;
        write<Form>(out, c, doc);
        out += '\n';
      }
      break;
    case pugi::node_element: {
      const char* name = node.name();
      out += '<';
      appendPlain<Form>(out, name);
      for (xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        out += ' ';
        appendPlain<Form>(out, a.name());
        out += "=\"";
        appendEscaped<Form>(out, a.value());
        out += '"';
      }
      // A parsed element may hold its first text itself.
      const char* embedded = node.value();
      xml_node c = node.first_child();
      if (c || *embedded != '\0') {
        out += '>';
        appendEscaped<Form>(out, embedded);
        for (; c; c = c.next_sibling()) write<Form>(out, c, doc);
        out += "</";
        appendPlain<Form>(out, name);
        out += '>';
      } else {
        out += "/>";
      }
      break;
    }
    case pugi::node_pcdata:
      appendEscaped<Form>(out, node.value());
      break;
    case pugi::node_cdata: {
      out += "<![CDATA[";
      auto kept = doc->keptTexts.find(node.internal_object());
      if (kept == doc->keptTexts.end())
        appendPlain<Form>(out, node.value());
      else if (std::is_same<Form, Utf8Text>::value)
        out += kept->second;  // already in the writer's form
      else
        Form::append(out, kept->second.data(), kept->second.size());
      out += "]]>";
      break;
    }
    case pugi::node_pi:
      out += "<?";
      appendPlain<Form>(out, node.name());
      out += ' ';
      appendPlain<Form>(out, node.value());
      out += "?>";
      break;
    case pugi::node_comment:
      out += "<!--";
      appendPlain<Form>(out, node.value());
      out += "-->";
      break;
    default:
      break;  // attributes, document types, declarations
  }
}

template <class Form>
XmlOutput& writeAny(XmlOutput& out, const DOM_Node& node) {
  if (JexDomAccess::node(node) != nullptr) {
    const DocHolder* doc = JexDomAccess::holder(node);
    const std::size_t kept = keptBytes(doc);
    if (kept > 0) out.reserve(out.size() + kept + 4096);
    write<Form>(out, xml_node(JexDomAccess::node(node)), doc);
  }
  return out;
}

}  // namespace

XmlOutput& writeNode(XmlOutput& out, const DOM_Node& node) { return writeAny<LocalText>(out, node); }
XmlOutput& writeNodeUtf8(XmlOutput& out, const DOM_Node& node) { return writeAny<Utf8Text>(out, node); }

}  // namespace jex::detail
