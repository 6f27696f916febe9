#include "Base64.h"

#include <sodium.h>

namespace jexbroker {

namespace {

void appendVariant(std::string& out, std::string_view bytes, int variant) {
  const std::size_t at = out.size();
  const std::size_t len = sodium_base64_encoded_len(bytes.size(), variant);
  out.resize(at + len);
  sodium_bin2base64(out.data() + at, len, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), variant);
  out.resize(at + len - 1);  // the terminating NUL
}

std::string encodeVariant(std::string_view bytes, int variant) {
  std::string out;
  appendVariant(out, bytes, variant);
  return out;
}

}  // namespace

std::string base64Encode(std::string_view bytes) { return encodeVariant(bytes, sodium_base64_VARIANT_ORIGINAL); }

void appendBase64(std::string& out, std::string_view bytes) {
  appendVariant(out, bytes, sodium_base64_VARIANT_ORIGINAL);
}

std::string base64UrlEncode(std::string_view bytes) {
  return encodeVariant(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

std::optional<std::string> base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out(text.size() / 4 * 3, '\0');
  std::size_t len = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  if (end != text.data() + text.size()) return std::nullopt;
  out.resize(len);
  return out;
}

}  // namespace jexbroker
