// BaseConstruct: the root of every value that travels in a broker call.
//
// Contract:
// - The tag name (at most 99 characters; a longer one is cut) is the element
//   name under which the value is written; its owner sets it before each
//   encode. The null flag marks an absent value.
// - encode(parent) writes the value under parent; decode(element) reads it.
// - Copy construction copies tag name and null flag; assignment copies the
//   null flag only; operator== compares the null flags only.
// - The destructor is not virtual: objects known only as BaseConstruct* are
//   freed through their class (JexList::deleteOUTVector).
// - A null element handle given to decode (a member missing from a reply)
//   is never read from: every class of the library leaves its value unchanged
//   then (decodeMember is what marks a missing member null).
// - Two statics, one of each per thread, are shared by all values written
//   on that thread: the reference counter numbering the multi-reference
//   elements of the envelope being written, and the in-vector flag raised
//   while list entries are written (values then write their members in
//   place). Envelopes written on different threads therefore never share a
//   number or a flag; a value itself is used by one thread at a time.
#ifndef JEX_VALUE_BASECONSTRUCT_H
#define JEX_VALUE_BASECONSTRUCT_H

#include <cstddef>
#include <cstring>
#include <exception>

#include "jex/JexExport.h"
#include "jex/dom/DOM.h"

// The element name of a value: at most 99 characters (a longer one is cut).
// Names of up to 30 characters, all that the records use, are held inside
// the object; a longer one points at one copy kept for the process (or, past
// a bound on such names, takes a buffer of its own).
class JEX_API JexTagName {
 public:
  JexTagName() noexcept {
    fInline[0] = '\0';
    fInline[kInline] = 0;
  }
  // Copies take the other's name.
  //@{
  JexTagName(const JexTagName& other) : JexTagName() { assign(other.c_str()); }
  JexTagName& operator=(const JexTagName& other) {
    if (this != &other) assign(other.c_str());
    return *this;
  }
  ~JexTagName() {
    if (isLong()) release();  // a short name owns nothing
  }
  //@}

  // Stores name (a null name as the empty one), cut to 99 characters.
  void assign(const char* name);
  // Forgets the name (the empty name).
  void clear() noexcept {
    if (isLong()) release();
    fInline[0] = '\0';
  }
  // The name, valid until it is next changed.
  //@{
  const char* c_str() const noexcept { return isLong() ? longName() : fInline; }
  operator const char*() const noexcept { return c_str(); }
  //@}
  // Copies the name and its terminator into a buffer of at least 100 bytes.
  void copyTo(char* buffer) const;

 private:
  static constexpr std::size_t kInline = 31;
  bool isLong() const noexcept { return fInline[kInline] != 0; }
  char* longName() const noexcept {
    char* p;
    std::memcpy(&p, fInline, sizeof p);
    return p;
  }
  void release() noexcept;

  // Inline: the name and its terminator, the last byte 0. Long: a pointer to
  // the name's own buffer at the start, the last byte 1; or a pointer to the
  // name kept for the process, the last byte 2.
  char fInline[kInline + 1];
};

// The root class of the values: a tag name, a null flag and the two
// per-thread statics of envelope writing (see the contract above).
class JEX_API BaseConstruct {
 public:
  BaseConstruct();
  // Copy, assignment and equality as the contract above says: copying takes
  // the tag name and the null flag, assignment and == the null flag only.
  //@{
  BaseConstruct(const BaseConstruct& other);
  ~BaseConstruct() = default;
  const BaseConstruct& operator=(const BaseConstruct& other);
  bool operator==(const BaseConstruct& other) const { return fNull == other.fNull; }
  //@}

  // The tag name (getTagName copies it into a buffer of at least 100 bytes)
  // and the null flag.
  //@{
  void setTagName(const char* name);
  void getTagName(char* buffer) const;
  bool isNull() const { return fNull; }
  void setNull(bool isNull) { fNull = isNull; }
  //@}

  // Writes the member element N (and, outside lists, the multi-reference
  // element T) and returns the element that takes the value's members.
  DOM_Element genericEncode(const char* name, const char* type, DOM_Element& parent);
  // Follows "xsi:null" and "s:href" on e, which may be replaced by the
  // multi-reference element of type T that it refers to.
  void genericDecode(const char* type, DOM_Element& e);
  // Decodes member m from the first descendant of e named name, or marks m
  // null when there is none.
  void decodeMember(DOM_Element& e, const char* name, BaseConstruct& m);

  // The per-thread reference counter that numbers the multi-reference
  // elements of the envelope being written (getSID writes "sid" and the
  // number, getHrefSID "#sid" and the number, into a buffer of at least 16
  // bytes), and the in-vector flag raised while list entries are written.
  //@{
  static void incrementSID();
  static void resetSID();
  static void getSID(char* buffer);
  static void getHrefSID(char* buffer);
  static void setIsInVector(bool inVector);
  static bool getIsInVector();
  //@}

  // Writes the value under parent (as its tag name says); reads it from
  // element (a null handle leaves the value as it was).
  //@{
  virtual void encode(DOM_Element& parent) = 0;
  virtual void decode(DOM_Element element) = 0;
  //@}

 protected:
  // The tag name and the null flag.
  //@{
  JexTagName fTagName;
  bool fNull;
  //@}

  // The per-thread statics of envelope writing (see incrementSID).
  //@{
  static thread_local int sReferenceCounter;
  static thread_local bool sInVector;
  //@}
};

#endif
