// TcpClient: the socket connection under one HTTP exchange.
//
// The constructor resolves the host (IPv4) and creates the socket; connect
// connects, with a time limit in seconds (0: a plain blocking connect).
// receive waits for data for at most the given time (both 0: no limit) and
// reads ahead into the client's own buffer, so that reading a reply line
// byte by byte costs no system call per byte. An expired wait is recorded as
// an error, like a failed one. The first recorded error clears the ok flag
// for good; formatError keeps the text of the last error (with the system's
// text for the last error code, cut to 511 characters). The destructor
// closes the socket.
#ifndef JEX_SOAP_TCPCLIENT_H
#define JEX_SOAP_TCPCLIENT_H

#include <memory>
#include <string>

#include "jex/soap/HttpReply.h"

struct sockaddr_in;

class TcpClient : public jex::detail::ByteSource {
 public:
  TcpClient(const char* host, int port);
  ~TcpClient() override;
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  void connect(int timeoutSeconds);
  // Sends once; returns the socket call's result.
  long send(const char* data, long length);
  // Sends all bytes, continuing short sends; false on an error.
  bool sendAll(const char* data, std::size_t length);
  int receive(char* buffer, int size, int seconds, int microseconds);
  // Reads with the exchange's time limit for reply data.
  int receive(char* buffer, int size) override;
  bool hasError() const override { return fOk == 0; }
  const char* lastErrorText() const { return fLastError.c_str(); }

  virtual void formatError(const char* format, ...);

 private:
  int fSocket;
  std::unique_ptr<sockaddr_in> fAddress;
  int fOk = 1;
  std::string fLastError;
  char fBuffer[16384];
  int fBufferStart = 0;
  int fBufferEnd = 0;
};

#endif
