#include "jex/soap/internal/HttpReply.h"

#include <cstdint>
#include <cstring>
#include <strings.h>
#include <limits>

#include "jex/soap/SoapExceptions.h"
#include "jex/soap/internal/HttpLimits.h"
#include "jex/soap/internal/Transport.h"

namespace jex::detail {
namespace {

constexpr const char* kBadReplyLine = "Malformed http/1.1 reply line";
constexpr const char* kBadHeaderLine = "Malformed header line";
constexpr int kPieceSize = 1024;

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

using Phase = JexCallFailure::Phase;

FailureNote noteOf(Phase phase, std::string detail, int httpStatus = 0) {
  FailureNote note;
  note.phase = phase;
  note.httpStatus = httpStatus;
  note.detail = std::move(detail);
  return note;
}

// The source's own note for an error it reports, or one of the phase given.
FailureNote sourceNote(const ByteSource& source, Phase phase, const char* detail) {
  if (const FailureNote* note = source.failureNote()) return *note;
  return noteOf(phase, detail);
}

void checkBodyRead(ByteSource& source) {
  if (source.hasError())
    throwServerError(599, "communication (body read) error",
                     sourceNote(source, JexCallFailure::Receive, "reading the reply body failed"));
}

[[noreturn]] void bodyTooLarge(std::uint64_t limit, const std::string& how) {
  throwServerError(599, "communication (body read) error",
                   noteOf(JexCallFailure::Limit, "reply body " + how + (how == "grows" ? " beyond" : " exceeds") +
                                                     " maxReplyBytes " + std::to_string(limit)));
}

[[noreturn]] void cutShort(const std::string& what) {
  throwServerError(599, "communication (body read) error", noteOf(JexCallFailure::Framing, what));
}

// Appends a piece (up to its first NUL) to the body, growing the body's
// storage no further than the limit allows. The limit counts the bytes
// received, not those kept (readBody).
void appendPiece(std::string& body, const char* piece, int n, std::uint64_t limit) {
  const void* nul = std::memchr(piece, '\0', static_cast<std::size_t>(n));
  const std::size_t length =
      nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - piece) : static_cast<std::size_t>(n);
  const std::size_t needed = body.size() + length;
  if (needed > body.capacity() && limit > 0) {
    std::size_t grown = body.capacity() * 2 > needed ? body.capacity() * 2 : needed;
    if (grown > limit) grown = limit > needed ? static_cast<std::size_t>(limit) : needed;
    body.reserve(grown);
  }
  body.append(piece, length);
}

// Reads up to count bytes of body (or until the data ends when count is
// unbounded); returns false when the source ended early. received gets the
// bytes taken from the source; total counts every byte of the body received
// so far, whatever is kept of it, and is held to the limit.
bool readBody(ByteSource& source, std::string& body, std::uint64_t count, bool bounded, std::uint64_t limit,
              std::uint64_t* received, std::uint64_t& total) {
  char piece[kPieceSize];
  std::uint64_t taken = 0;
  while (!bounded || taken < count) {
    int want = kPieceSize;
    if (bounded && count - taken < static_cast<std::uint64_t>(want)) want = static_cast<int>(count - taken);
    // The bytes the source holds already are taken in place (the same
    // piece a receive would copy out); else one receive.
    const char* held = nullptr;
    int n = source.buffered(&held);
    if (n > 0) {
      if (n > want) n = want;
    } else {
      held = piece;
      n = source.receive(piece, want);
      checkBodyRead(source);
      if (n <= 0) {
        if (received) *received = taken;
        return false;
      }
    }
    if (limit > 0 && total + static_cast<std::uint64_t>(n) > limit) bodyTooLarge(limit, "grows");
    appendPiece(body, held, n, limit);
    if (held != piece) source.consume(n);
    taken += static_cast<std::uint64_t>(n);
    total += static_cast<std::uint64_t>(n);
  }
  if (received) *received = taken;
  return true;
}

}  // namespace

int MemorySource::buffered(const char** data) {
  *data = fData + fPos;
  const std::size_t n = fSize - fPos;
  return n > static_cast<std::size_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                       : static_cast<int>(n);
}

