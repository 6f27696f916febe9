#include "jex/value/JexList.h"

#include <cstring>
#include <memory>
#include <string>

#include "jex/dom/internal/Document.h"
#include "jex/dom/internal/XmlParser.h"
#include "jex/dom/internal/XmlWriter.h"
#include "jex/value/internal/ListEntries.h"
#include "jex/value/internal/ListFrame.h"
#include "jex/value/internal/ListStream.h"
#include "jex/value/internal/ValueSupport.h"

using namespace jex::detail;

thread_local int JexList::sRecurCount = 0;

namespace {

std::string packaged(const char* name) { return std::string(kPackagePrefix) + (name ? name : ""); }

// The element names of a list's vector ("vectorOf" and the packaged class
// name) and of its entries (the packaged class name), in one text kept on
// the stack when it is short.
class VectorNames {
 public:
  explicit VectorNames(const char* className) {
    static constexpr char kHead[] = "vectorOf";
    const std::size_t prefix = std::strlen(kPackagePrefix);
    const std::size_t n = std::strlen(className);
    const std::size_t size = sizeof kHead - 1 + prefix + n + 1;
    fText = size <= sizeof fShort ? fShort : (fLong = std::make_unique<char[]>(size)).get();
    char* p = fText;
    std::memcpy(p, kHead, sizeof kHead - 1);
    p += sizeof kHead - 1;
    std::memcpy(p, kPackagePrefix, prefix);
    std::memcpy(p + prefix, className, n + 1);
  }
  VectorNames(const VectorNames&) = delete;
  VectorNames& operator=(const VectorNames&) = delete;
  const char* vector() const { return fText; }
  const char* entry() const { return fText + 8; }

 private:
  char fShort[160];
  std::unique_ptr<char[]> fLong;
  char* fText;
};

thread_local ListPaths tListPaths;
thread_local bool tListPass = true;

// Passes over the white space that may stand before and after the document
// element; false for any other text.
bool blankOrAbsent(ListStream& s) {
  if (s.next() == ListStream::Kind::Text) return s.blank();
  s.back();
  return true;
}

// Reads the entries of a list document of the plain form: the document
// element root holding "iList", holding the vector element, holding the
// entries named entry, each read by the class's own reader. The new entries
// are appended to read (also those of a pass that gives up, for the caller
// to free); false when the text goes beyond the form.
bool readStreamedList(ListStream& s, const std::string& root, const std::string& entry, const ListEntryClass& entryClass,
                      std::vector<BaseConstruct*>& read) {
  using Kind = ListStream::Kind;
  if (!PlainXmlReader::isName(root) || !PlainXmlReader::isName(entry)) return false;
  if (!blankOrAbsent(s) || !s.startOf(root) || s.selfClosing() || !s.startOf("iList") || s.selfClosing()) return false;
  if (s.next() != Kind::Start) return false;
  const std::string_view vectorName = s.name();
  if (vectorName.substr(0, 8) != "vectorOf") return false;
  if (!s.selfClosing()) {
    const std::string vectorElement(vectorName);
    for (;;) {
      if (!s.startOf(entry)) {
        if (s.endOf(vectorElement)) break;
        return false;
      }
      read.push_back(newListEntry(entryClass));
      if (!s.selfClosing() && !entryClass.readStreamed(*read.back(), s, entry)) return false;
    }
  }
  if (!s.endOf("iList") || !s.endOf(root) || !blankOrAbsent(s)) return false;
  return s.next() == Kind::Done;
}

}  // namespace

namespace jex::detail {

ListPaths& listPaths() { return tListPaths; }
void setListPassEnabled(bool enabled) { tListPass = enabled; }
bool listPassEnabled() { return tListPass; }

}  // namespace jex::detail

// ---- JexList

JexList::JexList(std::vector<BaseConstruct*>* elements) : fElements(elements) {}

JexList::JexList(const JexList& other)
    : BaseConstruct(),
      fOwnElements(std::make_unique<std::vector<BaseConstruct*>>(*other.fElements)),
      fElements(fOwnElements.get()) {
  fNull = other.fNull;
}

JexList::~JexList() = default;

const JexList& JexList::operator=(const JexList& other) {
  if (this != &other) *fElements = *other.fElements;
  return *this;
}

bool JexList::operator==(const JexList& other) const { return *fElements == *other.fElements; }

void JexList::addElement(BaseConstruct* element) { fElements->push_back(element); }

const BaseConstruct& JexList::elementAt(int index) const { return *(*fElements)[static_cast<std::size_t>(index)]; }

