// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks), through
// libsodium. Several texts travel Base64-encoded; the broker stores the
// decoded bytes and encodes them again when it sends them back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace jexbroker {

std::string base64Encode(std::string_view bytes);
// The same appended to out.
void appendBase64(std::string& out, std::string_view bytes);

// The decoded bytes, or nothing when the text is not well-formed Base64.
std::optional<std::string> base64Decode(std::string_view text);

// URL-safe Base64 without padding, for generated passwords.
std::string base64UrlEncode(std::string_view bytes);

}  // namespace jexbroker
