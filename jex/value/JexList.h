// JexList and JexVector: lists of BaseConstruct pointers and the form in
// which lists travel.
//
// Contract:
// - A list works on an element vector it is given and owns neither that
//   vector nor the objects it points to; only a JexList copy works on a
//   vector of its own (holding the source's pointers), which it frees.
//   operator== compares the pointers (the same objects in the same order).
// - A list body is written as <tag><vectorOfcom.zarq.jex.utils.X> holding
//   one entry per element (null entries are skipped) and read back by
//   creating a new object per entry element of the class the element class
//   name selects ("string" creates JexString entries, the record classes
//   register their names from their own layer: see internal/ListEntries.h); a
//   class name that the library does not know appends nothing.
// - The outermost list of a message travels as a small XML document of its
//   own, put in its element as one CDATA section; lists inside it are
//   written and read in place. The recursion count (one per thread, 0
//   between calls) tells the two apart.
// - Entries of an OUT vector belong to the caller, who frees them with
//   deleteOUTVector(vector, className); "JexString" frees text entries,
//   while "string" frees only the vector.
#ifndef JEX_VALUE_JEXLIST_H
#define JEX_VALUE_JEXLIST_H

#include <functional>
#include <memory>
#include <vector>

#include "jex/value/JexString.h"

// A list of BaseConstruct pointers and its wire form (see the contract above).
class JEX_API JexList : public BaseConstruct {
 public:
  // A list over the caller's element vector (a copy works on a vector of
  // its own holding the same pointers); assignment takes the other's
  // pointers, == compares them.
  //@{
  explicit JexList(std::vector<BaseConstruct*>* elements);
  JexList(const JexList& other);
  ~JexList();
  const JexList& operator=(const JexList& other);
  bool operator==(const JexList& other) const;
  //@}

  // The elements: pointers the caller keeps alive, added, read, replaced and
  // removed by position (from 0), and the vector itself.
  //@{
  void addElement(BaseConstruct* element);
  const BaseConstruct& elementAt(int index) const;
  void setElementAt(BaseConstruct* element, int index);
  void removeElementAt(int index);
  void removeAll();
  int size() const;
  std::vector<BaseConstruct*>& getVector() const { return *fElements; }
  //@}

  // The element class name, which selects the class of the entries decode
  // creates ("string" for texts, the record classes by their names).
  //@{
  JexString& getClassName() const { return fElementClassName; }
  void setClassName(const JexString& name) { fElementClassName = name; }
  //@}

  // OUT vectors, whose entries the caller frees with
  // deleteOUTVector(vector, className) (without a class name only the vector
  // is freed); and the per-thread recursion count that tells the outermost
  // list of a message from the lists inside it.
  //@{
  static std::vector<BaseConstruct*>* getNewOUTVector();
  static void deleteOUTVector(std::vector<BaseConstruct*>* vector);
  static void deleteOUTVector(std::vector<BaseConstruct*>* vector, const char* className);
  static void incrementRecurCount();
  static void decrementRecurCount();
  static int getRecurCount();
  //@}

  // The class element: a new detached element when no list is being written
  // or read around this one, otherwise element itself.
  DOM_Element handleRecursion(DOM_Element element, const char* name);
  // Wraps the class element into target as one CDATA section (outermost
  // lists only).
  void vectorCDATAEncode(DOM_Element& target, DOM_Element& classElement);
  // Parses the CDATA text of element and returns its first element named
  // name (outermost lists only; otherwise element itself).
  DOM_Element vectorCDATADecode(DOM_Element element, const char* name);

  void encode(DOM_Element& parent) override;
  void decode(DOM_Element element) override;

 protected:
  // Replaces the element pointers by the given ones.
  void setVector(const std::vector<BaseConstruct*>& elements) { *fElements = elements; }

 private:
  std::unique_ptr<std::vector<BaseConstruct*>> fOwnElements;
  std::vector<BaseConstruct*>* fElements;
  mutable JexString fElementClassName;

  // One per thread, like the reference counter and the in-vector flag.
  static thread_local int sRecurCount;
};

// A list whose CDATA wrapping names a class of its own (at most 80
// characters); otherwise a JexList.
class JEX_API JexVector : public JexList {
 public:
  // Works on the caller's element vector.
  explicit JexVector(std::vector<BaseConstruct*>* elements);
  // Works on the same element vector as the given list (shared).
  JexVector(const JexList& list);
  // A copy works on the source's element vector (shared) with an empty class
  // name; assignment takes the source's pointers and null flag.
  //@{
  JexVector(const JexVector& other);
  ~JexVector();
  const JexVector& operator=(const JexVector& other);
  //@}

  // The element class name, as JexList has it.
  //@{
  using JexList::getClassName;
  using JexList::setClassName;
  //@}
  // The class name of the CDATA wrapping (at most 80 characters).
  void setClassName(const char* name);
  // Copies the class name of the wrapping into a buffer of at least 100 bytes.
  void getClassName(char* buffer) const;

  void encode(DOM_Element& parent) override;
  void decode(DOM_Element element) override;

 private:
  char fClassName[100];
};

#endif