void MemorySource::consume(int n) { fPos += static_cast<std::size_t>(n); }

int MemorySource::receive(char* buffer, int size) {
  if (size <= 0 || fPos >= fSize) return 0;
  std::size_t n = fSize - fPos;
  if (n > static_cast<std::size_t>(size)) n = static_cast<std::size_t>(size);
  std::memcpy(buffer, fData + fPos, n);
  fPos += n;
  return static_cast<int>(n);
}

namespace {

[[noreturn]] void lineTooLong(const char* tooLongMessage) {
  throwParsingError(tooLongMessage, noteOf(JexCallFailure::Framing,
                                           "reply line longer than " + std::to_string(kMaxLineBytes) + " bytes"));
}

// Reads one line into line (without its CR and LF characters). *ended
// tells whether the data ended before a line feed. The bytes the source
// holds already are scanned in place; only when it holds none is one byte
// received (which makes a reading source read ahead).
void readLine(ByteSource& source, std::string& line, const char* tooLongMessage, bool* ended = nullptr) {
  line.clear();
  bool sawLineFeed = false;
  for (;;) {
    const char* data = nullptr;
    const int held = source.buffered(&data);
    if (held > 0) {
      const char* end = static_cast<const char*>(std::memchr(data, '\n', static_cast<std::size_t>(held)));
      const char* stop = end ? end : data + held;
      for (const char* p = data; p < stop;) {
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(stop - p)));
        const char* runEnd = cr ? cr : stop;
        if (line.size() + static_cast<std::size_t>(runEnd - p) > kMaxLineBytes) lineTooLong(tooLongMessage);
        line.append(p, static_cast<std::size_t>(runEnd - p));
        p = cr ? cr + 1 : stop;
      }
      source.consume(static_cast<int>(stop - data) + (end ? 1 : 0));
      if (end) {
        sawLineFeed = true;
        break;
      }
      continue;
    }
    char c;
    if (source.receive(&c, 1) <= 0) break;
    if (c == '\n') {
      sawLineFeed = true;
      break;
    }
    if (c == '\r') continue;
    if (line.size() >= kMaxLineBytes) lineTooLong(tooLongMessage);
    line.push_back(c);
  }
  if (source.hasError())
    throwServerError(599, "communication (read) error",
                     sourceNote(source, JexCallFailure::Receive, "reading the reply failed"));
  if (ended) *ended = !sawLineFeed;
}

std::string readLine(ByteSource& source, const char* tooLongMessage, bool* ended = nullptr) {
  std::string line;
  readLine(source, line, tooLongMessage, ended);
  return line;
}

[[noreturn]] void malformedHeader(const std::string& why) {
  throwParsingError(kBadHeaderLine, noteOf(JexCallFailure::Framing, why));
}

// Shown in a detail: at most 80 characters of a line the peer sent, with
// control characters as '?'.
std::string shown(const std::string& text) {
  std::string out = text.substr(0, 80);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return text.size() > 80 ? out + "..." : out;
}

// The decimal digits of a Content-Length value (other characters skipped).
std::uint64_t lengthDigits(const char* value) {
  std::uint64_t n = 0;
  for (const char* p = value; *p; ++p) {
    if (*p < '0' || *p > '9') continue;
    const unsigned digit = static_cast<unsigned>(*p - '0');
    if (n > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) malformedHeader("Content-Length beyond 64 bits");
    n = n * 10 + digit;
  }
  return n;
}

struct Framing {
  bool lengthGiven = false;
  std::uint64_t contentLength = 0;
  bool chunked = false;
  bool close = false;         // "Connection: close"
  int keepAliveSeconds = -1;  // "Keep-Alive: timeout=N"
  std::string contentEncoding;  // as given, blanks trimmed; "" when absent
};

// Whether the header's name (its first nameLength bytes) is the name given
// in capitals, its letters a-z taken as capitals.
bool headerNameIs(const std::string& header, std::size_t nameLength, const char* upper) {
  if (std::strlen(upper) != nameLength) return false;
  for (std::size_t i = 0; i < nameLength; ++i) {
    char ch = header[i];
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    if (ch != upper[i]) return false;
  }
  return true;
}