void JexList::setElementAt(BaseConstruct* element, int index) {
  if (index < 0) return;
  std::size_t i = static_cast<std::size_t>(index);
  if (i < fElements->size())
    (*fElements)[i] = element;
  else if (i == fElements->size())
    fElements->push_back(element);
}

void JexList::removeElementAt(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= fElements->size()) return;
  fElements->erase(fElements->begin() + index);
}

void JexList::removeAll() { fElements->clear(); }

int JexList::size() const { return static_cast<int>(fElements->size()); }

std::vector<BaseConstruct*>* JexList::getNewOUTVector() { return new std::vector<BaseConstruct*>(); }

void JexList::deleteOUTVector(std::vector<BaseConstruct*>* vector) { delete vector; }

void JexList::deleteOUTVector(std::vector<BaseConstruct*>* vector, const char* className) {
  if (vector == nullptr) return;
  for (auto it = vector->rbegin(); it != vector->rend(); ++it) {
    if (*it == nullptr) continue;
    if (!destroyListEntry(className ? className : "", *it)) break;  // unknown class: entries left alone
  }
  delete vector;
}

void JexList::incrementRecurCount() { ++sRecurCount; }
void JexList::decrementRecurCount() { --sRecurCount; }
int JexList::getRecurCount() { return sRecurCount; }

// The class element of the outermost list heads a document of its own that
// is written as its entries encode themselves into it (no tree is built),
// straight into the CDATA text as UTF-8.
DOM_Element JexList::handleRecursion(DOM_Element element, const char* name) {
  if (sRecurCount <= 0) return createStreamedElement(name, "<?xml version='1.0' encoding='UTF-8'?>");
  return element;
}

void JexList::vectorCDATAEncode(DOM_Element& target, DOM_Element& classElement) {
  if (sRecurCount != 0) return;
  if (isStreamed(classElement)) {
    appendWrittenCdata(target, finishStream(classElement));
    return;
  }
  std::string text = "<?xml version='1.0' encoding='UTF-8'?>";
  writeNodeUtf8(text, classElement);
  appendCdataUtf8(target, text);
}

// The text goes to the parser as UTF-8 straight from the node.
DOM_Element JexList::vectorCDATADecode(DOM_Element element, const char* name) {
  if (sRecurCount >= 1 || !element.hasChildNodes()) return element;
  const char* text = firstChildValue(element);
  if (text == nullptr) text = "";
  const DOM_Document list = parseXmlBytes(text, std::strlen(text));
  std::string buffer;
  return firstElementNamed(list, asUtf8(name, buffer));
}

void JexList::encode(DOM_Element& parent) { writeListEntries(*this, fTagName, parent, nullptr); }

void JexList::decode(DOM_Element element) {
  RecurScope nested;
  const std::string className = static_cast<const char*>(fElementClassName);
  const std::string entryName = className == "string" ? className : packaged(className.c_str());
  // The entries' class is looked up once for the whole list.
  const ListEntryClass* entryClass = listEntryClassCreatedAs(className.c_str());
  std::string buffer;
  for (DOM_Element& entryElement : elementsNamed(element, asUtf8(entryName.c_str(), buffer))) {
    if (entryClass == nullptr) return;  // a class the library does not know
    BaseConstruct* entry = newListEntry(*entryClass);
    try {
      entry->decode(entryElement);
    } catch (...) {
      entryClass->free(entry);
      throw;
    }
    fElements->push_back(entry);
  }
}

// ---- JexVector

JexVector::JexVector(std::vector<BaseConstruct*>* elements) : JexList(elements) { fClassName[0] = '\0'; }

JexVector::JexVector(const JexList& list) : JexList(&list.getVector()) { fClassName[0] = '\0'; }

JexVector::JexVector(const JexVector& other) : JexList(&other.getVector()) {
  fClassName[0] = '\0';
  fNull = other.fNull;
}

JexVector::~JexVector() = default;

const JexVector& JexVector::operator=(const JexVector& other) {
  if (this != &other) {
    setVector(other.getVector());
    fNull = other.fNull;
  }
  return *this;
}

void JexVector::setClassName(const char* name) { copyCut(fClassName, sizeof fClassName, name); }

void JexVector::getClassName(char* buffer) const { std::memcpy(buffer, fClassName, std::strlen(fClassName) + 1); }

void JexVector::encode(DOM_Element& parent) {
  encodeListFrame(*this, *this, packaged(fClassName).c_str(), parent,
                  [this](DOM_Element& into) { encodeListEntries(*this, fClassName, into); });
}

