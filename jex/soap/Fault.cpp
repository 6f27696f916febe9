#include "jex/soap/Fault.h"

#include <cstring>

#include "jex/value/BaseConstruct.h"
#include "jex/value/internal/ValueSupport.h"

namespace {
void copyOut(char* buffer, const char* field) { std::memcpy(buffer, field, std::strlen(field) + 1); }
}  // namespace

namespace {
void copyIn(char* field, const char* text) { jex::detail::copyCut(field, 100, text); }
}  // namespace

Fault::Fault() { fCode[0] = fString[0] = fRunCode[0] = fDetail[0] = '\0'; }
Fault::Fault(const Fault& other) { *this = other; }
Fault::~Fault() = default;

Fault& Fault::operator=(const Fault& other) {
  std::memcpy(fCode, other.fCode, sizeof fCode);
  std::memcpy(fString, other.fString, sizeof fString);
  std::memcpy(fRunCode, other.fRunCode, sizeof fRunCode);
  std::memcpy(fDetail, other.fDetail, sizeof fDetail);
  return *this;
}

void Fault::vSetFaultCode(const char* text) { copyIn(fCode, text); }
void Fault::vGetFaultCode(char* buffer) const { copyOut(buffer, fCode); }
void Fault::vSetFaultString(const char* text) { copyIn(fString, text); }
void Fault::vGetFaultString(char* buffer) const { copyOut(buffer, fString); }
void Fault::vSetFaultRunCode(const char* text) { copyIn(fRunCode, text); }
void Fault::vGetFaultRunCode(char* buffer) const { copyOut(buffer, fRunCode); }
void Fault::vSetFaultDetail(const char* text) { copyIn(fDetail, text); }
void Fault::vGetFaultDetail(char* buffer) const { copyOut(buffer, fDetail); }