// Whether a header value lists a token (case-insensitive, comma-separated).
bool listsToken(const char* value, const char* token) {
  const std::size_t n = std::strlen(token);
  for (const char* p = value; *p;) {
    while (*p == ' ' || *p == '\t' || *p == ',') ++p;
    const char* start = p;
    while (*p && *p != ',') ++p;
    const char* end = p;
    while (end > start && (end[-1] == ' ' || end[-1] == '\t')) --end;
    if (static_cast<std::size_t>(end - start) == n) {
      bool same = true;
      for (std::size_t i = 0; i < n && same; ++i)
        same = (start[i] | 0x20) == (token[i] | 0x20);
      if (same) return true;
    }
  }
  return false;
}

// The seconds of "timeout=N" in a Keep-Alive header (-1 when absent).
int keepAliveTimeout(const char* value) {
  for (const char* p = value; *p; ++p) {
    if ((p == value || p[-1] == ' ' || p[-1] == ',' || p[-1] == '\t') && strncasecmp(p, "timeout=", 8) == 0) {
      long n = -1;
      for (const char* d = p + 8; *d >= '0' && *d <= '9'; ++d) {
        n = (n < 0 ? 0 : n) * 10 + (*d - '0');
        if (n > 86400) n = 86400;
      }
      return static_cast<int>(n);
    }
  }
  return -1;
}

// Reads the body as the framing says into body; throws for a cut body, a
// body beyond the limit and a failed read (body then holds what arrived).
void readFramedBody(ByteSource& source, const Framing& framing, std::uint64_t limit, std::string& body) {
  std::uint64_t total = 0;  // the body's bytes received
  if (framing.chunked) {
    for (;;) {
      bool ended = false;
      std::string sizeLine = readLine(source, kBadHeaderLine, &ended);
      if (ended)
        cutShort("chunked reply ended without its last chunk (" + std::to_string(body.size()) + " bytes arrived)");
      std::uint64_t size = 0;
      for (char ch : sizeLine) {
        int v = hexValue(ch);
        if (v < 0) break;
        if (size > (std::numeric_limits<std::uint64_t>::max() - static_cast<unsigned>(v)) / 16)
          malformedHeader("chunk size beyond 64 bits");
        size = size * 16 + static_cast<unsigned>(v);
      }
      if (size == 0) {
        int trailers = 0;
        while (!readLine(source, kBadHeaderLine).empty())
          if (++trailers > kMaxHeaderLines)
            malformedHeader("more than " + std::to_string(kMaxHeaderLines) + " trailer lines");
        break;
      }
      if (limit > 0 && size > limit - total)
        bodyTooLarge(limit, "chunk of " + std::to_string(size) + " bytes after " + std::to_string(total));
      std::uint64_t received = 0;
      if (!readBody(source, body, size, true, limit, &received, total))
        cutShort("chunked reply cut short: a chunk of " + std::to_string(size) + " bytes ended after " +
                 std::to_string(received));
      readLine(source, kBadHeaderLine);  // the CR LF closing the chunk
    }
  } else if (framing.lengthGiven) {
    if (limit > 0 && framing.contentLength > limit)
      bodyTooLarge(limit, "of " + std::to_string(framing.contentLength) + " bytes (Content-Length)");
    std::uint64_t received = 0;
    if (framing.contentLength > 0 && !readBody(source, body, framing.contentLength, true, limit, &received, total))
      cutShort("reply body cut short: " + std::to_string(received) + " of " + std::to_string(framing.contentLength) +
               " bytes (Content-Length) arrived before the connection closed");
  } else {
    readBody(source, body, 0, false, limit, nullptr, total);
  }
}

}  // namespace

std::string readReplyBody(ByteSource& source) { return readReplyBody(source, ReplyLimits()); }

