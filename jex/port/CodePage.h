// Code-page conversion between UTF-8, UTF-16 and the local 8-bit text.
//
// Local text is Mac OS Roman throughout the library: the same 256-byte
// bijection serves selector 0 of localToUTF8/utf8ToLocal, the conversion of
// DOM strings to and from local text, and the XML writer, so a text that goes
// from local text into a document and back comes out byte for byte the same.
// Selectors other than 0 and 2 use Windows-1252 (the ANSI code page of a
// Western system; its five unassigned bytes map to the C1 controls of the
// same value). Characters without a mapping become '?'.
#ifndef JEX_PORT_CODEPAGE_H
#define JEX_PORT_CODEPAGE_H

#include <cstddef>
#include <string>

// Converts the local text src to UTF-8 into dst (size bytes). Selector 2 is
// a plain bounded copy; 0 reads Mac OS Roman; any other value reads
// Windows-1252. The target is always terminated within its size and nothing
// is written beyond it; a text that does not fit is cut at a character
// boundary. Returns 1.
int localToUTF8(const char* src, char* dst, int size, int selector);

// Converts the UTF-8 text src into local text in dst (size bytes), with the
// same selectors. Invalid UTF-8 and characters without a local form become
// '?'. Returns 1 for selector 2 and size otherwise.
int utf8ToLocal(const char* src, char* dst, int size, int selector);

namespace jex::detail {

// The Unicode code point of a Mac OS Roman byte.
char16_t macRomanToUnicode(unsigned char c);

// Local text (Mac OS Roman) to UTF-16 and back.
std::u16string localToUtf16(const char* s, std::size_t n);
std::string utf16ToLocal(const char16_t* s, std::size_t n);
void appendUtf16AsLocal(std::string& out, const char16_t* s, std::size_t n);

// UTF-8 to UTF-16 (invalid sequences become U+FFFD) and back (unpaired
// surrogates become U+FFFD).
std::u16string utf8ToUtf16(const char* s, std::size_t n);
void appendUtf16AsUtf8(std::string& out, const char16_t* s, std::size_t n);
std::string utf16ToUtf8(const char16_t* s, std::size_t n);
// Whether the bytes are UTF-8 that utf8ToUtf16 reads without a replacement,
// so that utf16ToUtf8(utf8ToUtf16(s)) gives the same bytes back.
bool isWellFormedUtf8(const char* s, std::size_t n);

// Local text (Mac OS Roman) to UTF-8, whole (the unbounded counterpart of
// localToUTF8 with selector 0).
std::string localToUtf8(const char* s, std::size_t n);

}  // namespace jex::detail

#endif
