// The time limits and framing bounds of the HTTP exchange, in one place.
#ifndef JEX_SOAP_HTTPLIMITS_H
#define JEX_SOAP_HTTPLIMITS_H

#include <cstddef>

namespace jex::detail {

// Connecting to the broker gives up after this many seconds.
constexpr int kConnectTimeoutSeconds = 30;
// Each wait for reply data gives up after this many seconds without a byte.
constexpr int kReadTimeoutSeconds = 300;
// A status, header, chunk-size or trailer line longer than this is malformed.
constexpr std::size_t kMaxLineBytes = 64 * 1024;
// More header lines than this (over all interim responses) are malformed.
constexpr int kMaxHeaderLines = 256;

}  // namespace jex::detail

#endif
