// Internal: reading reply bytes into a message.
#ifndef JEX_SOAP_INTERNAL_REPLY_H
#define JEX_SOAP_INTERNAL_REPLY_H

#include <cstddef>
#include <stdexcept>
#include <string>

#include "jex/soap/SOAP_Message.h"

namespace jex::detail {

// Does what message.genericDecode(DOMString::fromUTF8(bytes, n)) does; when
// the bytes are well-formed UTF-8 (they then parse to the same document) it
// parses them as they are, without the two conversions of the whole text.
void decodeReplyBytes(SOAP_Message& message, const char* bytes, std::size_t n);
// The same for reply bytes the message's document takes over (parsed in
// place, without a copy).
void decodeReplyBytes(SOAP_Message& message, std::string&& bytes);
// A reply that is well-formed XML but not in the broker's dialect; what()
// names what was found.
struct ReplyRefused : std::runtime_error {
  explicit ReplyRefused(const std::string& what) : std::runtime_error(what) {}
};

// The namespace of the broker's envelope, body and fault elements.
constexpr const char* kEnvelopeNamespace = "urn:schemas-xmlsoap-org:soap.v1";

// Raises ReplyRefused when the document element of the message's reply is an
// envelope of another namespace than the broker's (a SOAP 1.2 envelope, for
// one), whatever its prefix.
void checkEnvelopeNamespace(const SOAP_Message& message);

// What GetJexResult answers; when that is errUnknown for want of a result
// (a missing or unresolved result, an unknown result text), *why (when
// given) gets one readable line saying so.
const JexResult& readJexResult(SOAP_Message& message, std::string* why);

}  // namespace jex::detail

#endif
