#include "jex/soap/HttpReply.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "jex/soap/HttpLimits.h"
#include "jex/soap/SoapExceptions.h"

namespace jex::detail {
namespace {

constexpr const char* kBadReplyLine = "Malformed http/1.1 reply line";
constexpr const char* kBadHeaderLine = "Malformed header line";
constexpr int kPieceSize = 1024;

[[noreturn]] void malformed(const char* message) { throw HTTP_ParsingException(DOMString(message)); }

void appendPiece(std::string& body, const char* piece, int n) {
  const void* nul = std::memchr(piece, '\0', static_cast<std::size_t>(n));
  body.append(piece, nul ? static_cast<const char*>(nul) - piece : n);
}

// Adds one decimal or hexadecimal digit to a 64-bit count; malformed when it
// no longer fits.
std::uint64_t addDigit(std::uint64_t value, unsigned base, unsigned digit) {
  if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / base) malformed(kBadHeaderLine);
  return value * base + digit;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int parseStatusCode(const std::string& line) {
  std::size_t i = line.find(' ');
  if (i == std::string::npos) return 0;
  while (i < line.size() && line[i] == ' ') ++i;
  std::int64_t code = 0;
  for (; i < line.size() && line[i] != ' '; ++i) {
    code = code * 10 + (static_cast<unsigned char>(line[i]) - '0');
    // Keep the count inside the int range; any such code is above 299.
    if (code > std::numeric_limits<int>::max() / 16) code = std::numeric_limits<int>::max() / 16;
    if (code < std::numeric_limits<int>::min() / 16) code = std::numeric_limits<int>::min() / 16;
  }
  return static_cast<int>(code);
}

void checkBodyRead(ByteSource& source) {
  if (source.hasError())
    throw HTTP_SOAPServerErrorException(599, DOMString("communication (body read) error"));
}

// Reads up to count bytes of body (or until the data ends when count is
// unbounded); returns false when the source ended early.
bool readBody(ByteSource& source, std::string& body, std::uint64_t count, bool bounded) {
  char piece[kPieceSize];
  while (!bounded || count > 0) {
    int want = kPieceSize;
    if (bounded && count < static_cast<std::uint64_t>(want)) want = static_cast<int>(count);
    int n = source.receive(piece, want);
    checkBodyRead(source);
    if (n <= 0) return false;
    appendPiece(body, piece, n);
    if (bounded) count -= static_cast<std::uint64_t>(n);
  }
  return true;
}

}  // namespace

int MemorySource::receive(char* buffer, int size) {
  if (size <= 0 || fPos >= fSize) return 0;
  std::size_t n = fSize - fPos;
  if (n > static_cast<std::size_t>(size)) n = static_cast<std::size_t>(size);
  std::memcpy(buffer, fData + fPos, n);
  fPos += n;
  return static_cast<int>(n);
}

namespace {

// Reads one line (without its CR and LF characters).
std::string readLine(ByteSource& source, const char* tooLongMessage) {
  std::string line;
  char c;
  while (source.receive(&c, 1) > 0 && c != '\n') {
    if (c == '\r') continue;
    if (line.size() >= kMaxLineBytes) malformed(tooLongMessage);
    line.push_back(c);
  }
  if (source.hasError()) throw HTTP_SOAPServerErrorException(599, DOMString("communication (read) error"));
  return line;
}

}  // namespace

std::string readReplyBody(ByteSource& source) {
  bool lengthGiven = false;
  std::uint64_t contentLength = 0;
  bool chunked = false;
  int headerLines = 0;

  for (;;) {
    std::string status = readLine(source, kBadReplyLine);
    if (status.size() < 9 || (status.compare(0, 9, "HTTP/1.1 ") != 0 && status.compare(0, 9, "HTTP/1.0 ") != 0))
      malformed(kBadReplyLine);
    int code = parseStatusCode(status);
    if (code > 299) throw HTTP_SOAPServerErrorException(code);
    for (;;) {
      std::string header = readLine(source, kBadHeaderLine);
      if (header.empty()) break;
      if (++headerLines > kMaxHeaderLines) malformed(kBadHeaderLine);
      std::size_t colon = header.find(':');
      if (colon == std::string::npos) malformed(kBadHeaderLine);
      std::string name = header.substr(0, colon);
      for (char& ch : name)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
      const char* value = header.c_str() + colon + 1;
      if (name == "TRANSFER-ENCODING") {
        if (std::strstr(value, "chunked") != nullptr) chunked = true;
      } else if (name == "CONTENT-LENGTH") {
        lengthGiven = true;
        contentLength = 0;
        for (const char* p = value; *p; ++p)
          if (*p >= '0' && *p <= '9') contentLength = addDigit(contentLength, 10, static_cast<unsigned>(*p - '0'));
      }
    }
    if (code != 100) break;
    if (++headerLines > kMaxHeaderLines) malformed(kBadHeaderLine);
  }

  std::string body;
  if (chunked) {
    for (;;) {
      std::string sizeLine = readLine(source, kBadHeaderLine);
      std::uint64_t size = 0;
      for (char ch : sizeLine) {
        int v = hexValue(ch);
        if (v < 0) break;
        size = addDigit(size, 16, static_cast<unsigned>(v));
      }
      if (size == 0) {
        int trailers = 0;
        while (!readLine(source, kBadHeaderLine).empty())
          if (++trailers > kMaxHeaderLines) malformed(kBadHeaderLine);
        break;
      }
      bool complete = readBody(source, body, size, true);
      readLine(source, kBadHeaderLine);  // the CR LF closing the chunk
      if (!complete) break;
    }
  } else if (lengthGiven) {
    if (contentLength > 0) readBody(source, body, contentLength, true);
  } else {
    readBody(source, body, 0, false);
  }
  return body;
}

}  // namespace jex::detail
