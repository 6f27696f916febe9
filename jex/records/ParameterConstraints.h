// Parameter constraints: the limits on the values a parameter may take, and
// two views that give the constraint values a meaning.
//
// ParameterConstraints is a list of texts: element 0 is the constraint type
// (one of NONE, EXPORT, NUMERIC, STRING, ENUM), elements 1 to n are the
// values (value i is element i + 1).
//
// Contract:
// - Ownership. Texts handed in by the caller (setType, setValue,
//   appendValue, EnumerationConstraints::addEnum) stay the caller's: the
//   caller keeps them alive as long as the constraints use them. Texts a
//   constraints object creates itself (the entries it reads in decode, the
//   texts ExportConstraints::setValueForKey and addKey store, the answers of
//   EnumerationConstraints::getEnum) belong to it: they live as long as the
//   object and every copy that shares its elements, and are freed with the
//   last of them. A created text that leaves the list through setType,
//   setValue or removeValue is freed at once unless the list, or another
//   constraints object that was assigned from this one, still holds it;
//   assignment makes the target keep the source's created texts it now
//   holds. (A second object built over the same caller vector does not
//   share them.) getValue answers a new copy that the caller deletes.
// - The copy constructor works on the source's element vector (shared, not
//   copied); assignment copies the source's element pointers and null flag.
//   operator== compares the element pointers (the same objects in order).
// - setType ignores a text that is none of the five types; otherwise, unless
//   the same object is already the type, it empties the list and stores the
//   new type. numValues() is the element count minus one (-1 for a list
//   without even a type). setValue(i, v) pads with empty entries (null
//   pointers) up to position i + 1; empty entries hold no value: getValue
//   answers null for them and no lookup matches them.
// - MeetsConstraints accepts nothing (false for every value and type).
// - Wire form: the CDATA list form with the class element
//   "com.zarq.jex.utils.ParameterConstraints", element class name
//   "JexString" when writing and "string" when reading, no other member.
//   Each text is written under its own tag name; a text whose own tag name
//   is empty (every text the constraints create, and any caller's text left
//   unnamed) is written as "string", the name decode reads. The texts'
//   own tag names are left as they were, also when encode throws (a name
//   the document model refuses raises its DOM_DOMException; the in-vector
//   flag is lowered first).
//   Decoding appends the entries read to the list; the first entry of a
//   fresh object is its type.
#ifndef JEX_RECORDS_PARAMETERCONSTRAINTS_H
#define JEX_RECORDS_PARAMETERCONSTRAINTS_H

#include <memory>
#include <vector>

#include "jex/records/ParameterType.h"
#include "jex/value/JexList.h"

struct JexConstraintTexts;

// The constraints of a parameter: a list of texts, the type first (see the
// contract above).
class JEX_API ParameterConstraints : public JexList {
 public:
  // Works on a new, empty element vector of its own.
  ParameterConstraints();
  // Works on the caller's vector, which the caller keeps alive.
  explicit ParameterConstraints(std::vector<BaseConstruct*>* elements);
  // Shares the source's element vector and created texts; tag name empty,
  // not null.
  ParameterConstraints(const ParameterConstraints& other);
  // Assignment and equality, as the contract above says.
  //@{
  ParameterConstraints& operator=(ParameterConstraints& other);
  bool operator==(const ParameterConstraints& other) const { return JexList::operator==(other); }
  //@}

  // Makes the text the type (see the contract above).
  void setType(JexString* type);
  // Element 0, or null for an empty list.
  JexString* getType() const;
  // Makes the caller's text value i (from 1), padding with empty entries.
  void setValue(int i, JexString* value);
  // Appends; on a list without a type the text becomes the type.
  void appendValue(JexString* value);
  // Removes value i (from 1).
  void removeValue(int i);
  // A new copy of value i (deleted by the caller); null when there is no
  // value i or the entry is empty.
  JexString* getValue(int i) const;
  // The number of values (-1 for a list without even a type).
  int numValues() const;

  void encode(DOM_Element& parent) override;
  void decode(DOM_Element element) override;

  // Accepts nothing: false for every value and type.
  //@{
  virtual ~ParameterConstraints();
  virtual bool MeetsConstraints(const JexString& value, const ParameterType& type) const;
  //@}

  // Constraint types.
  //@{
  static const JexString NONE;
  static const JexString EXPORT;
  static const JexString NUMERIC;
  static const JexString STRING;
  static const JexString ENUM;
  //@}

 private:
  friend class EnumerationConstraints;
  friend class ExportConstraints;

