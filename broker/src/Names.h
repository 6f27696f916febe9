// Rules for identifying names and size limits of texts.
//
// User, service, provider and profile names are compared byte for byte. The
// client sends some of them converted to its local code page and others as
// held, so a non-ASCII name could arrive in two forms; names are therefore
// restricted to printable ASCII, 1 to 255 bytes, without a leading or trailing
// blank and without "\" (the separator of compound names).
#pragma once

#include <cstddef>
#include <string_view>

namespace jexbroker {

enum class NameCheck { Ok, Bad, Compound };

// Ok for a valid name; Compound when it holds a "\" (and is otherwise
// readable as a name); Bad for every other violation.
NameCheck checkName(std::string_view name);

// Size limits, in bytes.
constexpr std::size_t kMaxShortName = 255;        // machine and application names
constexpr std::size_t kMaxJobName = 4096;         // decoded job names
constexpr std::size_t kMaxMessageBody = 1 << 20;  // decoded message bodies
constexpr std::size_t kMaxText = 65536;           // every other text

inline bool fitsText(std::string_view s) { return s.size() <= kMaxText; }
inline bool fitsShort(std::string_view s) { return s.size() <= kMaxShortName; }

}  // namespace jexbroker
