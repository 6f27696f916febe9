#include "jex/records/ParameterConstraints.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "jex/value/JexScalars.h"
#include "jex/value/internal/ListFrame.h"
#include "jex/value/internal/LocalText.h"
#include "jex/value/internal/Numbers.h"
#include "jex/value/internal/ValueSupport.h"

// What a constraints object and the copies sharing its elements hold
// together: the element vector of a default-constructed object, the texts
// they created (by address; shared with objects assigned from them), and
// the answers of getEnum by index.
struct JexConstraintTexts {
  std::vector<BaseConstruct*> elements;
  std::unordered_map<const BaseConstruct*, std::shared_ptr<JexString>> kept;
  std::vector<std::unique_ptr<JexString>> enumCopies;
};

using ConstraintTexts = JexConstraintTexts;

namespace {

constexpr const char* kClassElement = "com.zarq.jex.utils.ParameterConstraints";
// The element name the reading side looks for, under which an entry without
// an own tag name is written.
constexpr const char* kEntryName = "string";

// Names the unnamed texts of a list kEntryName for a scope and empties their
// own tag names again on every exit, so the texts (the caller's among them)
// come out of encode as they went in. A text listed twice is named once.
class UnnamedEntriesNamed {
 public:
  explicit UnnamedEntriesNamed(const std::vector<BaseConstruct*>& entries) {
    named_.reserve(entries.size());  // nothing below throws once a text is named
    for (BaseConstruct* entry : entries) {
      if (entry == nullptr) continue;
      JexString* text = static_cast<JexString*>(entry);
      char tag[100];
      text->getTagName(tag);
      if (tag[0] != '\0') continue;
      text->setTagName(kEntryName);
      named_.push_back(text);
    }
  }
  ~UnnamedEntriesNamed() {
    for (JexString* text : named_) text->setTagName("");
  }
  UnnamedEntriesNamed(const UnnamedEntriesNamed&) = delete;
  UnnamedEntriesNamed& operator=(const UnnamedEntriesNamed&) = delete;

 private:
  std::vector<JexString*> named_;
};

// The text of an entry, or null for an empty entry.
const JexString* textOf(const BaseConstruct* entry) { return static_cast<const JexString*>(entry); }

// The key part (before the first bar) and the number of an export text form.
struct ExportText {
  std::size_t keyLength;
  int number;
};

ExportText splitExport(const char* text) {
  const char* bar = std::strchr(text, '|');
  if (bar == nullptr) return {std::strlen(text), 0};
  return {static_cast<std::size_t>(bar - text), jex::detail::parseInt(bar + 1)};
}

bool keyEquals(const char* text, const ExportText& split, const JexString& key) {
  return static_cast<std::size_t>(key.length()) == split.keyLength &&
         std::memcmp(text, static_cast<const char*>(key), split.keyLength) == 0;
}

std::unique_ptr<JexString> exportText(const JexString& key, int number) {
  std::string text = static_cast<const char*>(key);
  text += '|';
  text += jex::detail::formatInt(number);
  return std::make_unique<JexString>(text.c_str());
}

// Values pairwise equal as text (empty entries equal only each other).
bool sameValues(const ParameterConstraints& a, const ParameterConstraints& b) {
  const int n = a.numValues();
  if (n != b.numValues()) return false;
  const std::vector<BaseConstruct*>& va = a.getVector();
  const std::vector<BaseConstruct*>& vb = b.getVector();
  for (int i = 1; i <= n; ++i) {
    const JexString* x = textOf(va[static_cast<std::size_t>(i)]);
    const JexString* y = textOf(vb[static_cast<std::size_t>(i)]);
    if ((x == nullptr) != (y == nullptr)) return false;
    if (x != nullptr && !(*x == *y)) return false;
  }
  return true;
}

}  // namespace

// ---- ParameterConstraints

const JexString ParameterConstraints::NONE("");
const JexString ParameterConstraints::EXPORT("Export");
const JexString ParameterConstraints::NUMERIC("Numeric");
const JexString ParameterConstraints::STRING("String");
const JexString ParameterConstraints::ENUM("Enumeration");

ParameterConstraints::ParameterConstraints() : ParameterConstraints(std::make_shared<ConstraintTexts>()) {}

ParameterConstraints::ParameterConstraints(std::shared_ptr<ConstraintTexts> texts)
    : JexList(&texts->elements), fTexts(std::move(texts)) {}

ParameterConstraints::ParameterConstraints(std::vector<BaseConstruct*>* elements)
    : JexList(elements), fTexts(std::make_shared<ConstraintTexts>()) {}

ParameterConstraints::ParameterConstraints(const ParameterConstraints& other)
    : JexList(&other.getVector()), fTexts(other.fTexts) {}