  explicit ParameterConstraints(std::shared_ptr<JexConstraintTexts> texts);
  bool validType(const JexString& type) const;
  // Takes a text this object created into its keeping; returns it.
  JexString* keep(std::unique_ptr<JexString> text);
  // Frees a created text that is no longer in the list.
  void release(BaseConstruct* text);
  // The text this object answers for getEnum(i), refreshed from value i.
  const JexString& enumCopy(int i, const JexString& value);
  BaseConstruct* elementOrNull(int position) const;

  std::shared_ptr<JexConstraintTexts> fTexts;
};

// A view that reads the values of a constraints object as the choices of an
// enumerated parameter. It holds a pointer to constraints it does not own
// (never null); copies share it.
class JEX_API EnumerationConstraints {
 public:
  // A view of the constraints given (never null).
  explicit EnumerationConstraints(ParameterConstraints* constraints) : fConstraints(constraints) {}

  // The constraints viewed, and their number of values.
  //@{
  ParameterConstraints* getConstraints() const { return fConstraints; }
  int size() const { return fConstraints->numValues(); }
  //@}
  // A copy of value i kept by the constraints object (valid as long as it
  // lives; refreshed by the next getEnum(i)); for an index with no value,
  // one shared empty text.
  const JexString& getEnum(int i) const;
  // True when the type is kEnumeration (by identifier) and some value
  // equals the text.
  bool MeetsConstraints(const JexString& value, const ParameterType& type) const;
  // Appends a pointer to the caller's text unless it is already listed;
  // true when it was added.
  bool addEnum(JexString& value);
  // The same number of values, pairwise equal as text, in order.
  bool operator==(const EnumerationConstraints& other) const;

 private:
  ParameterConstraints* fConstraints;
};

// One export constraint: a key and a number, whose text form is the key, a
// vertical bar and the number in decimal ("K|42").
class JEX_API ExportConstraint {
 public:
  // A constraint of the key and number.
  ExportConstraint(const JexString& key, int number);
  // Splits at the first bar: the key before it, the number after it
  // (leading blanks, a sign and digits; none read as 0). Without a bar the
  // whole text is the key and the number is 0.
  explicit ExportConstraint(const JexString& textForm);
  // Copy, assignment and equality (key and number).
  //@{
  ExportConstraint(const ExportConstraint& other);
  ~ExportConstraint();
  ExportConstraint& operator=(const ExportConstraint& other);
  bool operator==(const ExportConstraint& other) const;
  //@}

  // The members listed above, each read by its getter and written by its setter.
  //@{
  const JexString& getKey() const { return fKey; }
  int getValue() const { return fNumber; }
  void setValue(int number) { fNumber = number; }
  //@}
  // A new text (deleted by the caller) holding the text form.
  JexString* toString() const;

 private:
  JexString fKey;
  int fNumber;
};

// A view that reads each value of a constraints object as the text form of
// an export constraint, with lookups by key (the first value with the key
// wins; empty entries are skipped). It holds a pointer to constraints it
// does not own (never null); copies share it. The texts it stores belong to
// the constraints object.
class JEX_API ExportConstraints {
 public:
  // A view of the constraints given (never null).
  explicit ExportConstraints(ParameterConstraints* constraints) : fConstraints(constraints) {}

  // What getValueForKey answers for a key no value holds.
  static constexpr int KEY_NOT_EXTANT = -1;

  // The constraints viewed, and their number of values.
  //@{
  ParameterConstraints* getConstraints() const { return fConstraints; }
  int size() const { return fConstraints->numValues(); }
  //@}
  // A new constraint parsed from value i, freed with deleteEC; null when
  // there is no value i.
  ExportConstraint* getConstraintAt(int i) const;
  // The number stored for the key, or KEY_NOT_EXTANT.
  int getValueForKey(const JexString& key) const;
  // Replaces the key's value by "key|number"; answers the number it held,
  // or -1 (and changes nothing) for a missing key.
  int setValueForKey(const JexString& key, int number);
  // Removes the key's value; answers its number, or -1 for a missing key.
  int removeKey(const JexString& key);
  // Appends "key|number" unless getValueForKey answers anything but -1;
  // true when it was added.
  bool addKey(const JexString& key, int number);
  // Accepts nothing: false for every value and type.
  bool MeetsConstraints(const JexString& value, const ParameterType& type) const;
  // Frees a constraint made by getConstraintAt.
  static void deleteEC(ExportConstraint* constraint);
  // The same number of values, pairwise equal as text, in order.
  bool operator==(const ExportConstraints& other) const;

 private:
  // The index of the first value whose key equals key, or -1; its number.
  int find(const JexString& key, int* number) const;

  ParameterConstraints* fConstraints;
};

#endif
