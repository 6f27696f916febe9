/*
 * Converts bytes to padded Base64 text and back. base64Encode allocates the output and has
 * base64Encoded fill it; base64Decode works alone, four characters at a time. Both allocating
 * functions return NUL-terminated arrays the caller releases with delete[].
 */
#include "jex/value/internal/Base64.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

unsigned valueOf(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return c;  // outside the alphabet: the byte's own code
}

}  // namespace

// out needs four characters per started group of three bytes, plus the NUL, which the returned
// length leaves out.
std::size_t base64Encoded(const char* data, std::size_t n, char* out) {
  const unsigned char* in = reinterpret_cast<const unsigned char*>(data);
  std::size_t o = 0;
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    unsigned v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
    out[o++] = kAlphabet[(v >> 18) & 63];
    out[o++] = kAlphabet[(v >> 12) & 63];
    out[o++] = kAlphabet[(v >> 6) & 63];
    out[o++] = kAlphabet[v & 63];
  }
  // Missing bytes count as zero bits: a lone 'M' (77) gives 19 and 16, hence "TQ==".
  if (i < n) {
    unsigned v = in[i] << 16;
    if (i + 1 < n) v |= in[i + 1] << 8;
    out[o++] = kAlphabet[(v >> 18) & 63];
    out[o++] = kAlphabet[(v >> 12) & 63];
    out[o++] = i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=';
    out[o++] = '=';
  }
  out[o] = '\0';
  return o;
}

char* base64Encode(const char* data, unsigned n) {
  if (data == nullptr || n == 0) {
    char* empty = new char[1];
    empty[0] = '\0';
    return empty;
  }
  char* out = new char[base64Size(n)];
  base64Encoded(data, n, out);
  return out;
}

char* base64Decode(const char* text, int* count) {
  if (text == nullptr) text = "";
  std::size_t len = std::strlen(text);
  char* out = new char[len * 3 / 4 + 1];
  std::size_t o = 0;
  const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
  // An incomplete last group is ignored.
  std::size_t whole = len - len % 4;
  for (std::size_t g = 0; g < whole; g += 4) {
    unsigned x[4] = {0, 0, 0, 0};
    int c = 4;
    for (int p = 0; p < 4; ++p) {
      if (in[g + p] == '=') {
        // Padding at position p leaves p - 1 bytes: "TQ==" stops at p = 2, so only 'M' is written.
        c = p - 1;
        break;
      }
      x[p] = valueOf(in[g + p]);
    }
    if (c >= 1) out[o++] = static_cast<char>(((x[0] << 2) | (x[1] >> 4)) & 0xFF);
    if (c >= 2) out[o++] = static_cast<char>(((x[1] << 4) | (x[2] >> 2)) & 0xFF);
    if (c >= 3) out[o++] = static_cast<char>(((x[2] << 6) | x[3]) & 0xFF);
  }
  out[o] = '\0';
  // Decoded data may itself contain NUL bytes, so only this count gives its length.
  if (count != nullptr) *count = static_cast<int>(o);
  return out;
}
