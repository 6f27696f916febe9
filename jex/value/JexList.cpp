#include "jex/value/JexList.h"

#include <cstring>
#include <string>

#include "jex/dom/internal/Document.h"
#include "jex/dom/internal/XmlParser.h"
#include "jex/dom/internal/XmlWriter.h"
#include "jex/value/internal/ListEntries.h"
#include "jex/value/internal/ListFrame.h"
#include "jex/value/internal/ValueSupport.h"

using namespace jex::detail;

thread_local int JexList::sRecurCount = 0;

namespace {

std::string packaged(const char* name) { return std::string(kPackagePrefix) + (name ? name : ""); }

}  // namespace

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

void JexList::encode(DOM_Element& parent) {
  RecurScope nested;
  DOM_Element list = appendNewElement(parent, fTagName);
  const std::string className = static_cast<const char*>(fElementClassName);
  DOM_Element vector = appendNewElement(list, ("vectorOf" + packaged(className.c_str())).c_str());
  const std::string entryName = packaged(className.c_str());
  // A streamed list sizes its text once, from the bytes its first entry took
  // (with an eighth more for entries that are longer).
  bool streamed = isStreamed(vector);
  std::size_t left = fElements->size();
  for (BaseConstruct* entry : *fElements) {
    --left;
    if (entry == nullptr) continue;
    const std::size_t before = streamed ? streamedBytes(vector) : 0;
    entry->setTagName(entryName.c_str());
    entry->encode(vector);
    if (streamed && before != 0) {
      const std::size_t one = streamedBytes(vector) - before;
      if (left > 0 && one > 0 && left < (std::size_t(1) << 40) / one) reserveStream(vector, left * one + left * one / 8 + 256);
      streamed = false;  // once
    }
  }
}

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

void JexVector::decode(DOM_Element element) {
  if (readNullMark(*this, element)) return;
  const std::string listName = packaged(fTagName) + "List";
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

void encodeListEntries(JexList& list, const char* entryClass, DOM_Element& classElement) {
  list.setClassName(JexString(entryClass));
  list.setTagName("iList");
  list.JexList::encode(classElement);
}

void decodeListEntries(JexList& list, const char* entryClass, const DOM_Element& classElement) {
  DOM_Element entries = firstElementNamed(classElement, "iList");
  list.setClassName(JexString(entryClass));
  if (!entries.isNull()) list.JexList::decode(entries);
}

}  // namespace jex::detail
