// The texts a trace hook sees, with their secrets masked: the text of every
// "iPassword" element (the password text of a Password record, which
// Connect, ChangePassword, AddUser and SetUserInfo carry, as a member of
// ConnectionInfo or UserInfo or as an argument of its own), and the
// password entry of Kelo credentials, which travel Base64-encoded as a
// parameter value or a message body (or as escaped text).
#include <cstring>
#include <memory>
#include <string>

#include "jex/proxy/internal/Call.h"
#include "jex/value/internal/Base64.h"

namespace jex::detail {
namespace {

constexpr const char* kMask = "***";

bool isBase64Character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
}

// Replaces the text between each open and the next close (when it is not
// already the mask) by the mask; true when anything changed.
bool maskBetween(std::string& text, const char* open, const char* close) {
  bool changed = false;
  const std::size_t openLength = std::strlen(open);
  for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
    const std::size_t begin = at + openLength;
    const std::size_t end = text.find(close, begin);
    if (end == std::string::npos) break;
    if (end == begin || text.compare(begin, end - begin, kMask) == 0) continue;
    text.replace(begin, end - begin, kMask);
    changed = true;
  }
  return changed;
}

// The password elements of the documents: only a text directly inside
// "iPassword" is masked (an "iPassword" that holds the Password record's
// own elements is left to the inner one).
void maskPasswordElements(std::string& text) {
  const std::string open = "<iPassword>";
  for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
    const std::size_t begin = at + open.size();
    const std::size_t end = text.find('<', begin);
    if (end == std::string::npos) break;
    if (end == begin || text.compare(end, 12, "</iPassword>") != 0) continue;
    text.replace(begin, end - begin, kMask);
  }
}

// Kelo credentials in the clear: "<password>" entries, also written with
// escaped brackets inside another document.
void maskCredentialEntries(std::string& text) {
  maskBetween(text, "<password>", "</password>");
  maskBetween(text, "&lt;password&gt;", "&lt;/password&gt;");
}

// Base64 texts (a whole element text) that decode to Kelo credentials are
// replaced by the Base64 form of the credentials with the password masked.
void maskEncodedCredentials(std::string& text) {
  for (std::size_t i = text.find('>'); i != std::string::npos; i = text.find('>', i + 1)) {
    const std::size_t begin = i + 1;
    std::size_t end = begin;
    while (end < text.size() && isBase64Character(text[end])) ++end;
    const std::size_t length = end - begin;
    if (end >= text.size() || text[end] != '<' || length < 16 || length % 4 != 0) continue;
    int count = 0;
    std::unique_ptr<char[]> decoded(base64Decode(text.substr(begin, length).c_str(), &count));
    std::string plain(decoded.get(), count > 0 ? static_cast<std::size_t>(count) : 0);
    if (plain.find("<password>") == std::string::npos || !maskBetween(plain, "<password>", "</password>")) continue;
    std::unique_ptr<char[]> encoded(base64Encode(plain.data(), static_cast<unsigned>(plain.size())));
    text.replace(begin, length, encoded.get());
    i = begin;
  }
}

}  // namespace

std::string maskedTraceText(std::string text) {
  maskPasswordElements(text);
  maskCredentialEntries(text);
  maskEncodedCredentials(text);
  return text;
}

}  // namespace jex::detail
