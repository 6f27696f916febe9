// Reading an HTTP/1.1 reply: status line, headers, interim 100 responses,
// and a body framed by chunks, by a Content-Length or by the closing of the
// connection. The reader works on any byte source, so the same code reads
// from a socket (TcpClient) or from memory (tests, fuzzing).
//
// Lines end at LF, CR is dropped anywhere. Failures raise:
// HTTP_ParsingException "Malformed http/1.1 reply line" (bad or overlong
// status line), "Malformed header line" (a header without ':', an overlong
// line, too many header lines, a length or chunk size too large for 64
// bits); HTTP_SOAPServerErrorException with the status for a status above
// 299 (after reading the error reply's body, when it is framed, into the
// failure note); 599 "communication (body read) error" for a body that ends
// before its Content-Length or its last chunk (a cut reply is never taken
// for a whole one) and for a body beyond maxBodyBytes (failing as soon as a
// length announces it); and 599 "communication (read) error" /
// "communication (body read) error" when the source reports an error. Each
// is a Noted exception (Transport.h) that tells the failure's phase. The
// body grows as bytes arrive, never beyond maxBodyBytes; nothing is
// allocated from a length the peer announces.
#ifndef JEX_SOAP_INTERNAL_HTTPREPLY_H
#define JEX_SOAP_INTERNAL_HTTPREPLY_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace jex::detail {

struct FailureNote;

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to size bytes; 0 at the end of data or after an error.
  virtual int receive(char* buffer, int size) = 0;
  virtual bool hasError() const = 0;
  // What the error was, when the source knows (null otherwise).
  virtual const FailureNote* failureNote() const { return nullptr; }
  // The bytes the source holds already (read ahead, or in memory), to be
  // scanned in place: sets *data and returns how many (0 when it holds
  // none, or after an error; receive then reads on). consume(n) takes the
  // first n of them, as a receive of n bytes would.
  virtual int buffered(const char** data) {
    *data = nullptr;
    return 0;
  }
  virtual void consume(int) {}
};

// A byte source over a buffer in memory.
class MemorySource : public ByteSource {
 public:
  MemorySource(const char* data, std::size_t size) : fData(data), fSize(size) {}
  int receive(char* buffer, int size) override;
  bool hasError() const override { return false; }
  int buffered(const char** data) override;
  void consume(int n) override;

 private:
  const char* fData;
  std::size_t fSize;
  std::size_t fPos = 0;
};

struct ReplyLimits {
  std::uint64_t maxBodyBytes = std::uint64_t(1) << 30;  // 0: no limit
  // How much of an HTTP error reply's body is kept for the failure note.
  std::size_t errorBodyBytes = 64 * 1024;
};

// What a reply read to its end says about its connection.
struct ReplyEnd {
  // The connection may carry another request: an HTTP/1.1 reply without
  // "Connection: close", its body framed by a length or by chunks and read
  // to its end.
  bool keepAlive = false;
  // The seconds of the server's "Keep-Alive: timeout=" (-1 when not given).
  int keepAliveSeconds = -1;
};

// Reads a whole reply and returns its body bytes (each piece up to its first
// NUL byte); end, when given, learns whether the connection may be kept.
std::string readReplyBody(ByteSource& source);
std::string readReplyBody(ByteSource& source, const ReplyLimits& limits, ReplyEnd* end = nullptr);

}  // namespace jex::detail

#endif