// A list document of the plain form is read in one pass straight into the
// entries; any other, or one of a class read from the tree only, is parsed
// (ListStream.h).
void JexVector::decode(DOM_Element element) {
  if (readNullMark(*this, element)) return;
  const std::string listName = packaged(fTagName) + "List";
  if (getRecurCount() == 0 && element.hasChildNodes()) {
    const ListEntryClass* entryClass = listEntryClassCreatedAs(fClassName);
    if (entryClass != nullptr && entryClass->readStreamed != nullptr && tListPass) {
      const char* text = firstChildValue(element);
      if (text == nullptr) text = "";
      const std::string entry = std::strcmp(fClassName, "string") == 0 ? std::string("string") : packaged(fClassName);
      std::vector<BaseConstruct*> read;
      bool streamed = false;
      try {
        RecurScope nested;
        ListStream stream(text, std::strlen(text));
        streamed = readStreamedList(stream, listName, entry, *entryClass, read);
      } catch (...) {
        for (BaseConstruct* e : read) entryClass->free(e);
        throw;
      }
      if (streamed) {
        setClassName(JexString(fClassName));
        getVector().insert(getVector().end(), read.begin(), read.end());
        ++tListPaths.streamed;
        return;
      }
      for (BaseConstruct* e : read) entryClass->free(e);
    }
    ++tListPaths.parsed;
  }
  decodeListEntries(*this, fClassName, vectorCDATADecode(element, listName.c_str()));
}

// ---- The list frame

namespace jex::detail {

void encodeListFrame(BaseConstruct& record, JexList& list, const char* classElementName, DOM_Element& parent,
                     const std::function<void(DOM_Element&)>& writeMembers) {
  char tag[100];
  record.getTagName(tag);
  DOM_Element member = appendNewElement(parent, tag);
  if (record.isNull()) {
    setLocalAttribute(member, "xsi:null", "1");
    return;
  }
  DOM_Element classElement = list.handleRecursion(member, classElementName);
  InVectorScope inVector;
  writeMembers(classElement);
  list.vectorCDATAEncode(member, classElement);
  inVector.lowerOnExit(classElement != member);
}

DOM_Element openListFrame(BaseConstruct& record, JexList& list, const char* classElementName,
                          const DOM_Element& element) {
  if (element.isNull() || readNullMark(record, element)) return DOM_Element();
  return list.vectorCDATADecode(element, classElementName);
}

void writeListEntries(JexList& list, const char* tagName, DOM_Element& parent, EntryFetch fetch) {
  RecurScope nested;
  DOM_Element element = appendNewElement(parent, tagName);
  // "vectorOf" and the entries' name, made once (the class name may change
  // while the entries write themselves).
  const VectorNames names(list.getClassName());
  DOM_Element vector = appendNewElement(element, names.vector());
  const char* const entryName = names.entry();
  // A streamed list sizes its text once, from the bytes its second entry
  // took (the first closes when the second begins, so the second's bytes
  // hold one whole entry), with an eighth more for entries that are longer.
  bool streamed = isStreamed(vector);
  bool first = true;
  std::vector<BaseConstruct*>& entries = list.getVector();
  std::size_t left = entries.size();
  const auto end = entries.end();
  for (auto it = entries.begin(); it != end; ++it) {
    --left;
    if (fetch != nullptr) {
      // The entry two turns ahead is fetched, the one after this one has
      // the storage its members point at fetched.
      if (left >= 2 && it[2] != nullptr) fetch(*it[2], false);
      if (left >= 1 && it[1] != nullptr) fetch(*it[1], true);
    }
    BaseConstruct* entry = *it;
    if (entry == nullptr) continue;
    const std::size_t before = streamed ? streamedBytes(vector) : 0;
    entry->setTagName(entryName);
    entry->encode(vector);
    if (streamed && first) {
      first = false;
    } else if (streamed && before != 0) {
      const std::size_t one = streamedBytes(vector) - before;
      if (left > 0 && one > 0 && left < (std::size_t(1) << 40) / one)
        reserveStream(vector, left * one + left * one / 8 + 256);
      streamed = false;  // once
    }
  }
}

void encodeListEntries(JexList& list, const char* entryClass, DOM_Element& classElement, EntryFetch fetch) {
  // Named again only when the name is another (as it is once per list).
  const JexString& current = list.getClassName();
  if (entryClass == nullptr || current.isNull() || std::strcmp(current, entryClass) != 0)
    list.setClassName(JexString(entryClass));
  list.setTagName("iList");
  writeListEntries(list, "iList", classElement, fetch);
}

void decodeListEntries(JexList& list, const char* entryClass, const DOM_Element& classElement) {
  DOM_Element entries = firstElementNamed(classElement, "iList");
  list.setClassName(JexString(entryClass));
  if (!entries.isNull()) list.JexList::decode(entries);
}

}  // namespace jex::detail
