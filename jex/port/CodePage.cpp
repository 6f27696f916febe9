// Code-page tables and the UTF-8 / UTF-16 / local text conversions.
#include "jex/port/internal/CodePage.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace jex::detail {
namespace {

// Upper halves (bytes 0x80 to 0xFF) of the two 8-bit code pages; the lower
// halves are ASCII.
constexpr char16_t kMacRoman[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D map to the control code points of the same value, so each
// byte has a code point and survives a round trip.
constexpr char16_t kWindows1252[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
    0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0,
    0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD,
    0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA,
    0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4,
    0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

using ReverseTable = std::array<unsigned char, 65536>;

// Inverts an upper half into a table indexed by code point: with kMacRoman, upper[0] is 0x00C4, so
// t[0x00C4] becomes 0x80. Entries that neither loop sets stay '?', the substitute for characters
// the code page lacks. The table ends at U+FFFF, so callers must test for larger code points
// before indexing.
ReverseTable buildReverse(const char16_t* upper) {
  ReverseTable t;
  t.fill('?');
  for (int c = 0; c < 128; ++c) t[c] = static_cast<unsigned char>(c);
  for (int i = 0; i < 128; ++i) t[upper[i]] = static_cast<unsigned char>(0x80 + i);
  return t;
}

// The 64 KB table is built on first use and then kept; the language makes the initialisation of a
// local static happen once even when threads race to it.
const ReverseTable& reverseMacRoman() {
  static const ReverseTable t = buildReverse(kMacRoman);
  return t;
}

const ReverseTable& reverseWindows1252() {
  static const ReverseTable t = buildReverse(kWindows1252);
  return t;
}

// Any selector other than 0 means Windows-1252 here. Selector 2, the unconverted copy, has to be
// handled before these two are called, as localToUTF8 and utf8ToLocal do.
const char16_t* upperFor(int selector) { return selector == 0 ? kMacRoman : kWindows1252; }
const ReverseTable& reverseFor(int selector) { return selector == 0 ? reverseMacRoman() : reverseWindows1252(); }

void appendCodePointUtf8Impl(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // For example, U+20AC splits into 0x2, 0x02 and 0x2C and gives the bytes E2 82 AC.
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Decodes one UTF-8 sequence at s[i..n); advances i. Invalid input (a stray
// continuation byte, an overlong form, a surrogate, a value above U+10FFFF or
// a cut sequence) yields U+FFFD and consumes one byte.
char32_t decodeUtf8(const unsigned char* s, std::size_t n, std::size_t& i) {
  unsigned char b = s[i];
  if (b < 0x80) {
    ++i;
    return b;
  }
  int len;
  char32_t c;
  char32_t min;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
    c = b & 0x1F;
    min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    c = b & 0x0F;
    min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    c = b & 0x07;
    min = 0x10000;
  } else {
    ++i;
    return 0xFFFD;
  }
  // A cut sequence gives up only its lead byte; the bytes left over are then decoded on their own.
  // E2 82 at the end of the text therefore yields U+FFFD twice.
  if (i + len > n) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k < len; ++k) {
    unsigned char cb = s[i + k];
    if ((cb & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    c = (c << 6) | (cb & 0x3F);
  }
  // The lead byte alone does not rule these out: E0 80 80 decodes to 0, below the least value
  // 0x800, and F4 90 80 80 to 0x110000. After this test a lead byte of 0x80 or more advances i by
  // at least two on success and by one on failure, which callers use to tell a real U+FFFD (EF BF
  // BD) from an invalid byte.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += len;
  return c;
}

// Copies the UTF-8 text u into dst (size bytes), cut at a character boundary
// so that it fits with its terminator.
void copyUtf8Bounded(const std::string& u, char* dst, int size) {
  if (size <= 0) return;
  std::size_t room = static_cast<std::size_t>(size) - 1;
  std::size_t n = u.size();
  if (n > room) {
    // u[n] is the first byte left out; while it is a continuation byte the cut lies inside a
    // character and moves back. With size 3 and the bytes 61 E2 82 AC, n goes from 2 to 1 and only
    // 61 is copied.
    n = room;
    while (n > 0 && (static_cast<unsigned char>(u[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(dst, u.data(), n);
  dst[n] = '\0';
}

// Copies the first bytes of src (length len) that fit into dst of size
// bytes, terminated; selector 2 passes text through unconverted.
void copyBytesBounded(const char* src, std::size_t len, char* dst, int size) {
  // size must be at least 1, which both callers check first: size - 1 becomes an unsigned count,
  // and the terminator needs its byte.
  std::size_t n = len < static_cast<std::size_t>(size - 1) ? len : static_cast<std::size_t>(size - 1);
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

// Appends 8-bit text as UTF-8: bytes below 0x80 as they are, the others as
// the code points the table upper gives for 0x80 to 0xFF.
void appendEightBitAsUtf8(std::string& out, const char* s, std::size_t n, const char16_t* upper) {
  // The extra eighth is only an estimate, as a byte of 0x80 or more grows to two or three; the
  // string grows further if needed.
  out.reserve(out.size() + n + n / 8);
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80)
      out.push_back(static_cast<char>(c));
    else
      appendCodePointUtf8Impl(out, upper[c - 0x80]);
  }
}

// The end of the run of ASCII bytes that starts at i (eight at a time).
std::size_t asciiRunEnd(const unsigned char* u, std::size_t i, std::size_t n) {
  while (i + 8 <= n) {
    std::uint64_t word;
    std::memcpy(&word, u + i, 8);
    // Tests the top bit of all eight bytes at once, whatever the byte order. On a hit, the byte
    // loop below finds the exact place.
    if ((word & 0x8080808080808080ULL) != 0) break;
    i += 8;
  }
  while (i < n && u[i] < 0x80) ++i;
  return i;
}

}  // namespace

void appendCodePointUtf8(std::string& out, char32_t c) { appendCodePointUtf8Impl(out, c); }

char16_t macRomanToUnicode(unsigned char c) { return c < 0x80 ? static_cast<char16_t>(c) : kMacRoman[c - 0x80]; }

// Gives '?' for a character Mac Roman lacks, so that result is ambiguous unless the caller knows c
// is not '?' itself.
unsigned char unicodeToMacRoman(char32_t c) { return c < 0x10000 ? reverseMacRoman()[c] : '?'; }

void appendLocalAsUtf8(std::string& out, const char* s, std::size_t n) { appendEightBitAsUtf8(out, s, n, kMacRoman); }

std::string localToUtf8(const char* s, std::size_t n) {
  std::string out;
  appendLocalAsUtf8(out, s, n);
  return out;
}

// Copies ASCII runs whole and turns each remaining character into one byte. An invalid byte
// decodes to U+FFFD, which the table does not hold, so it comes out as '?'.
void appendUtf8AsLocal(std::string& out, const char* s, std::size_t n) {
  const ReverseTable& t = reverseMacRoman();
  const unsigned char* u = reinterpret_cast<const unsigned char*>(s);
  out.reserve(out.size() + n);
  std::size_t i = 0;
  while (i < n) {
    const std::size_t run = asciiRunEnd(u, i, n);
    out.append(s + i, run - i);
    i = run;
    if (i >= n) break;
    const char32_t c = decodeUtf8(u, n, i);
    out.push_back(static_cast<char>(c < 0x10000 ? t[c] : '?'));
  }
}

std::string utf8ToLocalText(const char* s, std::size_t n) {
  std::string out;
  appendUtf8AsLocal(out, s, n);
  return out;
}

// Fills dst with as many whole characters as fit and returns the bytes written, not counting the
// terminator. size must be at least 1, because the terminator is written even for empty input.
std::size_t utf8ToLocalBounded(const char* s, std::size_t n, char* dst, std::size_t size) {
  const ReverseTable& t = reverseMacRoman();
  const unsigned char* u = reinterpret_cast<const unsigned char*>(s);
  std::size_t i = 0;
  std::size_t o = 0;
  while (i < n && o + 1 < size) {
    // Runs of ASCII eight bytes at a time.
    while (i + 8 <= n && o + 9 <= size) {
      std::uint64_t word;
      std::memcpy(&word, u + i, 8);
      if ((word & 0x8080808080808080ULL) != 0) break;
      std::memcpy(dst + o, &word, 8);
      i += 8;
      o += 8;
    }
    // The word loop may have used up the input or the room, so both are tested again before u[i]
    // is read.
    if (i >= n || o + 1 >= size) break;
    if (u[i] < 0x80) {
      dst[o++] = static_cast<char>(u[i++]);
      continue;
    }
    const char32_t c = decodeUtf8(u, n, i);
    dst[o++] = static_cast<char>(c < 0x10000 ? t[c] : '?');
  }
  dst[o] = '\0';
  return o;
}

// Gives the same bytes as converting to Mac Roman and back, without the text in between: a
// character the code page holds keeps its own bytes, any other becomes '?'.
void appendUtf8ThroughLocal(std::string& out, const char* s, std::size_t n) {
  const ReverseTable& t = reverseMacRoman();
  const unsigned char* u = reinterpret_cast<const unsigned char*>(s);
  std::size_t i = 0;
  while (i < n) {
    const std::size_t run = asciiRunEnd(u, i, n);
    out.append(s + i, run - i);
    i = run;
    if (i >= n) break;
    const std::size_t start = i;
    const char32_t c = decodeUtf8(u, n, i);
    // The advance rules out invalid bytes. A '?' from the table can only mean "not held" here,
    // since a real '?' is ASCII and was copied with the run.
    if (i > start + 1 && c < 0x10000 && t[c] != '?')
      out.append(s + start, i - start);
    else
      out.push_back('?');
  }
}

bool isWellFormedUtf8(const char* s, std::size_t n) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(s);
  std::size_t i = 0;
  while (i < n) {
    // Runs of ASCII eight bytes at a time.
    while (i + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, u + i, 8);
      if ((word & 0x8080808080808080ULL) != 0) break;
      i += 8;
    }
    if (i >= n) break;
    if (u[i] < 0x80) {
      ++i;
      continue;
    }
    // A sequence that does not decode consumes one byte; a decoded one two or more.
    const std::size_t start = i;
    decodeUtf8(u, n, i);
    // The advance is tested rather than the value, so a properly encoded U+FFFD is accepted.
    if (i == start + 1) return false;
  }
  return true;
}

std::string sanitizedUtf8(const char* s, std::size_t n) {
  std::string out;
  // Only a starting size: each invalid byte grows to the three bytes of U+FFFD, so the result can
  // reach three times n.
  out.reserve(n + n / 4);
  const unsigned char* u = reinterpret_cast<const unsigned char*>(s);
  std::size_t i = 0;
  while (i < n) {
    if (u[i] < 0x80) {
      out.push_back(static_cast<char>(u[i++]));
      continue;
    }
    const std::size_t start = i;
    const char32_t c = decodeUtf8(u, n, i);
    if (i == start + 1)
      appendCodePointUtf8(out, 0xFFFD);
    else
      out.append(s + start, i - start);
    (void)c;
  }
  return out;
}

// Counts an invalid byte as one character, as the decoder does, so the count equals the length of
// what utf8ToLocalText makes of the same text.
std::size_t utf8CharacterCount(const char* s, std::size_t n) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(s);
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < n) {
    if (u[i] < 0x80)
      ++i;
    else
      decodeUtf8(u, n, i);
    ++count;
  }
  return count;
}

// Compares Mac Roman text with UTF-8 character by character, without building a converted string.
// Invalid UTF-8 equals nothing, and a local '?' matches only a real '?', not a character that
// would have been converted to one.
bool localEqualsUtf8(const char* local, std::size_t localBytes, const char* utf8, std::size_t utf8Bytes) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(utf8);
  std::size_t i = 0;
  for (std::size_t k = 0; k < localBytes; ++k) {
    if (i >= utf8Bytes) return false;
    const unsigned char b = static_cast<unsigned char>(local[k]);
    if (b < 0x80) {
      if (u[i++] != b) return false;
      continue;
    }
    const std::size_t start = i;
    const char32_t c = decodeUtf8(u, utf8Bytes, i);
    if (i == start + 1 || c != kMacRoman[b - 0x80]) return false;
  }
  // UTF-8 left over after the last local byte means the local text is only a prefix.
  return i == utf8Bytes;
}

}  // namespace jex::detail

using namespace jex::detail;

// Converts a terminated string into dst, cut to fit and terminated; a null src counts as empty.
// The result is 1 on every path, whether or not the text was cut.
int localToUTF8(const char* src, char* dst, int size, int selector) {
  if (dst == nullptr || size <= 0) return 1;
  if (src == nullptr) src = "";
  if (selector == 2) {
    copyBytesBounded(src, std::strlen(src), dst, size);
    return 1;
  }
  std::string u;
  appendEightBitAsUtf8(u, src, std::strlen(src), upperFor(selector));
  copyUtf8Bounded(u, dst, size);
  return 1;
}

// The result is no byte count: it is 1 for the plain copy of selector 2, and otherwise the size
// passed in.
int utf8ToLocal(const char* src, char* dst, int size, int selector) {
  if (dst == nullptr || size <= 0) return selector == 2 ? 1 : size;
  if (src == nullptr) src = "";
  std::size_t len = std::strlen(src);
  if (selector == 2) {
    copyBytesBounded(src, len, dst, size);
    return 1;
  }
  const ReverseTable& t = reverseFor(selector);
  const unsigned char* u = reinterpret_cast<const unsigned char*>(src);
  std::size_t i = 0;
  int o = 0;
  // Leaves one byte for the terminator. Each character becomes one output byte, so stopping when
  // dst is full cannot split one.
  while (i < len && o < size - 1) {
    char32_t c = decodeUtf8(u, len, i);
    dst[o++] = static_cast<char>(c < 0x10000 ? t[c] : '?');
  }
  dst[o] = '\0';
  return size;
}
