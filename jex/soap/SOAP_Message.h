// SOAP_Message: the envelope of one broker call.
//
// Calling order within one call: Encode (builds the request document and
// returns its text); the text is posted; genericDecode with the reply text
// (the parsed reply replaces the document); bCheckFault; only when it
// returns false, decode once per out-value, then GetJexResult.
//
// Members are found only as direct children of the response element
// "ns2:{Method}Response"; a member missing from the reply is handed to the
// receiver as a null element. The result is read through the first
// "jexresult" and the first "ns2:JexResult" elements and is always one of
// the constants of JexResult. genericDecode also serves as a plain
// text-to-document parser (then GetDOM_Document).
//
// The reference counter (one per thread) is reset after every Encode, also
// when it fails, so every request numbers its multi-reference ids from
// "sid1". Messages on different threads share nothing; one message is used
// by one thread at a time.
#ifndef JEX_SOAP_SOAP_MESSAGE_H
#define JEX_SOAP_SOAP_MESSAGE_H

#include <string>
#include <vector>

#include "jex/soap/Fault.h"
#include "jex/value/JexResult.h"

// The envelope of one broker call (see above).
class JEX_API SOAP_Message {
 public:
  SOAP_Message();
  // Copies share the other's document (handles on it) and take its texts.
  //@{
  SOAP_Message(const SOAP_Message& other);
  SOAP_Message& operator=(const SOAP_Message& other);
  ~SOAP_Message();
  //@}

  // Builds the request for method (at most 87 characters) from count
  // arguments, each a BaseConstruct* already given its element name.
  DOMString Encode(const char* methodName, int count, ...);
  // The same for any number of arguments, in the vector's order.
  DOMString Encode(const char* methodName, const std::vector<BaseConstruct*>& arguments);
  // The request element and the message's document.
  //@{
  DOM_Element& GetRequestElement() { return fRequestElement; }
  DOM_Document& GetDOM_Document() { return fDocument; }
  //@}

  //@{
  // Parses the text (encoded as UTF-8) into the message's document.
  void genericDecode(DOMString text);
  //@}
  // Whether the reply is a SOAP fault (its texts then in GetFault()).
  bool bCheckFault();
  // The texts of the fault found by bCheckFault().
  Fault GetFault() const { return fFault; }
  // Decodes the member element name of the response into the receiver (a
  // missing member as a null element; a null receiver reads nothing).
  void decode(const char* name, BaseConstruct* receiver);
  // The result of the reply: one of the JexResult constants.
  const JexResult& GetJexResult();

 private:
  DOM_Element GetElement(const char* name);

  DOM_Element fRequestElement;
  Fault fFault;
  DOMString fRequestName;
  DOMString fResponseName;
  DOM_Document fDocument;
};

#endif
