// The framing bounds of the HTTP exchange, in one place (its time and size
// limits are JexCallLimits, JexCallTypes.h).
#ifndef JEX_SOAP_INTERNAL_HTTPLIMITS_H
#define JEX_SOAP_INTERNAL_HTTPLIMITS_H

#include <cstddef>

namespace jex::detail {

// A status, header, chunk-size or trailer line longer than this is malformed.
constexpr std::size_t kMaxLineBytes = 64 * 1024;
// More header lines than this (over all interim responses) are malformed.
constexpr int kMaxHeaderLines = 256;

}  // namespace jex::detail

#endif
