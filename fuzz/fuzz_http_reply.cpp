// Fuzz target: the HTTP reply reader (status line, headers, interim 100
// responses, chunked, length-framed and close-delimited bodies).
//
// The input is the reply's bytes; a read also says whether the connection
// may be kept and for how long. It is read twice: from one memory source
// that hands out as much as is asked, and from one that hands out a few
// bytes per call as a socket may. Framing must not depend on how the bytes
// arrive, so both reads give the same body or fail the same way (inputs
// holding a NUL byte are exempt: a body piece is kept only up to its first
// NUL, so there the pieces' borders show by design).
#include <cstring>
#include <string>

#include "FuzzTarget.h"
#include "jex/soap/internal/HttpReply.h"

namespace {

using jex::detail::ByteSource;
using jex::detail::MemorySource;

// Hands out at most a fixed number of bytes per call.
class TrickleSource : public ByteSource {
 public:
  TrickleSource(const char* data, std::size_t size, int piece) : fInner(data, size), fPiece(piece) {}
  int receive(char* buffer, int size) override { return fInner.receive(buffer, size < fPiece ? size : fPiece); }
  bool hasError() const override { return false; }

 private:
  MemorySource fInner;
  int fPiece;
};

// What one read gave: the body with what it says of its connection, or the
// failure's kind and text or code.
std::string outcome(ByteSource& source, std::size_t* bodyBytes = nullptr) {
  try {
    jex::detail::ReplyEnd end;
    std::string body = jex::detail::readReplyBody(source, jex::detail::ReplyLimits(), &end);
    if (bodyBytes) *bodyBytes = body.size();
    return "body:" + std::string(end.keepAlive ? "keep:" : "close:") + std::to_string(end.keepAliveSeconds) + ":" +
           body;
  } catch (const HTTP_ParsingException& e) {
    return "parsing:" + e.getMessage().transcode();
  } catch (const HTTP_SOAPServerErrorException& e) {
    return "status:" + std::to_string(e.getCode()) + ":" + e.getMessage().transcode();
  }
}

}  // namespace

int fuzzOne(const std::uint8_t* data, std::size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  MemorySource whole(bytes, size);
  std::size_t bodyBytes = 0;
  const std::string first = outcome(whole, &bodyBytes);
  if (bodyBytes > size) jexfuzz::fail("body longer than the reply");

  TrickleSource trickle(bytes, size, 1 + static_cast<int>(size % 7));
  const std::string second = outcome(trickle);
  if (std::memchr(bytes, '\0', size) == nullptr && first != second)
    jexfuzz::fail("the result depends on how the bytes arrive", first.substr(0, 80) + " / " + second.substr(0, 80));
  return 0;
}
