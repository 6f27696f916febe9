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
// 299; and 599 "communication (read) error" / "communication (body read)
// error" when the source reports an error. The body grows as bytes arrive;
// nothing is allocated from a length the peer announces.
#ifndef JEX_SOAP_HTTPREPLY_H
#define JEX_SOAP_HTTPREPLY_H

#include <cstddef>
#include <string>

namespace jex::detail {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to size bytes; 0 at the end of data or after an error.
  virtual int receive(char* buffer, int size) = 0;
  virtual bool hasError() const = 0;
};

// A byte source over a buffer in memory.
class MemorySource : public ByteSource {
 public:
  MemorySource(const char* data, std::size_t size) : fData(data), fSize(size) {}
  int receive(char* buffer, int size) override;
  bool hasError() const override { return false; }

 private:
  const char* fData;
  std::size_t fSize;
  std::size_t fPos = 0;
};

// Reads a whole reply and returns its body bytes (each piece up to its first
// NUL byte).
std::string readReplyBody(ByteSource& source);

}  // namespace jex::detail

#endif
