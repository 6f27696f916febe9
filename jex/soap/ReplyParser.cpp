#include "jex/soap/ReplyParser.h"

#include <atomic>
#include <memory>
#include <mutex>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "jex/dom/DocHolder.h"
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/StringPool.hpp>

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
  HardenedParser() {
    fSecurity.setEntityExpansionLimit(kEntityExpansionLimit);
    setValidationScheme(XercesDOMParser::Val_Never);
    setDoNamespaces(true);
    setDoSchema(false);
    setLoadSchema(false);
    setLoadExternalDTD(false);
    setSkipDTDValidation(true);
    setDisableDefaultEntityResolution(true);
    setSecurityManager(&fSecurity);
    setErrorHandler(&fErrors);
  }

  // Parses one document and hands it over. After a failure the partial
  // document (which the XML library would keep until the parser goes) is
  // freed at once, so a parser used again and again holds no more than one.
  DOM_Document parseOne(const char* bytes, std::size_t size, const char* systemId) {
    MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes), size, systemId, false);
    static const XMLCh kUtf8[] = {u'U', u'T', u'F', u'-', u'8', 0};
    source.setEncoding(kUtf8);
    fDepth = 0;
    try {
      parse(source);
    } catch (...) {
      resetDocumentPool();
      throw;
    }
    return DOM_Document::adopt(adoptDocument());
  }

  // The namespace names the scanner has collected; it keeps every one it has
  // seen, in all documents it has parsed.
  unsigned int namespaceNamesKept() { return getScanner()->getURIStringPool()->getStringCount(); }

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
  // Raises every error and fatal error as the parser's own exception.
  class ThrowingErrorHandler : public HandlerBase {
   public:
    void error(const SAXParseException& e) override { throw e; }
    void fatalError(const SAXParseException& e) override { throw e; }
  };

  ThrowingErrorHandler fErrors;
  SecurityManager fSecurity;
  int fDepth = 0;
};

// A parser kept for the process, so that each reply does not pay for setting
// up a new one (about half the cost of reading a short reply). The keeper
// holds one reference on the XML platform layer for as long as it holds the
// parser, and is the only owner of the parser, so the parser never outlives
// the layer: the reference is taken before the first parser is made and
// given back only after the last one is deleted, when the process ends.
// One thread uses the kept parser at a time; a parse that finds it busy, or
// that runs after the keeper is gone (in the destructor of some other static
// object), uses a parser of its own. A parser that has collected more than
// kMaxNamespaceNames namespace names (replies with ever new names) is
// replaced, so that memory does not grow with the number of replies; and one
// that has read a document of more than kMaxKeptDocumentBytes is let go
// after it, since its scanner keeps buffers as large as the largest text it
// has read (a big list would otherwise stay in memory for good).
class ParserKeeper {
 public:
  static constexpr unsigned int kMaxNamespaceNames = 64;
  static constexpr std::size_t kMaxKeptDocumentBytes = 64 * 1024;

  ParserKeeper() { initializePlatform(); }
  ~ParserKeeper() {
    {
      std::lock_guard<std::mutex> lock(fMutex);
      fParser.reset();
      sGone = true;
    }
    terminatePlatform();
  }
  ParserKeeper(const ParserKeeper&) = delete;
  ParserKeeper& operator=(const ParserKeeper&) = delete;

  static DOM_Document parse(const char* bytes, std::size_t size, const char* systemId) {
    if (!sGone) {
      static ParserKeeper keeper;
      std::unique_lock<std::mutex> lock(keeper.fMutex, std::try_to_lock);
      if (lock.owns_lock() && !sGone) return keeper.parseKept(bytes, size, systemId);
    }
    HardenedParser own;
    return own.parseOne(bytes, size, systemId);
  }

 private:
  DOM_Document parseKept(const char* bytes, std::size_t size, const char* systemId) {
    if (fParser == nullptr || fParser->namespaceNamesKept() > kMaxNamespaceNames)
      fParser = std::make_unique<HardenedParser>();
    if (size > kMaxKeptDocumentBytes) {
      std::unique_ptr<HardenedParser> once = std::move(fParser);
      return once->parseOne(bytes, size, systemId);
    }
    return fParser->parseOne(bytes, size, systemId);
  }

  std::mutex fMutex;
  std::unique_ptr<HardenedParser> fParser;
  static std::atomic<bool> sGone;
};

std::atomic<bool> ParserKeeper::sGone{false};

}  // namespace

DOM_Document parseXmlBytes(const char* bytes, std::size_t size, const char* systemId) {
  return ParserKeeper::parse(bytes, size, systemId);
}

}  // namespace jex::detail
