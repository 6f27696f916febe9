// Fuzz target: the reply parser against libxml2.
//
// Input: any bytes, read as an XML text. Both entry points of the parser
// (byte string and in place) must give the same verdict and tree, and that
// verdict and tree must be libxml2's, except where the parser departs on
// purpose:
//  - it refuses a document type declaration, too deep a nesting and an
//    encoding other than UTF-8 (libxml2 may accept them);
//  - it keeps raw C0 controls, U+FFFE and U+FFFF in text and values: a text
//    it accepts that libxml2 refuses must be accepted by libxml2, with the
//    same tree, once those characters are replaced by "~";
//  - it refuses NUL anywhere, which libxml2 lets pass after the document;
//  - it refuses a version number "1." without a digit, and a standalone
//    declaration without white space before it, which XML does too and
//    libxml2 accepts.
#include <string>

#include "FuzzTarget.h"
#include "support/XmlReference.h"

namespace {

using jextest::XmlReading;

// The text with the raw characters the parser tolerates replaced by "~",
// byte for byte (so the lengths in a tree stay right).
std::string withoutTolerated(const std::string& s) {
  std::string out = s;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(out[i]);
    if (c < 0x20 && c != 0x9 && c != 0xA && c != 0xD) {
      out[i] = '~';
    } else if (c == 0xEF && i + 2 < out.size() && static_cast<unsigned char>(out[i + 1]) == 0xBF &&
               (static_cast<unsigned char>(out[i + 2]) == 0xBE || static_cast<unsigned char>(out[i + 2]) == 0xBF)) {
      out.replace(i, 3, "~~~");
      i += 2;
    }
  }
  return out;
}

}  // namespace

int fuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const XmlReading bytes = jextest::readWithJex(text, false);
  const XmlReading inPlace = jextest::readWithJex(text, true);
  if (bytes.verdict != inPlace.verdict || bytes.tree != inPlace.tree)
    jexfuzz::fail("the two entry points disagree", bytes.error + " / " + inPlace.error);
  if (text.find('\0') != std::string::npos) {
    if (bytes.verdict == XmlReading::kAccepted) jexfuzz::fail("a text with NUL accepted");
    return 0;
  }
  if (bytes.verdict == XmlReading::kRefusedOnPurpose) return 0;
  const XmlReading ref = jextest::readWithLibxml2(text);
  if (bytes.verdict == XmlReading::kAccepted) {
    if (ref.verdict == XmlReading::kAccepted) {
      if (bytes.tree != ref.tree) jexfuzz::fail("trees differ", bytes.tree + "\n" + ref.tree);
      return 0;
    }
    const std::string plain = withoutTolerated(text);
    const XmlReading again = jextest::readWithLibxml2(plain);
    if (again.verdict != XmlReading::kAccepted) jexfuzz::fail("accepted what libxml2 refuses", ref.error);
    if (withoutTolerated(bytes.tree) != again.tree)
      jexfuzz::fail("trees differ", withoutTolerated(bytes.tree) + "\n" + again.tree);
    return 0;
  }
  if (ref.verdict == XmlReading::kAccepted && !jextest::libxml2ReadsShortVersion(text) &&
      !jextest::libxml2ReadsUnspacedStandalone(text))
    jexfuzz::fail("refused what libxml2 accepts", bytes.error);
  return 0;
}
