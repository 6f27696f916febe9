// MalformedURLException: raised by every BrokerProxy operation whose broker
// URL cannot be parsed or does not name an http resource (nothing is sent
// then). getCode() tells which rule the URL broke; getMessage() and what()
// give the same text. A copyable value, independent of any proxy: it stays
// readable after every BrokerProxy is gone.
#ifndef JEX_SOAP_MALFORMEDURLEXCEPTION_H
#define JEX_SOAP_MALFORMEDURLEXCEPTION_H

#include <stdexcept>
#include <string>

#include "jex/JexExport.h"

class JEX_API MalformedURLException : public std::runtime_error {
 public:
  enum Code {
    MALFORMED_URL = 1,     // not of the form scheme://host[:port][/path][?query][#fragment]
    UNSUPPORTED_PROTOCOL,  // a scheme other than http
    EMPTY_HOST,            // no host between "//" and the port or path
    BAD_HOST,              // a host name or address literal that is not well formed
    BAD_PORT               // a port that is not a number from 0 to 65535
  };

  MalformedURLException(Code code, const std::string& message) : std::runtime_error(message), fCode(code) {}

  int getCode() const noexcept { return fCode; }
  const char* getMessage() const noexcept { return what(); }

 private:
  int fCode;
};

#endif
