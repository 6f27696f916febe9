// The HTTP exchange: the request bytes, the port scan, reply framing and
// the failures of reading a reply.
#include <gtest/gtest.h>

#include <string>

#include "jex/soap/MalformedURLException.h"
#include "jex/soap/SoapExceptions.h"
#include "jex/soap/internal/HttpClient.h"
#include "jex/soap/internal/HttpLimits.h"
#include "jex/soap/internal/HttpReply.h"
#include "jex/soap/internal/Transport.h"
#include "support/ScriptedServer.h"
#include "support/XmlFixture.h"

using namespace jextest;
using jex::detail::MemorySource;
using jex::detail::readReplyBody;

class Http : public XmlTest {};

namespace {

std::string bodyOf(const std::string& reply) {
  MemorySource source(reply.data(), reply.size());
  return readReplyBody(source);
}

std::string parsingError(const std::string& reply) {
  try {
    bodyOf(reply);
  } catch (const HTTP_ParsingException& e) {
    return e.getMessage().transcode();
  }
  return "no exception";
}

int statusError(const std::string& reply) {
  try {
    bodyOf(reply);
  } catch (const HTTP_SOAPServerErrorException& e) {
    return e.getCode();
  }
  return 0;
}

}  // namespace

TEST_F(Http, RequestBytes) {
  ScriptedServer server;
  server.replyBody("ok");
  HttpClient client(DOMString(server.url("/servlet/x?query=1#frag").c_str()));
  DOMString body = DOMString("caf\x8E");  // "café" in local text: five bytes of UTF-8
  EXPECT_EQ(client.post(body, DOMString("urn:m#OpRequest")).transcode(), "ok");
  EXPECT_EQ(server.lastRequest(), "POST /servlet/x HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                                      "\r\nContent-type: text/xml; charset=UTF-8\r\nContent-length: 5\r\n"
                                      "SOAPMethodName:urn:m#OpRequest\r\n\r\ncaf\xC3\xA9");

  // The URL class gives a URL without a path the path "/".
  server.replyBody("");
  HttpClient noPath(DOMString(("http://127.0.0.1:" + std::to_string(server.port())).c_str()));
  noPath.post(DOMString(""), DOMString("m"));
  EXPECT_EQ(server.lastRequest().substr(0, 17), "POST / HTTP/1.1\r\n");
}

// The URL forms: the port, the request line's path and the Host header of
// each accepted URL, and the code of each refused one. A port beyond 65535
// is refused (it used to be cut to 16 bits and reach another port).
TEST_F(Http, UrlForms) {
  struct Accepted {
    const char* url;
    int port;
    const char* head;  // the request line and the Host header
  };
  const Accepted accepted[] = {
      {"http://host:8080/servlet/x", 8080, "POST /servlet/x HTTP/1.1\r\nHost: host:8080\r\n"},
      {"http://host/servlet/x", 80, "POST /servlet/x HTTP/1.1\r\nHost: host\r\n"},
      {"http://host/x:99", 80, "POST /x:99 HTTP/1.1\r\nHost: host\r\n"},
      {"http://host", 80, "POST / HTTP/1.1\r\nHost: host\r\n"},
      {"http://u:p@host/x", 80, "POST /x HTTP/1.1\r\nHost: host\r\n"},
      {"http://user@host:81/x?q=1#f", 81, "POST /x HTTP/1.1\r\nHost: host:81\r\n"},
      {"http://[::1]:8080/x", 8080, "POST /x HTTP/1.1\r\nHost: [::1]:8080\r\n"},
      {"http://[2001:db8::7]/x", 80, "POST /x HTTP/1.1\r\nHost: [2001:db8::7]\r\n"},
      {"http://[::ffff:192.0.2.1]:1/", 1, "POST / HTTP/1.1\r\nHost: [::ffff:192.0.2.1]:1\r\n"},
      {"HTTP://Host:0/x", 0, "POST /x HTTP/1.1\r\nHost: Host:0\r\n"},
      {"http://host:65535/x", 65535, "POST /x HTTP/1.1\r\nHost: host:65535\r\n"},
      {"https://host/x", 443, "POST /x HTTP/1.1\r\nHost: host\r\n"},
      {"https://host:8443/x", 8443, "POST /x HTTP/1.1\r\nHost: host:8443\r\n"},
      {"https://host:80/x", 80, "POST /x HTTP/1.1\r\nHost: host:80\r\n"},
  };
  for (const Accepted& c : accepted) {
    HttpClient client{DOMString(c.url)};
    EXPECT_EQ(client.port(), c.port) << c.url;
    const std::string head = client.requestText("", DOMString("m"));
    EXPECT_EQ(head.substr(0, std::string(c.head).size()), c.head) << c.url;
  }

  struct Refused {
    const char* url;
    int code;
  };
  const Refused refused[] = {
      {"ftp://host/x", MalformedURLException::UNSUPPORTED_PROTOCOL},
      {"httpx://host/x", MalformedURLException::UNSUPPORTED_PROTOCOL},
      {"not a url at all", MalformedURLException::MALFORMED_URL},
      {"http:host/x", MalformedURLException::MALFORMED_URL},
      {"http:///x", MalformedURLException::EMPTY_HOST},
      {"http://:8080/x", MalformedURLException::EMPTY_HOST},
      {"http://u:p@/x", MalformedURLException::EMPTY_HOST},
      {"http://ho st/x", MalformedURLException::BAD_HOST},
      {"http://[::1/x", MalformedURLException::BAD_HOST},
      {"http://[1:2:3]/x", MalformedURLException::BAD_HOST},
      {"http://[::1]x/", MalformedURLException::BAD_HOST},
      {"http://host:65536/x", MalformedURLException::BAD_PORT},
      {"http://host:99999/x", MalformedURLException::BAD_PORT},
      {"http://host:/x", MalformedURLException::BAD_PORT},
      {"http://host:8o/x", MalformedURLException::BAD_PORT},
      {"http://host/a b", MalformedURLException::MALFORMED_URL},
  };
  for (const Refused& c : refused) {
    try {
      HttpClient client{DOMString(c.url)};
      ADD_FAILURE() << c.url << " was accepted";
    } catch (const MalformedURLException& e) {
      EXPECT_EQ(e.getCode(), c.code) << c.url << ": " << e.what();
      EXPECT_STREQ(e.getMessage(), e.what());
    }
  }
}

