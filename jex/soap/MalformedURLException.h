// MalformedURLException: raised by every BrokerProxy operation whose broker
// URL cannot be parsed or names neither an http nor an https resource (nothing is sent
// then). getCode() tells which rule the URL broke; getMessage() and what()
// give the same text. A copyable value, independent of any proxy: it stays
// readable after every BrokerProxy is gone.
#ifndef JEX_SOAP_MALFORMEDURLEXCEPTION_H
#define JEX_SOAP_MALFORMEDURLEXCEPTION_H

#include <stdexcept>
#include <string>

#include "jex/JexExport.h"

// The exception of a broker URL that the library refuses (see above).
class JEX_API MalformedURLException : public std::runtime_error {
 public:
  // The rule the URL broke.
  enum Code {
    MALFORMED_URL = 1,     // not of the form scheme://host[:port][/path][?query][#fragment]
    UNSUPPORTED_PROTOCOL,  // a scheme other than http and https
    EMPTY_HOST,            // no host between "//" and the port or path
    BAD_HOST,              // a host name or address literal that is not well formed
    BAD_PORT               // a port that is not a number from 0 to 65535
  };

  // An exception for the rule broken, with a readable message.
  MalformedURLException(Code code, const std::string& message) : std::runtime_error(message), fCode(code) {}

  // The rule broken (a Code) and the message.
  //@{
  int getCode() const noexcept { return fCode; }
  const char* getMessage() const noexcept { return what(); }
  //@}

 private:
  int fCode;
};

#endif
