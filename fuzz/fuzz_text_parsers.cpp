// Fuzz target: the text parsers that reply texts reach.
//
// The input's text (up to its first NUL byte) goes through the date parser,
// Base64 decoding, the number readers and the text conversions; the
// bounded conversions write into heap buffers of exactly their target size
// (1 to 16 bytes, taken from the input's length), so one byte too many is
// an AddressSanitizer report. Base64 must also give back what it encoded.
// The export constraint form ("key|number") and the tagged message bodies
// (SimpleXML, PauseJobMessageBody, KeloCredentials) read the same text.
#include <cstring>
#include <memory>
#include <string>

#include "FuzzTarget.h"
#include "jex/JexClientLib.h"
#include "jex/port/internal/CodePage.h"
#include "jex/value/internal/Base64.h"
#include "jex/value/internal/Numbers.h"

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

// The export constraint text form "key|number": parsed alone and through
// the lookups of a constraints list holding it; a constraint's own text form
// reads back as the same constraint when its key holds no bar.
void exportForms(const char* text) {
  const ExportConstraint parsed{JexString(text)};
  std::unique_ptr<JexString> form(parsed.toString());
  if (std::strchr(parsed.getKey(), '|') == nullptr && !(ExportConstraint(*form) == parsed))
    jexfuzz::fail("an export constraint's text form reads back differently");

  JexString type(ParameterConstraints::EXPORT);
  JexString value(text);
  ParameterConstraints constraints;
  constraints.setType(&type);
  constraints.appendValue(&value);
  ExportConstraints view(&constraints);
  ExportConstraints::deleteEC(view.getConstraintAt(0));
  const int number = view.getValueForKey(parsed.getKey());
  if (number != ExportConstraints::KEY_NOT_EXTANT && number != parsed.getValue())
    jexfuzz::fail("an export lookup answers another number than the text holds");
  view.setValueForKey(parsed.getKey(), 7);
  view.addKey(JexString("k"), 1);
  view.removeKey(parsed.getKey());
}

// Tagged message bodies: the text up to the first line feed names the
// entry, the rest is the body. A found value never holds the closing tag.
void messageBodies(const char* text) {
  const char* eol = std::strchr(text, '\n');
  const std::string name = eol ? std::string(text, eol) : std::string("jobid");
  const char* body = eol ? eol + 1 : text;
  SimpleXML xml(body);
  for (bool bare : {false, true}) {
    const char* found = xml.getValue(name.c_str(), bare);
    if (found != nullptr && std::strstr(body, ("<" + name + ">").c_str()) != nullptr &&
        std::strstr(found, ("</" + name + ">").c_str()) != nullptr)
      jexfuzz::fail("a SimpleXML value holds its closing tag");
  }
  PauseJobMessageBody pause(body);
  pause.getJobID();
  KeloCredentials kelo(body);
  kelo.getKeloHost();
  kelo.getKeloUser();
  kelo.getKeloPassword();

  KeloCredentials made;
  made.setKeloPassword(body);
  if (std::strcmp(made.getKeloPassword(), body) != 0) jexfuzz::fail("a Kelo password does not read back whole");
}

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
    exportForms(t);
    messageBodies(t);
  });
  return 0;
}