ParameterConstraints::~ParameterConstraints() = default;

ParameterConstraints& ParameterConstraints::operator=(ParameterConstraints& other) {
  if (this == &other) return *this;
  if (fTexts != other.fTexts) {
    // Keep alive the created texts, ours or the source's, that the list
    // holds after the copy; the others of ours are freed.
    std::unordered_map<const BaseConstruct*, std::shared_ptr<JexString>> kept;
    for (BaseConstruct* entry : other.getVector()) {
      if (entry == nullptr || kept.count(entry)) continue;
      auto theirs = other.fTexts->kept.find(entry);
      if (theirs != other.fTexts->kept.end()) {
        kept.emplace(entry, theirs->second);
        continue;
      }
      auto ours = fTexts->kept.find(entry);
      if (ours != fTexts->kept.end()) kept.emplace(entry, ours->second);
    }
    setVector(other.getVector());
    fTexts->kept.swap(kept);
  } else {
    setVector(other.getVector());
  }
  fNull = other.fNull;
  return *this;
}

bool ParameterConstraints::validType(const JexString& type) const {
  return type == NONE || type == EXPORT || type == NUMERIC || type == STRING || type == ENUM;
}

JexString* ParameterConstraints::keep(std::unique_ptr<JexString> text) {
  JexString* p = text.get();
  fTexts->kept.emplace(p, std::shared_ptr<JexString>(std::move(text)));
  return p;
}

void ParameterConstraints::release(BaseConstruct* text) {
  if (text == nullptr) return;
  auto it = fTexts->kept.find(text);
  if (it == fTexts->kept.end()) return;
  const std::vector<BaseConstruct*>& v = getVector();
  if (std::find(v.begin(), v.end(), text) != v.end()) return;
  fTexts->kept.erase(it);
}

BaseConstruct* ParameterConstraints::elementOrNull(int position) const {
  const std::vector<BaseConstruct*>& v = getVector();
  if (position < 0 || static_cast<std::size_t>(position) >= v.size()) return nullptr;
  return v[static_cast<std::size_t>(position)];
}

void ParameterConstraints::setType(JexString* type) {
  if (type == nullptr || !validType(*type)) return;
  std::vector<BaseConstruct*>& v = getVector();
  if (!v.empty() && v.front() == type) return;
  std::vector<BaseConstruct*> removed;
  removed.swap(v);
  v.push_back(type);
  for (BaseConstruct* entry : removed) release(entry);
}

JexString* ParameterConstraints::getType() const { return static_cast<JexString*>(elementOrNull(0)); }

int ParameterConstraints::numValues() const { return size() - 1; }

JexString* ParameterConstraints::getValue(int i) const {
  if (i < 0 || i >= numValues()) return nullptr;
  const JexString* text = textOf(elementOrNull(i + 1));
  return text ? new JexString(*text) : nullptr;
}

void ParameterConstraints::setValue(int i, JexString* value) {
  if (i < 0) return;
  std::vector<BaseConstruct*>& v = getVector();
  const std::size_t position = static_cast<std::size_t>(i) + 1;
  if (v.size() <= position) v.resize(position + 1, nullptr);
  BaseConstruct* old = v[position];
  v[position] = value;
  if (old != value) release(old);
}

void ParameterConstraints::appendValue(JexString* value) { addElement(value); }

void ParameterConstraints::removeValue(int i) {
  if (i < 0 || i >= numValues()) return;
  BaseConstruct* old = elementOrNull(i + 1);
  removeElementAt(i + 1);
  release(old);
}

bool ParameterConstraints::MeetsConstraints(const JexString&, const ParameterType&) const { return false; }

const JexString& ParameterConstraints::enumCopy(int i, const JexString& value) {
  std::vector<std::unique_ptr<JexString>>& copies = fTexts->enumCopies;
  const std::size_t index = static_cast<std::size_t>(i);
  if (copies.size() <= index) copies.resize(index + 1);
  if (!copies[index]) copies[index] = std::make_unique<JexString>();
  copies[index]->setString(value);
  return *copies[index];
}

void ParameterConstraints::encode(DOM_Element& parent) {
  jex::detail::encodeListFrame(*this, *this, kClassElement, parent, [this](DOM_Element& into) {
    UnnamedEntriesNamed named(getVector());
    jex::detail::encodeListEntries(*this, "JexString", into);
  });
}

