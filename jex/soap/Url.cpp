/*
 * Splits a URL into scheme, user information, host, port, path, query and fragment, and throws
 * MalformedURLException at the first part that does not fit. parseUrl works from left to right,
 * with each delimiter found fixing where the next part starts. The helpers above it check
 * characters and IPv6 literals. Percent escapes are checked for their form but stay undecoded in
 * the result.
 */
#include "jex/soap/internal/Url.h"

#include <cctype>

#include "jex/soap/MalformedURLException.h"

namespace jex::detail {
namespace {

[[noreturn]] void refuse(MalformedURLException::Code code, const std::string& why) {
  throw MalformedURLException(code, why);
}

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelimiter(char c) {
  switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
      return true;
    default:
      return false;
  }
}

// Checks that every character of part is allowed there (extra: characters
// allowed beyond unreserved, sub-delimiters and escapes).
bool onlyAllowed(const std::string& part, const char* extra) {
  for (std::size_t i = 0; i < part.size(); ++i) {
    const char c = part[i];
    if (isUnreserved(c) || isSubDelimiter(c)) continue;
    if (c == '%') {
      // An escape needs two hex digits after the percent sign: "%2F" passes and is skipped whole,
      // while "%4" at the end of the part is refused.
      if (i + 2 >= part.size() || !isHex(part[i + 1]) || !isHex(part[i + 2])) return false;
      i += 2;
      continue;
    }
    bool ok = false;
    for (const char* e = extra; *e != '\0'; ++e) ok = ok || c == *e;
    if (!ok) return false;
  }
  return true;
}

// An IPv6 address: up to eight groups of one to four hex digits separated
// by ":", one "::" at most standing for missing groups, and optionally an
// IPv4 address as the last 32 bits.
bool isIpv6(const std::string& a) {
  if (a.empty()) return false;
  int groups = 0;
  bool elided = false;
  std::size_t i = 0;
  if (a.compare(0, 2, "::") == 0) {
    elided = true;
    i = 2;
    // "::" alone is a complete address, with all its groups left out.
    if (i == a.size()) return true;
  } else if (a[0] == ':') {
    return false;
  }
  while (i < a.size()) {
    std::size_t j = i;
    while (j < a.size() && isHex(a[j])) ++j;
    if (j < a.size() && a[j] == '.') {  // an IPv4 tail
      int parts = 0;
      std::size_t k = i;
      while (true) {
        std::size_t start = k;
        int value = 0;
        while (k < a.size() && isDigit(a[k]) && k - start < 3) value = value * 10 + (a[k++] - '0');
        // At most three digits are taken for a part, so in "1234" the 4 is left over and refused
        // below as not being a dot.
        if (k == start || value > 255) return false;
        ++parts;
        if (k == a.size()) break;
        if (a[k] != '.' || parts == 4) return false;
        ++k;
      }
      if (parts != 4) return false;
      // The IPv4 tail fills 32 bits, the room of two groups. It can only come last, since the loop
      // above ends well only at the end of the text.
      groups += 2;
      i = a.size();
      break;
    }
    if (j == i || j - i > 4) return false;
    ++groups;
    i = j;
    if (i == a.size()) break;
    if (a[i] != ':') return false;
    ++i;
    if (i < a.size() && a[i] == ':') {
      if (elided) return false;
      elided = true;
      ++i;
      if (i == a.size()) break;
    } else if (i == a.size()) {
      return false;  // a trailing single ":"
    }
  }
  // "::" has to stand for at least one group, so at most seven may be written out: "2001:db8::1"
  // has three. Without it all eight are needed.
  return elided ? groups <= 7 : groups == 8;
}

}  // namespace

