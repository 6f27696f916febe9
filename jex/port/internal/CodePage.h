// Code-page conversion between UTF-8 and the local 8-bit text.
//
// Local text is Mac OS Roman throughout the library: the same 256-byte
// bijection serves selector 0 of localToUTF8/utf8ToLocal, the conversion of
// DOM strings to and from local text, and the XML writer, so a text that goes
// from local text into a document and back comes out byte for byte the same.
// Selectors other than 0 and 2 use Windows-1252 (the ANSI code page of a
// Western system; its five unassigned bytes map to the C1 controls of the
// same value). Characters without a mapping become '?'.
#ifndef JEX_PORT_INTERNAL_CODEPAGE_H
#define JEX_PORT_INTERNAL_CODEPAGE_H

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
// The Mac OS Roman byte of a code point; '?' for one without a local form.
unsigned char unicodeToMacRoman(char32_t c);

// Local text (Mac OS Roman) to UTF-8, appended to out or whole (the
// unbounded counterpart of localToUTF8 with selector 0).
void appendLocalAsUtf8(std::string& out, const char* s, std::size_t n);
std::string localToUtf8(const char* s, std::size_t n);

// UTF-8 to local text, appended to out: invalid sequences and characters
// without a local form become one '?' each.
void appendUtf8AsLocal(std::string& out, const char* s, std::size_t n);
std::string utf8ToLocalText(const char* s, std::size_t n);
// The same into a buffer of size bytes (at least 1), cut so that it fits
// with its terminator; returns the number of bytes written before it.
std::size_t utf8ToLocalBounded(const char* s, std::size_t n, char* dst, std::size_t size);

// UTF-8 as it reads back after a trip through local text: characters with a
// local form are copied as they are, every other character (and every
// invalid sequence) becomes '?'. Appends to out.
void appendUtf8ThroughLocal(std::string& out, const char* s, std::size_t n);

// Whether the bytes are well-formed UTF-8 (no stray continuation byte,
// overlong form, surrogate, value above U+10FFFF or cut sequence).
bool isWellFormedUtf8(const char* s, std::size_t n);
// The bytes with every invalid sequence replaced by U+FFFD (one for each
// byte that does not start a valid sequence).
std::string sanitizedUtf8(const char* s, std::size_t n);
// Characters of well-formed UTF-8 (an invalid byte counts as one).
std::size_t utf8CharacterCount(const char* s, std::size_t n);
// Whether local text equals UTF-8 text character for character.
bool localEqualsUtf8(const char* local, std::size_t localBytes, const char* utf8, std::size_t utf8Bytes);
// Appends the code point as UTF-8.
void appendCodePointUtf8(std::string& out, char32_t c);

// The local text of a UTF-8 value (null reads as empty): the value itself
// when it is ASCII, otherwise its conversion.
class LocalView {
 public:
  explicit LocalView(const char* utf8) : fText(utf8 ? utf8 : "") {
    const char* p = fText;
    while (*p != '\0' && static_cast<unsigned char>(*p) < 0x80) ++p;
    if (*p != '\0') {
      fConverted = utf8ToLocalText(fText, static_cast<std::size_t>(p - fText) + std::char_traits<char>::length(p));
      fText = fConverted.c_str();
    }
  }
  LocalView(const LocalView&) = delete;
  LocalView& operator=(const LocalView&) = delete;
  const char* c_str() const { return fText; }

 private:
  const char* fText;
  std::string fConverted;
};

}  // namespace jex::detail

#endif
