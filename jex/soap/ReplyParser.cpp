#include "jex/soap/ReplyParser.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/SecurityManager.hpp>

XERCES_CPP_NAMESPACE_USE

namespace jex::detail {
namespace {

// Entity expansions allowed in one document; a reply needs none beyond the
// predefined entities and character references, which do not count.
constexpr XMLSize_t kEntityExpansionLimit = 100;

// A DOM parser that refuses the document type declaration as soon as the
// scanner reports it, before any internal subset is read, and elements
// nested deeper than the limit as soon as one opens. (The DOM parser ends an
// empty element through endElement itself, so the depth stays balanced.)
class HardenedParser : public XercesDOMParser {
 public:
  void doctypeDecl(const DTDElementDecl&, const XMLCh* const, const XMLCh* const, const bool,
                   const bool) override {
    throw DoctypeRefused();
  }

  void startElement(const XMLElementDecl& decl, const unsigned int urlId, const XMLCh* const prefix,
                    const RefVectorOf<XMLAttr>& attributes, const XMLSize_t count, const bool isEmpty,
                    const bool isRoot) override {
    if (++fDepth > kMaxNestingDepth) throw NestingTooDeep();
    XercesDOMParser::startElement(decl, urlId, prefix, attributes, count, isEmpty, isRoot);
  }

  void endElement(const XMLElementDecl& decl, const unsigned int urlId, const bool isRoot,
                  const XMLCh* const prefix) override {
    --fDepth;
    XercesDOMParser::endElement(decl, urlId, isRoot, prefix);
  }

 private:
  int fDepth = 0;
};

// Raises every error and fatal error as the parser's own exception.
class ThrowingErrorHandler : public HandlerBase {
 public:
  void error(const SAXParseException& e) override { throw e; }
  void fatalError(const SAXParseException& e) override { throw e; }
};

}  // namespace

DOM_Document parseXmlBytes(const char* bytes, std::size_t size, const char* systemId) {
  HardenedParser parser;
  ThrowingErrorHandler errors;
  SecurityManager security;
  security.setEntityExpansionLimit(kEntityExpansionLimit);

  parser.setValidationScheme(XercesDOMParser::Val_Never);
  parser.setDoNamespaces(true);
  parser.setDoSchema(false);
  parser.setLoadSchema(false);
  parser.setLoadExternalDTD(false);
  parser.setSkipDTDValidation(true);
  parser.setDisableDefaultEntityResolution(true);
  parser.setSecurityManager(&security);
  parser.setErrorHandler(&errors);

  MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes), size, systemId, false);
  static const XMLCh kUtf8[] = {u'U', u'T', u'F', u'-', u'8', 0};
  source.setEncoding(kUtf8);
  parser.parse(source);
  return DOM_Document::adopt(parser.adoptDocument());
}

}  // namespace jex::detail