TEST_F(Http, HostHeaderCarriesThePortUnlessItIs80) {
  HttpClient plain(DOMString("http://broker.example/servlet/x"));
  EXPECT_EQ(plain.requestText("", DOMString("m")).substr(0, 48),
            "POST /servlet/x HTTP/1.1\r\nHost: broker.example\r\n");
  HttpClient explicit80(DOMString("http://broker.example:80/x"));
  EXPECT_NE(explicit80.requestText("", DOMString("m")).find("Host: broker.example\r\n"), std::string::npos);
  HttpClient other(DOMString("http://broker.example:8080/x"));
  EXPECT_NE(other.requestText("", DOMString("m")).find("Host: broker.example:8080\r\n"), std::string::npos);
}

TEST_F(Http, NonHttpSchemesAreRefused) {
  EXPECT_THROW(HttpClient(DOMString("ftp://host/x")), MalformedURLException);
  EXPECT_THROW(HttpClient(DOMString("not a url at all")), MalformedURLException);
  try {
    HttpClient client(DOMString("ftp://host/x"));
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "not an http resource");
  }
}

TEST_F(Http, Framing) {
  struct Case {
    const char* what;
    std::string reply;
    std::string body;
  };
  const Case cases[] = {
      {"content length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA", "hello"},
      {"lower case, no space", "HTTP/1.1 200 OK\r\ncontent-length:5\r\n\r\nhello", "hello"},
      {"HTTP/1.0", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nhi", "hi"},
      {"zero length", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\nignored", ""},
      {"length with junk", "HTTP/1.1 200 OK\r\nContent-Length: 1x2\r\n\r\n123456789012345", "123456789012"},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", "hello"},
      {"chunk sizes in hex",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nA\r\n0123456789\r\na\r\nabcdefghij\r\n0\r\n\r\n",
       "0123456789abcdefghij"},
      {"chunked wins over length",
       "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\nX-T: 1\r\n\r\n",
       "abc"},
      {"Chunked is not chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
       "5\nhello\n0\n\n"},
      {"close delimited", "HTTP/1.1 200 OK\r\nServer: x\r\n\r\nuntil the end", "until the end"},
      {"100 continue", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc", "abc"},
      {"NUL cuts a piece", std::string("HTTP/1.1 200 OK\r\n\r\nab\0cd", 23), "ab"},
      {"CR dropped in lines", "HTTP/1.1 200 OK\r\r\nContent-Length: 1\r\n\r\nz", "z"},
  };
  for (const Case& c : cases) {
    std::string body;
    EXPECT_NO_THROW(body = bodyOf(c.reply)) << c.what;
    // Close-delimited bodies keep their CR characters.
    if (std::string(c.what) == "Chunked is not chunked")
      EXPECT_EQ(body, "5\r\nhello\r\n0\r\n\r\n") << c.what;
    else
      EXPECT_EQ(body, c.body) << c.what;
  }
}

namespace {

// A source that holds at most `window` bytes ahead at a time (0: none, so
// every byte comes by receive), as a socket's read-ahead buffer does.
class WindowSource : public jex::detail::ByteSource {
 public:
  WindowSource(const std::string& data, int window) : fData(data), fWindow(window) {}
  int receive(char* buffer, int size) override {
    int n = static_cast<int>(fData.size() - fPos);
    if (n > size) n = size;
    if (fWindow > 0 && n > fWindow) n = fWindow;
    fData.copy(buffer, static_cast<std::size_t>(n), fPos);
    fPos += static_cast<std::size_t>(n);
    return n;
  }
  bool hasError() const override { return false; }
  int buffered(const char** data) override {
    *data = fData.data() + fPos;
    const int n = static_cast<int>(fData.size() - fPos);
    return n < fWindow ? n : fWindow;
  }
  void consume(int n) override { fPos += static_cast<std::size_t>(n); }

 private:
  std::string fData;
  int fWindow;
  std::size_t fPos = 0;
};

// The body, or the message of the exception the reply raises.
std::string outcome(jex::detail::ByteSource& source) {
  try {
    return "body " + readReplyBody(source);
  } catch (const SOAP_Exception& e) {
    return "failure " + e.getMessage().transcode();
  }
}

}  // namespace

// Lines and bodies read the same however the bytes are held: a CR or a
// line feed at the edge of what is held, a line that reaches the length
// limit across several reads.
TEST_F(Http, HowTheBytesAreHeldMakesNoDifference) {
  const std::string atLimit(jex::detail::kMaxLineBytes - 3, 'x');
  const std::string replies[] = {
      "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA",
      "HTTP/1.1 200 OK\r\r\nX: a\rb\r\nContent-Length: 1\r\n\r\nz",
      "HTTP/1.1 200 OK\nContent-Length: 3\n\nabc",
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nA\r\n0123456789\r\n3\r\nabc\r\n0\r\nT: 1\r\n\r\n",
      "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc",
      "HTTP/1.1 200 OK\r\nServer: x\r\n\r\nuntil the end\r\n",
      "HTTP/1.1 200 OK\r\nX: " + atLimit + "\r\r\n\r\nclose delimited",
      "HTTP/1.1 200 OK\r\nX: " + atLimit + "y\r\n\r\n",
      "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\ncut",
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab",
      "HTTP/1.1 200 OK\r\nBad header\r\n\r\n",
      "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone",
      "HTTP/1.1 200 OK",
  };
  for (const std::string& reply : replies) {
    MemorySource whole(reply.data(), reply.size());
    const std::string expected = outcome(whole);
    for (int window : {0, 1, 2, 3, 7, 1024}) {
      WindowSource source(reply, window);
      EXPECT_EQ(outcome(source), expected) << "window " << window << ": " << reply.substr(0, 60);
    }
  }
  // The limit holds on the in-place path: a line of exactly the limit is
  // read, one byte more is refused.
  MemorySource fits(replies[6].data(), replies[6].size());
  EXPECT_EQ(outcome(fits), "body close delimited");
  MemorySource beyond(replies[7].data(), replies[7].size());
  EXPECT_EQ(outcome(beyond), "failure Malformed header line");
}

TEST_F(Http, Failures) {
  EXPECT_EQ(statusError("HTTP/1.1 500 Internal Server Error\r\n\r\n"), 500);
  EXPECT_EQ(statusError("HTTP/1.1 302 Found\r\n\r\n"), 302);
  EXPECT_EQ(statusError("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"), 404);
  EXPECT_EQ(parsingError("HTTP/2 200\r\n\r\n"), "Malformed http/1.1 reply line");
  EXPECT_EQ(parsingError(""), "Malformed http/1.1 reply line");
  EXPECT_EQ(parsingError("http/1.1 200 OK\r\n\r\n"), "Malformed http/1.1 reply line");
  EXPECT_EQ(parsingError("HTTP/1.1 200 OK\r\nBad header\r\n\r\n"), "Malformed header line");

  // Bounded framing: overlong lines, too many headers, counts beyond 64 bits.
  const std::string longLine(jex::detail::kMaxLineBytes + 1, 'x');
  EXPECT_EQ(parsingError("HTTP/1.1 200 " + longLine + "\r\n\r\n"), "Malformed http/1.1 reply line");
  EXPECT_EQ(parsingError("HTTP/1.1 200 OK\r\nX: " + longLine + "\r\n\r\n"), "Malformed header line");
  std::string many = "HTTP/1.1 200 OK\r\n";
  for (int i = 0; i <= jex::detail::kMaxHeaderLines; ++i) many += "X: y\r\n";
  EXPECT_EQ(parsingError(many + "\r\n"), "Malformed header line");
  EXPECT_EQ(parsingError("HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n"),
            "Malformed header line");
  EXPECT_EQ(parsingError("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFF\r\n"),
            "Malformed header line");
  // A status text that is all garbage neither overflows nor succeeds.
  EXPECT_GT(statusError("HTTP/1.1 " + std::string(1000, '9') + "\r\n\r\n"), 299);
}

namespace {

// The note of the failure that reading reply gives (phase None when it
// reads without one).
jex::detail::FailureNote noteOf(const std::string& reply, jex::detail::ReplyLimits limits = {}) {
  MemorySource source(reply.data(), reply.size());
  try {
    readReplyBody(source, limits);
  } catch (const jex::detail::NotedFailure& e) {
    return e.note();
  }
  return {};
}

}  // namespace

// A reply that ends before its length or its last chunk is a failure, never
// a shorter body; so is a body beyond the size limit, which fails as soon as
// a length announces it. Error replies keep their body for the note.
TEST_F(Http, FramingFailuresAreNamed) {
  using P = JexCallFailure;
  struct Case {
    const char* what;
    std::string reply;
    std::uint64_t maxBytes;
    JexCallFailure::Phase phase;
    const char* detail;  // a part of the detail
  };
  const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  const Case cases[] = {
      {"cut Content-Length", "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nabc", 0, P::Framing,
       "3 of 50 bytes (Content-Length)"},
      {"cut chunk", chunked + "A\r\nabc", 0, P::Framing, "a chunk of 10 bytes ended after 3"},
      {"no last chunk", chunked + "3\r\nabc\r\n", 0, P::Framing, "without its last chunk"},
      {"no last chunk, no CR LF", chunked + "3\r\nabc", 0, P::Framing, "without its last chunk"},
      {"length past the limit", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n", 999, P::Limit,
       "of 1000 bytes (Content-Length) exceeds maxReplyBytes 999"},
      {"huge chunk", chunked + "7FFFFFFFFFFFFFFF\r\nabc", 0, P::Limit, "exceeds maxReplyBytes 1073741824"},
      {"chunks past the limit", chunked + "4\r\nabcd\r\n4\r\nefgh\r\n0\r\n\r\n", 6, P::Limit,
       "chunk of 4 bytes after 4"},
      {"close-delimited past the limit", "HTTP/1.1 200 OK\r\n\r\n" + std::string(3000, 'x'), 2500, P::Limit,
       "beyond maxReplyBytes 2500"},
      {"empty reply", "", 0, P::Receive, "closed before the reply's status line"},
      {"status line", "HTTP/2 200\r\n\r\n", 0, P::Framing, "malformed status line \"HTTP/2 200\""},
      {"header", "HTTP/1.1 200 OK\r\nBad header\r\n\r\n", 0, P::Framing, "malformed header line \"Bad header\""},
      {"404", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone", 0, P::HttpStatus, "HTTP status 404 Not Found"},
  };
  for (const Case& c : cases) {
    jex::detail::ReplyLimits limits;
    if (c.maxBytes > 0) limits.maxBodyBytes = c.maxBytes;
    const jex::detail::FailureNote note = noteOf(c.reply, limits);
    EXPECT_EQ(note.phase, c.phase) << c.what << ": " << note.detail;
    EXPECT_NE(note.detail.find(c.detail), std::string::npos) << c.what << ": " << note.detail;
  }
  // Close-delimited bodies end with the connection, as before.
  EXPECT_EQ(noteOf("HTTP/1.1 200 OK\r\n\r\nuntil the end").phase, P::None);

  // An error reply's body is kept (within its own bound) and its status read.
  const jex::detail::FailureNote error = noteOf(
      "HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/html\r\n"
      "Transfer-Encoding: chunked\r\n\r\n6\r\n<html>\r\n0\r\n\r\n");
  EXPECT_EQ(error.phase, P::HttpStatus);
  EXPECT_EQ(error.httpStatus, 500);
  EXPECT_EQ(error.body, "<html>");
  jex::detail::ReplyLimits small;
  small.errorBodyBytes = 10;
  EXPECT_EQ(noteOf("HTTP/1.1 500 Oops\r\n\r\n" + std::string(100, 'y'), small).body, std::string(10, 'y'));
  // Even an error reply whose headers are broken is named by its status.
  EXPECT_EQ(statusError("HTTP/1.1 503 Busy\r\nno colon\r\n\r\n"), 503);
}

TEST_F(Http, UnreachableBroker) {
  int port;
  {
    ScriptedServer server;
    port = server.port();
  }
  HttpClient client(DOMString(("http://127.0.0.1:" + std::to_string(port) + "/x").c_str()));
  try {
    client.post(DOMString("x"), DOMString("m"));
    FAIL() << "no exception";
  } catch (const HTTP_SOAPServerErrorException& e) {
    EXPECT_EQ(e.getCode(), 599);
    EXPECT_EQ(e.getMessage().transcode(), "communication (connect) error");
  }
  HttpClient unresolvable(DOMString("http://no-such-host.invalid/x"));
  EXPECT_THROW(unresolvable.post(DOMString("x"), DOMString("m")), HTTP_SOAPServerErrorException);
}
