// Base64 (RFC 4648 standard alphabet, "=" padding, no line breaks).
#ifndef JEX_VALUE_INTERNAL_BASE64_H
#define JEX_VALUE_INTERNAL_BASE64_H

// Encodes n bytes into a new NUL-terminated array (freed with delete[]); a
// null pointer or no bytes give a new empty text.
char* base64Encode(const char* data, unsigned n);

// Decodes the NUL-terminated text in groups of four characters into a new
// array (freed with delete[]) that ends with a NUL not counted in *count.
// A trailing partial group is ignored; "=" ends its group; a character
// outside the alphabet is not skipped but taken with its own 8-bit code, so
// malformed input gives garbled bytes, never an error.
char* base64Decode(const char* text, int* count);

#endif
