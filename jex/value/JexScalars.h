// The scalar values: JexBoolean, JexInteger, JexLong and JexDouble.
//
// Contract:
// - Each holds one value, an own tag name (used by encode instead of the
//   base's) and the base's null flag, and is written as one element whose
//   text is the value: "1"/"0", decimal integers, and doubles in fixed
//   notation with six decimals ("1.500000"). Texts are written and read
//   independently of the process locale.
// - Reading skips leading blanks, takes an optional sign and the longest run
//   of digits (for doubles also a fraction and an exponent) and ignores the
//   rest; no digits read as 0 (so do "inf" and "nan"); integers beyond the
//   32-bit range saturate at its limits, doubles beyond the range of a
//   double become infinite (or 0 when too small).
// - JexBoolean and JexInteger also have a simple form: a multi-reference
//   element "ns3:SimpleBoolean"/"ns3:SimpleInteger" holding <iValue>. The
//   request is one-shot: encode clears it whatever form it wrote, and after
//   a simple-form encode the own tag name is "iValue".
// - decode never clears the null flag; an element without children (or a
//   null handle) leaves the value as it was. A boolean read from a number
//   other than 0 or 1 keeps its value.
// - operator== compares the values only; assignment copies value, own tag
//   name and null flag but not the simple flag, which copy construction
//   does copy.
#ifndef JEX_VALUE_JEXSCALARS_H
#define JEX_VALUE_JEXSCALARS_H

#include <string>

#include "jex/value/BaseConstruct.h"

// A truth value ("1" or "0" on the wire; see the contract above).
class JEX_API JexBoolean : public BaseConstruct {
 public:
  JexBoolean();
  // Construction, copy, assignment and comparison as the contract above says.
  //@{
  JexBoolean(bool value);
  JexBoolean(const JexBoolean& other);
  ~JexBoolean();
  const JexBoolean& operator=(const JexBoolean& other);
  bool operator==(const JexBoolean& other) const { return fValue == other.fValue; }
  //@}

  // The value, and the one-shot request for the simple form.
  //@{
  bool getBoolean() const { return fValue; }
  void setBoolean(bool value) { fValue = value; }
  void setSimpleBoolean(bool simple) { fSimple = simple; }
  bool getSimpleBoolean() const { return fSimple; }
  //@}

  // The own tag name, the element name encode uses (copied into a buffer of
  // at least 100 bytes).
  //@{
  void setTagName(const char* name);
  void getTagName(char* buffer) const;
  //@}
  void encode(DOM_Element& parent) override;
  void decode(DOM_Element element) override;

 private:
  friend class JexValueAccess;

  bool fValue;
  bool fSimple;
  JexTagName fOwnTag;
};

// A 32-bit integer (decimal on the wire; see the contract above).
class JEX_API JexInteger : public BaseConstruct {
 public:
  JexInteger();
  // Construction, copy, assignment and comparison as the contract above says.
  //@{
  JexInteger(int value);
  JexInteger(const JexInteger& other);
  ~JexInteger();
  const JexInteger& operator=(const JexInteger& other);
  bool operator==(const JexInteger& other) const { return fValue == other.fValue; }
  //@}

  // The value, and the one-shot request for the simple form.
  //@{
  int getInteger() const { return fValue; }
  void setInteger(int value) { fValue = value; }
  void setSimpleInteger(bool simple) { fSimple = simple; }
  bool getSimpleInteger() const { return fSimple; }
  //@}

  // The own tag name, the element name encode uses (copied into a buffer of
  // at least 100 bytes).
  //@{
  void setTagName(const char* name);
  void getTagName(char* buffer) const;
  //@}
  void encode(DOM_Element& parent) override;
  void decode(DOM_Element element) override;

 private:
  friend class JexValueAccess;

  int fValue;
  bool fSimple;
  JexTagName fOwnTag;
};

// A long integer (decimal on the wire; see the contract above).
class JEX_API JexLong : public BaseConstruct {
 public:
  JexLong();
  // Construction, copy, assignment and comparison as the contract above says.
  //@{
  JexLong(long value);
  JexLong(const JexLong& other);
  ~JexLong();
  const JexLong& operator=(const JexLong& other);
  bool operator==(const JexLong& other) const { return fValue == other.fValue; }
  //@}

  // The value.
  //@{
  long getLong() const { return fValue; }
  void setLong(long value) { fValue = value; }
  //@}

  // The own tag name, the element name encode uses (copied into a buffer of
  // at least 100 bytes).
  //@{
  void setTagName(const char* name);
  void getTagName(char* buffer) const;
  //@}
  void encode(DOM_Element& parent) override;
  void decode(DOM_Element element) override;

 private:
  friend class JexValueAccess;

  long fValue;
  JexTagName fOwnTag;
};

// A double (fixed notation with six decimals on the wire; see the contract
// above).
class JEX_API JexDouble : public BaseConstruct {
 public:
  JexDouble();
  // Construction, copy, assignment and comparison as the contract above says.
  //@{
  JexDouble(double value);
  JexDouble(const JexDouble& other);
  ~JexDouble();
  const JexDouble& operator=(const JexDouble& other);
  bool operator==(const JexDouble& other) const { return fValue == other.fValue; }
  //@}

  // The value.
  //@{
  double getDouble() const { return fValue; }
  void setDouble(double value) { fValue = value; }
  //@}

  // The own tag name, the element name encode uses (copied into a buffer of
  // at least 100 bytes).
  //@{
  void setTagName(const char* name);
  void getTagName(char* buffer) const;
  //@}
  void encode(DOM_Element& parent) override;
  void decode(DOM_Element element) override;

 private:
  friend class JexValueAccess;

  double fValue;
  JexTagName fOwnTag;
};

#endif