void ParameterConstraints::decode(DOM_Element element) {
  if (element.isNull() || jex::detail::readNullMark(*this, element)) return;
  DOM_Element classElement = vectorCDATADecode(element, kClassElement);
  DOM_Element list = classElement.getFirstElementByTagName(DOMString("iList"));
  setClassName(JexString("string"));
  if (list.isNull()) return;
  // Every entry the list appends was created for this object: keep it, also
  // when reading stops half-way.
  std::vector<BaseConstruct*>& v = getVector();
  const std::size_t before = v.size();
  auto keepRead = [&] {
    for (std::size_t i = before; i < v.size(); ++i) keep(std::unique_ptr<JexString>(static_cast<JexString*>(v[i])));
  };
  try {
    JexList::decode(list);
  } catch (...) {
    keepRead();
    throw;
  }
  keepRead();
}

// ---- EnumerationConstraints

const JexString& EnumerationConstraints::getEnum(int i) const {
  static const JexString kNoValue;
  if (i < 0 || i >= fConstraints->numValues()) return kNoValue;
  const JexString* text = textOf(fConstraints->elementOrNull(i + 1));
  if (text == nullptr) return kNoValue;
  return fConstraints->enumCopy(i, *text);
}

bool EnumerationConstraints::MeetsConstraints(const JexString& value, const ParameterType& type) const {
  const int n = fConstraints->numValues();
  if (n <= 0 || !(type == ParameterType::kEnumeration)) return false;
  for (int i = 1; i <= n; ++i) {
    const JexString* text = textOf(fConstraints->elementOrNull(i));
    if (text != nullptr && *text == value) return true;
  }
  return false;
}

bool EnumerationConstraints::addEnum(JexString& value) {
  if (MeetsConstraints(value, ParameterType::kEnumeration)) return false;
  fConstraints->appendValue(&value);
  return true;
}

bool EnumerationConstraints::operator==(const EnumerationConstraints& other) const {
  return sameValues(*fConstraints, *other.fConstraints);
}

// ---- ExportConstraint

ExportConstraint::ExportConstraint(const JexString& key, int number) : fNumber(number) { fKey.setString(key); }

ExportConstraint::ExportConstraint(const JexString& textForm) {
  const char* text = textForm;
  const ExportText split = splitExport(text);
  fKey.setString(std::string(text, split.keyLength).c_str());
  fNumber = split.number;
}

ExportConstraint::ExportConstraint(const ExportConstraint& other) : fNumber(other.fNumber) {
  JexStringAccess::copyText(fKey, other.fKey);
}

ExportConstraint::~ExportConstraint() = default;

ExportConstraint& ExportConstraint::operator=(const ExportConstraint& other) {
  JexStringAccess::copyText(fKey, other.fKey);
  fNumber = other.fNumber;
  return *this;
}

bool ExportConstraint::operator==(const ExportConstraint& other) const {
  return fKey == other.fKey && fNumber == other.fNumber;
}

JexString* ExportConstraint::toString() const { return exportText(fKey, fNumber).release(); }

// ---- ExportConstraints

int ExportConstraints::find(const JexString& key, int* number) const {
  const int n = fConstraints->numValues();
  for (int i = 0; i < n; ++i) {
    const JexString* text = textOf(fConstraints->elementOrNull(i + 1));
    if (text == nullptr) continue;
    const ExportText split = splitExport(*text);
    if (keyEquals(*text, split, key)) {
      *number = split.number;
      return i;
    }
  }
  return -1;
}

ExportConstraint* ExportConstraints::getConstraintAt(int i) const {
  if (i < 0 || i >= fConstraints->numValues()) return nullptr;
  const JexString* text = textOf(fConstraints->elementOrNull(i + 1));
  return text ? new ExportConstraint(*text) : nullptr;
}

int ExportConstraints::getValueForKey(const JexString& key) const {
  int number = KEY_NOT_EXTANT;
  return find(key, &number) < 0 ? KEY_NOT_EXTANT : number;
}

int ExportConstraints::setValueForKey(const JexString& key, int number) {
  int old = -1;
  const int i = find(key, &old);
  if (i < 0) return -1;
  fConstraints->setValue(i, fConstraints->keep(exportText(key, number)));
  return old;
}

int ExportConstraints::removeKey(const JexString& key) {
  int old = -1;
  const int i = find(key, &old);
  if (i < 0) return -1;
  fConstraints->removeValue(i);
  return old;
}

bool ExportConstraints::addKey(const JexString& key, int number) {
  if (getValueForKey(key) != -1) return false;
  fConstraints->appendValue(fConstraints->keep(exportText(key, number)));
  return true;
}

bool ExportConstraints::MeetsConstraints(const JexString&, const ParameterType&) const { return false; }

void ExportConstraints::deleteEC(ExportConstraint* constraint) { delete constraint; }

bool ExportConstraints::operator==(const ExportConstraints& other) const {
  return sameValues(*fConstraints, *other.fConstraints);
}
