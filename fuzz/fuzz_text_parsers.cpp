// Fuzz target: the text parsers that reply texts reach.
//
// The input's text (up to its first NUL byte) goes through the date parser,
// Base64 decoding, the number readers and the text conversions; the
// bounded conversions write into heap buffers of exactly their target size
// (1 to 16 bytes, taken from the input's length), so one byte too many is
// an AddressSanitizer report. Base64 must also give back what it encoded.
#include <cstring>
#include <memory>
#include <string>

#include "FuzzTarget.h"
#include "jex/JexClientLib.h"
#include "jex/port/CodePage.h"
#include "jex/value/Base64.h"

namespace {

void checkBounded(int (*convert)(const char*, char*, int, int), const char* text, int size, int selector) {
  std::unique_ptr<char[]> target(new char[static_cast<std::size_t>(size)]);
  convert(text, target.get(), size, selector);
  if (std::memchr(target.get(), '\0', static_cast<std::size_t>(size)) == nullptr)
    jexfuzz::fail("converted text not terminated within its target");
}

void dates(const char* text) {
  JexDate date;
  date.setDate(JexString(text));
  date.getDate();
  JexDate copy(date);
  if (!(copy == date)) jexfuzz::fail("a date copy differs from its source");
}

void base64(const char* bytes, std::size_t size, const char* text) {
  int count = -1;
  char* decoded = base64Decode(text, &count);
  const std::size_t length = std::strlen(text);
  if (count < 0 || static_cast<std::size_t>(count) > length * 3 / 4 || decoded[count] != '\0')
    jexfuzz::fail("base64Decode count out of range");
  delete[] decoded;

  char* encoded = base64Encode(bytes, static_cast<unsigned>(size));
  decoded = base64Decode(encoded, &count);
  if (static_cast<std::size_t>(count) != size || std::memcmp(decoded, bytes, size) != 0)
    jexfuzz::fail("base64 does not give back what it encoded");
  delete[] decoded;
  delete[] encoded;
}

void numbers(const char* text) {
  jex::detail::formatInt(jex::detail::parseInt(text));
  jex::detail::formatDouble(jex::detail::parseDouble(text));
}

void texts(const char* text) {
  JexString s(text);
  delete s.FromBase64();
  delete s.ToBase64();
  JexString local(text);
  local.convertToMultiByte();
  JexString utf8(text);
  utf8.convertToUTF8();
}

void conversions(const char* text, int size) {
  for (int selector : {0, 1, 2}) {
    checkBounded(localToUTF8, text, size, selector);
    checkBounded(utf8ToLocal, text, size, selector);
  }
}

// The parameter and messaging records bring two more text forms: the key
// and number texts of ExportConstraint and SimpleXML::getValue on message
// bodies. They join here, as one call each, when those records exist.
void recordTextForms(const char* /*text*/) {}

}  // namespace

int fuzzOne(const std::uint8_t* data, std::size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const std::string text(bytes, ::strnlen(bytes, size));
  const char* t = text.c_str();
  jexfuzz::runInput("text parsers", [&] {
    dates(t);
    base64(bytes, size, t);
    numbers(t);
    texts(t);
    conversions(t, 1 + static_cast<int>(size % 16));
    recordTextForms(t);
  });
  return 0;
}