ParsedUrl parseUrl(const std::string& text) {
  ParsedUrl url;
  // Scheme.
  std::size_t i = 0;
  if (text.empty() || !isAlpha(text[0])) refuse(MalformedURLException::MALFORMED_URL, "URL has no scheme");
  while (i < text.size() &&
         (isAlpha(text[i]) || isDigit(text[i]) || text[i] == '+' || text[i] == '-' || text[i] == '.'))
    ++i;
  if (text.compare(i, 3, "://") != 0) refuse(MalformedURLException::MALFORMED_URL, "URL has no \"scheme://\" prefix");
  for (std::size_t k = 0; k < i; ++k)
    url.scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(text[k])));
  i += 3;

  // Authority: up to the path, query or fragment.
  std::size_t end = text.find_first_of("/?#", i);
  if (end == std::string::npos) end = text.size();
  std::string authority = text.substr(i, end - i);
  // The last "@" ends the user information. An earlier one, as in "a@b@host", falls into userInfo
  // and is refused there.
  const std::size_t at = authority.rfind('@');
  if (at != std::string::npos) {
    url.userInfo = authority.substr(0, at);
    if (!onlyAllowed(url.userInfo, ":"))
      refuse(MalformedURLException::MALFORMED_URL, "URL user information is not well formed");
    authority.erase(0, at + 1);
  }
  std::string portText;
  bool hasPort = false;
  // Literals are handled apart because their own colons would be taken for the port separator.
  // "[::1]:8080" gives the host "::1", without brackets, and the port text "8080".
  if (!authority.empty() && authority[0] == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string::npos) refuse(MalformedURLException::BAD_HOST, "URL address literal has no closing \"]\"");
    url.host = authority.substr(1, close - 1);
    url.ipv6Literal = true;
    if (!isIpv6(url.host)) refuse(MalformedURLException::BAD_HOST, "URL address literal is not an IPv6 address");
    const std::string rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != ':') refuse(MalformedURLException::BAD_HOST, "URL has text after its address literal");
      hasPort = true;
      portText = rest.substr(1);
    }
  } else {
    // The host ends at the first colon; any later colon lands in portText and is refused as a
    // non-digit.
    const std::size_t colon = authority.find(':');
    url.host = authority.substr(0, colon);
    if (colon != std::string::npos) {
      hasPort = true;
      portText = authority.substr(colon + 1);
    }
    if (url.host.empty()) refuse(MalformedURLException::EMPTY_HOST, "URL has an empty host");
    if (!onlyAllowed(url.host, "")) refuse(MalformedURLException::BAD_HOST, "URL host is not well formed");
  }
  if (hasPort) {
    // Five digits at most keep the sum below within an int: 99999 still fits and is then refused
    // by the range check. A colon with no digits after it is refused too.
    if (portText.empty() || portText.size() > 5)
      refuse(MalformedURLException::BAD_PORT, "URL port is not a number from 0 to 65535");
    int port = 0;
    for (char c : portText) {
      if (!isDigit(c)) refuse(MalformedURLException::BAD_PORT, "URL port is not a number from 0 to 65535");
      port = port * 10 + (c - '0');
    }
    if (port > 65535) refuse(MalformedURLException::BAD_PORT, "URL port is not a number from 0 to 65535");
    url.port = port;
  }

  // Path, query, fragment.
  std::size_t q = text.find_first_of("?#", end);
  if (q == std::string::npos) q = text.size();
  url.path = text.substr(end, q - end);
  if (!onlyAllowed(url.path, ":@/")) refuse(MalformedURLException::MALFORMED_URL, "URL path is not well formed");
  if (url.path.empty()) url.path = "/";
  // A "?" after the "#" belongs to the fragment: q then stands on the "#" and this branch is
  // skipped.
  if (q < text.size() && text[q] == '?') {
    std::size_t f = text.find('#', q);
    if (f == std::string::npos) f = text.size();
    url.query = text.substr(q + 1, f - q - 1);
    q = f;
  }
  if (q < text.size() && text[q] == '#') url.fragment = text.substr(q + 1);
  if (!onlyAllowed(url.query, ":@/?") || !onlyAllowed(url.fragment, ":@/?"))
    refuse(MalformedURLException::MALFORMED_URL, "URL query or fragment is not well formed");
  return url;
}

}  // namespace jex::detail