std::string readReplyBody(ByteSource& source, const ReplyLimits& limits, ReplyEnd* end) {
  if (end) *end = ReplyEnd();
  bool http10 = false;
  Framing framing;
  int headerLines = 0;
  std::string header;  // one buffer for every header line
  auto readHeaders = [&] {
    for (;;) {
      readLine(source, header, kBadHeaderLine);
      if (header.empty()) break;
      if (++headerLines > kMaxHeaderLines)
        malformedHeader("more than " + std::to_string(kMaxHeaderLines) + " header lines");
      std::size_t colon = header.find(':');
      if (colon == std::string::npos) malformedHeader("malformed header line \"" + shown(header) + "\"");
      auto named = [&](const char* upper) { return headerNameIs(header, colon, upper); };
      const char* value = header.c_str() + colon + 1;
      if (named("TRANSFER-ENCODING")) {
        if (std::strstr(value, "chunked") != nullptr) framing.chunked = true;
      } else if (named("CONTENT-LENGTH")) {
        framing.lengthGiven = true;
        framing.contentLength = lengthDigits(value);
      } else if (named("CONNECTION")) {
        if (listsToken(value, "close")) framing.close = true;
      } else if (named("KEEP-ALIVE")) {
        framing.keepAliveSeconds = keepAliveTimeout(value);
      } else if (named("CONTENT-ENCODING")) {
        std::string coding(value);
        coding.erase(0, coding.find_first_not_of(" \t"));
        coding.erase(coding.find_last_not_of(" \t") + 1);
        framing.contentEncoding = coding;
      }
    }
  };

  for (bool first = true;; first = false) {
    bool ended = false;
    const std::string status = readLine(source, kBadReplyLine, &ended);
    if (status.size() < 9 || (status.compare(0, 9, "HTTP/1.1 ") != 0 && status.compare(0, 9, "HTTP/1.0 ") != 0)) {
      if (first && ended && status.empty())
        throwParsingError(kBadReplyLine,
                          noteOf(JexCallFailure::Receive, "connection closed before the reply's status line"));
      throwParsingError(kBadReplyLine,
                        noteOf(JexCallFailure::Framing, "malformed status line \"" + shown(status) + "\""));
    }
    const int code = parseStatusCode(status);
    http10 = status.compare(0, 9, "HTTP/1.0 ") == 0;
    if (code > 299) {
      // The headers and body of an error reply may say why (an HTML page,
      // a SOAP fault): as much of the body as fits errorBodyBytes is kept
      // for the note; what cannot be read leaves what arrived.
      FailureNote note = noteOf(JexCallFailure::HttpStatus, "HTTP status " + shown(status.substr(9)), code);
      try {
        readHeaders();
        std::uint64_t keep = limits.errorBodyBytes;
        if (limits.maxBodyBytes > 0 && limits.maxBodyBytes < keep) keep = limits.maxBodyBytes;
        if (framing.chunked || (framing.lengthGiven && framing.contentLength <= keep)) {
          readFramedBody(source, framing, keep, note.body);
        } else {
          std::uint64_t want = framing.lengthGiven ? framing.contentLength : keep;
          if (want > keep) want = keep;
          std::uint64_t total = 0;
          readBody(source, note.body, want, true, keep, nullptr, total);
        }
      } catch (const SOAP_Exception&) {
      }
      throw Noted<HTTP_SOAPServerErrorException>(std::move(note), code);
    }
    readHeaders();
    if (code != 100) break;
    if (++headerLines > kMaxHeaderLines)
      malformedHeader("more than " + std::to_string(kMaxHeaderLines) + " header lines");
  }

  // The client asks for no coding, so a body in one cannot be read.
  std::string coding = framing.contentEncoding;
  for (char& ch : coding)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  if (!coding.empty() && coding != "identity")
    throwParsingError(
        "Unsupported content coding",
        noteOf(JexCallFailure::Parse, "Content-Encoding " + shown(framing.contentEncoding) + " is not supported"));
  std::string body;
  readFramedBody(source, framing, limits.maxBodyBytes, body);
  if (end) {
    end->keepAlive = !http10 && !framing.close && (framing.chunked || framing.lengthGiven);
    end->keepAliveSeconds = framing.keepAliveSeconds;
  }
  return body;
}

}  // namespace jex::detail
