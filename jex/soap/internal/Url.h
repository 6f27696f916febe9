// Internal: the strict parser of broker URLs,
//
//   scheme "://" [user [":" password] "@"] host [":" port] [path] ["?" query] ["#" fragment]
//
// where host is a name (letters, digits, "-", ".", "_", "~", "%" escapes and
// the sub-delimiters) or an IPv6 literal in brackets. The scheme is compared
// without regard to case. A text that does not parse raises
// MalformedURLException; the caller checks the scheme.
#ifndef JEX_SOAP_INTERNAL_URL_H
#define JEX_SOAP_INTERNAL_URL_H

#include <string>

namespace jex::detail {

struct ParsedUrl {
  std::string scheme;    // lower case
  std::string userInfo;  // as written, without the "@"
  std::string host;      // the name or address, without brackets
  bool ipv6Literal = false;
  int port = -1;         // -1 when the URL names none
  std::string path;      // "/" when the URL has none
  std::string query;     // without the "?"
  std::string fragment;  // without the "#"

  // The host as the Host header names it (brackets kept for IPv6).
  std::string hostForHeader() const { return ipv6Literal ? "[" + host + "]" : host; }
  int portOr(int fallback) const { return port < 0 ? fallback : port; }
};

ParsedUrl parseUrl(const std::string& text);

}  // namespace jex::detail

#endif
