// The XML text writer: turns a document tree into XML text, appended to an
// output byte stream (a growable byte buffer) as local 8-bit text.
//
// No indentation is written; the only line feeds are the one after the
// declaration and one after each child of a document. Text and attribute
// values escape '"', '&', '<' and '>', and write a carriage return as the
// character reference "&#xD;" (written as it is, the reader's line-end
// normalisation would turn it into a line feed); names, CDATA content,
// comments and processing-instruction data are written as they are.
#ifndef JEX_SOAP_XMLWRITER_H
#define JEX_SOAP_XMLWRITER_H

#include <string>

#include "jex/dom/DOM.h"

namespace jex::detail {

using XmlOutput = std::string;

// Writes the node and its subtree; returns the stream for chaining.
XmlOutput& writeNode(XmlOutput& out, const DOM_Node& node);

}  // namespace jex::detail

#endif
