// The reply parser beside libxml2, the reference it is held to.
//
// Each reader gives a verdict (accepted or refused) and, for an accepted
// text, the tree as one line of text that both readers write alike: per
// element its qualified name, namespace name, namespace declarations and
// attributes in document order (values resolved), then its children, with
// adjacent text and CDATA sections merged into one text, comments, and
// processing instructions (target and data). Texts are written with their
// length, so no content can pass for structure.
#ifndef JEX_TESTS_SUPPORT_XMLREFERENCE_H
#define JEX_TESTS_SUPPORT_XMLREFERENCE_H

#include <memory>
#include <string>

struct _xmlDoc;
struct _xmlNs;

namespace jextest {

// The document libxml2 reads from text when it finds it well-formed and
// namespace-well-formed (no network, no external entities, no size or depth
// limits); otherwise null, with libxml2's first complaint in error.
std::shared_ptr<_xmlDoc> parseWithLibxml2(const std::string& text, std::string* error);

struct XmlReading {
  enum Verdict { kAccepted, kRefused, kRefusedOnPurpose };
  Verdict verdict = kRefused;
  std::string tree;   // when accepted
  std::string error;  // when refused
};

// The namespace name of a libxml2 namespace ("" for none), as the namespaces
// define it.
std::string namespaceNameOf(const _xmlNs* ns);

// Whether the text's XML declaration gives a version "1." without its
// digit, which libxml2 reads and XML does not allow.
bool libxml2ReadsShortVersion(const std::string& text);
// Whether the text's XML declaration gives its standalone declaration right
// after the closing quote of the encoding, without the white space XML
// requires there, which libxml2 reads.
bool libxml2ReadsUnspacedStandalone(const std::string& text);

// libxml2's verdict and tree, from parseWithLibxml2.
XmlReading readWithLibxml2(const std::string& text);

// The library's parser, on the byte-string path (inPlace false) or the
// in-place path. kRefusedOnPurpose: a document type declaration, too deep a
// nesting, or an encoding other than UTF-8.
XmlReading readWithJex(const std::string& text, bool inPlace);

}  // namespace jextest

#endif
