// The library's transport and parsing exceptions, copyable values thrown by
// value. HTTP_SOAPServerErrorException carries 599 for a failure found on
// the library's side (connect, send, read, XML platform start-up or
// shut-down) and otherwise the HTTP status of the reply. The operations of
// BrokerProxy turn all of them into JexResult::errUnknown; only the
// BrokerProxy constructors and destructor let a 599 reach the caller, which
// is why the classes are exported.
#ifndef JEX_SOAP_SOAPEXCEPTIONS_H
#define JEX_SOAP_SOAPEXCEPTIONS_H

#include "jex/JexExport.h"
#include "jex/dom/DOMString.h"

// The root of the transport and parsing exceptions, with a message.
class JEX_API SOAP_Exception {
 public:
  // An exception with its message.
  //@{
  explicit SOAP_Exception(const DOMString& message = DOMString()) : fMessage(message) {}
  virtual ~SOAP_Exception() = default;
  const DOMString& getMessage() const { return fMessage; }
  //@}

 private:
  DOMString fMessage;
};

// A failure of the transport or of the XML platform layer, with its code
// (see above).
class JEX_API HTTP_SOAPServerErrorException : public SOAP_Exception {
 public:
  // An exception with its code and message.
  //@{
  HTTP_SOAPServerErrorException(int code, const DOMString& message = DOMString())
      : SOAP_Exception(message), fCode(code) {}
  int getCode() const { return fCode; }
  //@}

 private:
  int fCode;
};

// A reply that could not be read as HTTP.
class JEX_API HTTP_ParsingException : public SOAP_Exception {
 public:
  // An exception with its message.
  explicit HTTP_ParsingException(const DOMString& message) : SOAP_Exception(message) {}
};

#endif
