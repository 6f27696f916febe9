// JexString: the text value of every text member, held as local 8-bit text
// (Mac OS Roman) in an owned, NUL-terminated heap buffer that is never null.
//
// Contract:
// - It has an own tag name (the element name its encode uses); the base's
//   tag name, set through a BaseConstruct&, is ignored by encode.
// - Assigning a const char* stores the text, empties the own tag name and
//   clears the null flag; assigning a JexString takes text, own tag name and
//   null flag. operator== compares the texts byte for byte only.
// - encode writes <tag>text</tag> (null: <tag xsi:null="1"/> outside lists,
//   nothing inside lists); a text is never a multi-reference element.
// - Local text is Mac OS Roman (jex/port/CodePage.h); fromUTF8 and toUTF8
//   convert for callers that hold UTF-8.
// - decode takes the value of the element's first child node; an element
//   without children (or a null handle) leaves the text as it was, and the
//   null flag is never touched by decode.
// - A text knows whether it holds local text the library made: read from a
//   reply (decode), made by fromUTF8 or converted by convertToMultiByte. The
//   mark travels with copies and assignments of a JexString and is cleared
//   when the text is set from the caller's own bytes (a const char*,
//   setString, convertToUTF8). The operations that convert a caller's texts
//   from UTF-8 in place leave marked texts as they are.
#ifndef JEX_VALUE_JEXSTRING_H
#define JEX_VALUE_JEXSTRING_H

#include <string>

#include "jex/value/BaseConstruct.h"

// A text value: local 8-bit text in an owned buffer (see the contract above).
class JEX_API JexString final : public BaseConstruct {
 public:
  JexString();
  // Construction from a text (a null pointer reads as empty) or a copy, and
  // assignment and comparison as the contract above says.
  //@{
  JexString(const char* text);
  JexString(const JexString& other);
  ~JexString();
  //@}

  // Assignment and comparison as the contract above says (a const char* is
  // stored as text with the own tag name emptied and the null flag cleared).
  //@{
  const JexString& operator=(const char* text);
  const JexString& operator=(const JexString& other);
  bool operator==(const char* text) const;
  bool operator==(const JexString& other) const;
  bool operator!=(const JexString& other) const { return !(*this == other); }
  //@}

  // The text: stored by setString (a copy), its length in bytes, and read
  // through the conversion to const char* (valid until the text changes).
  //@{
  void setString(const char* text);
  int length() const;
  operator const char*() const { return fText; }
  //@}

  // A new copy of the text, freed with disposeChars.
  char* getChars() const;
  // Copies the text into buffer when it fits in size bytes with its
  // terminator and returns buffer; otherwise returns null and leaves buffer.
  char* getChars(char* buffer, int size) const;
  // Frees a copy made by getChars().
  static void disposeChars(char* chars);

  // The own tag name, the element name encode uses (copied into a buffer
  // of at least 100 bytes).
  //@{
  void setTagName(const char* name);
  void getTagName(char* buffer) const;
  //@}

  void encode(DOM_Element& parent) override;
  void decode(DOM_Element element) override;

  // Converts the text in place between local text and UTF-8.
  //@{
  JexString& convertToUTF8();
  JexString& convertToMultiByte();
  //@}

  // For callers that hold UTF-8 (a terminal, most files and GUIs): a new
  // text holding the local form of utf8 (a null pointer reads as empty;
  // invalid sequences and characters local text cannot hold become '?'),
  // and the UTF-8 form of this text. Local text never loses a character on
  // its way to UTF-8, so toUTF8 of fromUTF8 gives back every character that
  // local text can hold.
  //@{
  static JexString fromUTF8(const char* utf8);
  static JexString fromUTF8(const std::string& utf8);
  std::string toUTF8() const;
  //@}

  // New texts (deleted by the caller) holding the Base64 form of the bytes,
  // or the bytes decoded from Base64 (a copy of the text when nothing
  // decodes; otherwise up to the first zero byte).
  //@{
  JexString* ToBase64() const;
  JexString* FromBase64() const;
  //@}

 private:
  friend class JexStringAccess;

  const char* getString() const { return fText; }
  void makeRoom(int n, bool keep);
  void adopt(char* buffer, int capacity);
  void assignText(const char* text);

  // The capacity of the owned buffer (0: none) in the low bits of
  // fCapacity; its top bit is the local-text mark.
  static constexpr unsigned kLocalMark = 0x80000000u;
  int capacity() const { return static_cast<int>(static_cast<unsigned>(fCapacity) & ~kLocalMark); }
  bool localMark() const { return (static_cast<unsigned>(fCapacity) & kLocalMark) != 0; }
  void setCapacity(int capacity) {
    fCapacity = static_cast<int>((static_cast<unsigned>(fCapacity) & kLocalMark) | static_cast<unsigned>(capacity));
  }
  void setLocalMark(bool local) {
    const unsigned c = static_cast<unsigned>(fCapacity) & ~kLocalMark;
    fCapacity = static_cast<int>(local ? (c | kLocalMark) : c);
  }

  char* fText;
  int fCapacity;
  JexTagName fOwnTag;
};

#endif
