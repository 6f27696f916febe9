// Fault: the four texts of a SOAP fault (code, string, run code, detail),
// each at most 99 characters in a buffer of 100 bytes. Setters cut longer
// texts; getters copy into a caller's buffer of 100 bytes.
#ifndef JEX_SOAP_FAULT_H
#define JEX_SOAP_FAULT_H

#include "jex/JexExport.h"

// The four texts of a SOAP fault (see above).
class JEX_API Fault {
 public:
  Fault();
  // Copies take the four texts.
  //@{
  Fault(const Fault& other);
  Fault& operator=(const Fault& other);
  virtual ~Fault();
  //@}

  // The fault code, fault string, run code and detail: set (cut to 99
  // characters) and copied into a caller's buffer of 100 bytes.
  //@{
  void vSetFaultCode(const char* text);
  void vGetFaultCode(char* buffer) const;
  void vSetFaultString(const char* text);
  void vGetFaultString(char* buffer) const;
  void vSetFaultRunCode(const char* text);
  void vGetFaultRunCode(char* buffer) const;
  void vSetFaultDetail(const char* text);
  void vGetFaultDetail(char* buffer) const;
  //@}

 private:
  char fCode[100];
  char fString[100];
  char fRunCode[100];
  char fDetail[100];
};

#endif
