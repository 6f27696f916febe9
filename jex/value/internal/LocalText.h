// Internal: the local-text mark of a JexString, for the library's readers
// (which fill texts from replies) and for the operations that convert a
// caller's texts from UTF-8 in place (which leave marked texts alone).
#ifndef JEX_VALUE_INTERNAL_LOCALTEXT_H
#define JEX_VALUE_INTERNAL_LOCALTEXT_H

#include <cstddef>

#include "jex/value/JexString.h"

class JexStringAccess {
 public:
  static bool isLocalText(const JexString& text) { return text.localMark(); }
  // After the library stored local text in it by setString.
  static void markLocalText(JexString& text) { text.setLocalMark(true); }
  // A text read from a reply: n bytes of UTF-8 (not necessarily
  // terminated), stored as local text and marked so. What JexString::decode
  // does with the text of its element, for the readers that find the text
  // without a tree.
  static void readUtf8(JexString& text, const char* utf8, std::size_t n);
  // The text and its mark, nothing else.
  static void copyText(JexString& to, const JexString& from) {
    to.assignText(from.fText);
    to.setLocalMark(from.localMark());
  }
};

#endif
