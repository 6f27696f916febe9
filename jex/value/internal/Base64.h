// Base64 (RFC 4648 standard alphabet, "=" padding, no line breaks).
#ifndef JEX_VALUE_INTERNAL_BASE64_H
#define JEX_VALUE_INTERNAL_BASE64_H

#include <cstddef>

// Encodes n bytes into a new NUL-terminated array (freed with delete[]); a
// null pointer or no bytes give a new empty text.
char* base64Encode(const char* data, unsigned n);
// The same into out, which holds at least base64Size(n) bytes; answers the
// length written (without the terminator).
std::size_t base64Encoded(const char* data, std::size_t n, char* out);
constexpr std::size_t base64Size(std::size_t n) { return (n + 2) / 3 * 4 + 1; }

// Decodes the NUL-terminated text in groups of four characters into a new
// array (freed with delete[]) that ends with a NUL not counted in *count.
// A trailing partial group is ignored; "=" ends its group; a character
// outside the alphabet is not skipped but taken with its own 8-bit code, so
// malformed input gives garbled bytes, never an error.
char* base64Decode(const char* text, int* count);

#endif
