/*
 * Converts boolean, integer, long and double values to and from the text of XML elements. On the
 * way out, encode chooses a form by the null flag and writes the value as text under the object's
 * own tag; booleans and integers also have a wrapped form, requested by fSimple for a single
 * encode call. On the way in, decode locates the text, and a JexValueAccess reader converts it
 * from UTF-8 to local text and hands it to parseFlag, parseInt or parseDouble. An element without
 * children leaves the value unchanged.
 */
#include "jex/value/JexScalars.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "jex/dom/internal/Document.h"
#include "jex/port/internal/CodePage.h"
#include "jex/value/internal/Numbers.h"
#include "jex/value/internal/ValueSupport.h"
#include "jex/value/internal/ValueText.h"

namespace jex::detail {

std::string formatInt(long value) {
  char buffer[32];
  // to_chars adds no terminating zero, so the string is built up to r.ptr. A 64-bit long needs at
  // most 20 characters, sign included.
  auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, r.ptr);
}

std::string formatDouble(double value) {
  // The longest fixed form of a finite double has 309 integer digits.
  char buffer[400];
  // Sign, 309 digits, point and six decimals make at most 317 characters, which fit the buffer.
  auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  if (r.ec != std::errc()) return "0.000000";
  return std::string(buffer, r.ptr);
}

namespace {
// Stops at the terminating zero at the latest. The cast to unsigned char is needed because isspace
// is undefined for negative char values.
const char* skipBlanks(const char* p) {
  // A printable ASCII character other than the blank is no space in any locale.
  while (*p && !(static_cast<unsigned char>(*p) > 0x20 && static_cast<unsigned char>(*p) < 0x7F) &&
         std::isspace(static_cast<unsigned char>(*p)))
    ++p;
  return p;
}
}  // namespace

int parseInt(const char* text) {
  if (text == nullptr) return 0;
  return parseInt(text, text + std::strlen(text));
}

// Reads blanks, one optional sign and digits, up to end or the first other character, so the range
// needs no terminating zero: " -12abc" gives -12 and "abc" gives 0.
int parseInt(const char* begin, const char* end) {
  const char* p = begin;
  while (p < end && !(static_cast<unsigned char>(*p) > 0x20 && static_cast<unsigned char>(*p) < 0x7F) &&
         std::isspace(static_cast<unsigned char>(*p)))
    ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  long long value = 0;
  // One more than the largest int, because that is the magnitude of the smallest: with a 32-bit
  // int, "-2147483648" must pass unclamped.
  constexpr long long kLimit = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Clamping after each digit keeps the next multiplication from overflowing, however long the
    // text. "99999999999" ends as the largest int, and with a minus sign as the smallest.
    if (value > kLimit) value = kLimit;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// Returns false and leaves *value alone when parseInt finds a number other than 0 and 1, such as
// "2". Other words without leading digits read as 0, so "yes" and "TRUE" succeed with false.
bool parseFlag(const char* text, bool* value) {
  if (text == nullptr) text = "";
  const char* begin = text;
  const char* end = text + std::strlen(text);
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (begin < end && blank(*begin)) ++begin;
  while (end > begin && blank(end[-1])) --end;
  const std::string_view word(begin, static_cast<std::size_t>(end - begin));
  if (word == "true") {
    *value = true;
    return true;
  }
  if (word == "false") {
    *value = false;
    return true;
  }
  // The untrimmed text will do, since parseInt skips leading blanks and stops at trailing ones.
  const int n = parseInt(text);
  if (n != 0 && n != 1) return false;
  *value = n == 1;
  return true;
}

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal exponent of the leading significant digit of a decimal number
// text (digits, an optional fraction and exponent), saturated well beyond
// the range of a double. Tells an overflowing text from an underflowing one.
long decimalExponent(const char* p) {
  // Bounds the counters so that long digit runs cannot overflow: e is below 1000000 before its
  // last step and so ends below 10000000.
  constexpr long kCap = 1000000;
  long exponent = 0;
  long integerDigits = 0;
  for (; *p == '0'; ++p) {
  }
  for (; isDigit(*p); ++p)
    if (integerDigits < kCap) ++integerDigits;
  if (integerDigits > 0) {
    // "123.4" has three integer digits and gives 2; its fraction is passed over only to reach a
    // possible exponent.
    exponent = integerDigits - 1;
    if (*p == '.')
      for (++p; isDigit(*p); ++p) {
      }
  } else if (*p == '.') {
    long zeros = 0;
    for (++p; *p == '0'; ++p)
      if (zeros < kCap) ++zeros;
    // "0.00123" has two zeros after the point and gives -3.
    exponent = -(zeros + 1);
    for (; isDigit(*p); ++p) {
    }
  }
  if (*p == 'e' || *p == 'E') {
    ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long e = 0;
    for (; isDigit(*p); ++p)
      if (e < kCap) e = e * 10 + (*p - '0');
    // "1e400" gives 0 + 400, and "0.01e-400" gives -2 - 400 = -402.
    exponent += negative ? -e : e;
  }
  return exponent;
}
}  // namespace

// from_chars accepts no plus sign, so the sign is read here and applied at the end. Text after the
// number is ignored: "+3.5kg" gives 3.5.
double parseDouble(const char* text) {
  if (text == nullptr) return 0.0;
  const char* p = skipBlanks(text);
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Only decimal digits make a number: "inf", "nan" and a second sign read
  // as 0, like any other text without digits.
  if (!isDigit(p[0]) && !(p[0] == '.' && isDigit(p[1]))) return 0.0;
  double value = 0.0;
  // A range error leaves value untouched, so decimalExponent has to decide the direction: "-1e400"
  // becomes minus infinity and "1e-400" becomes 0.
  auto r = std::from_chars(p, p + std::strlen(p), value, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // Beyond the range of a double: huge magnitudes overflow, tiny ones vanish.
    value = decimalExponent(p) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (r.ec != std::errc()) {
    value = 0.0;
  }
  return negative ? -value : value;
}

}  // namespace jex::detail

using namespace jex::detail;

namespace {

void appendValueElement(DOM_Element& parent, const char* name, const std::string& text) {
  appendTextElement(parent, name, text.c_str());
}

// The text that holds the value of a scalar element: the first "iValue"
// below it or else its first child, and of that node its first child when
// it has one.
const char* simpleValueText(const DOM_Element& element) {
  // Finds the text in the wrapped form, <v><iValue>5</iValue></v>, as well as in the plain one,
  // <v>5</v>. Callers check for child nodes first.
  DOM_Node node = firstElementNamed(element, "iValue");
  if (node.isNull()) node = element.getFirstChild();
  return node.hasChildNodes() ? firstChildValue(node) : nodeValue(node);
}

}  // namespace

// ---- JexBoolean

JexBoolean::JexBoolean() : JexBoolean(false) {}
JexBoolean::JexBoolean(bool value) : fValue(value), fSimple(false) {}
JexBoolean::JexBoolean(const JexBoolean& other)
    : BaseConstruct(other), fValue(other.fValue), fSimple(other.fSimple), fOwnTag(other.fOwnTag) {}
JexBoolean::~JexBoolean() = default;

// Leaves fSimple as the target has it, unlike the copy constructor, which copies it.
const JexBoolean& JexBoolean::operator=(const JexBoolean& other) {
  fValue = other.fValue;
  fNull = other.fNull;
  fOwnTag = other.fOwnTag;
  return *this;
}

void JexBoolean::setTagName(const char* name) { copyTagName(fOwnTag, name); }
void JexBoolean::getTagName(char* buffer) const { fOwnTag.copyTo(buffer); }

void JexBoolean::encode(DOM_Element& parent) {
  bool simple = fSimple;
  // Cleared before the branches because the wrapped form calls encode again; with the flag still
  // set, that call would wrap once more without end.
  fSimple = false;
  if (fNull) {
    genericEncode(fOwnTag, "", parent);
  } else if (simple) {
    DOM_Element into = genericEncode(fOwnTag, "ns3:SimpleBoolean", parent);
    // The inner call writes the value under this tag, and the object keeps "iValue" as its tag
    // afterwards.
    setTagName("iValue");
    encode(into);
  } else {
    appendValueElement(parent, fOwnTag, fValue ? "1" : "0");
  }
}

void JexBoolean::decode(DOM_Element element) {
  genericDecode("ns2:SimpleBoolean", element);
  if (!element.hasChildNodes()) return;
  JexValueAccess::readBoolean(*this, simpleValueText(element));
}

void JexValueAccess::readBoolean(JexBoolean& value, const char* utf8) {
  // Needs no initial value: it is read only after parseFlag has succeeded. On failure the object
  // keeps its old value.
  bool flag;
  if (parseFlag(LocalView(utf8).c_str(), &flag)) value.fValue = flag;
}

// ---- JexInteger

JexInteger::JexInteger() : JexInteger(0) {}
JexInteger::JexInteger(int value) : fValue(value), fSimple(false) {}
JexInteger::JexInteger(const JexInteger& other)
    : BaseConstruct(other), fValue(other.fValue), fSimple(other.fSimple), fOwnTag(other.fOwnTag) {}
JexInteger::~JexInteger() = default;

const JexInteger& JexInteger::operator=(const JexInteger& other) {
  fValue = other.fValue;
  fNull = other.fNull;
  fOwnTag = other.fOwnTag;
  return *this;
}

void JexInteger::setTagName(const char* name) { copyTagName(fOwnTag, name); }
void JexInteger::getTagName(char* buffer) const { fOwnTag.copyTo(buffer); }

// Chooses between the null, wrapped and plain forms as JexBoolean::encode does, and likewise
// clears fSimple before it calls itself.
void JexInteger::encode(DOM_Element& parent) {
  bool simple = fSimple;
  fSimple = false;
  if (fNull) {
    genericEncode(fOwnTag, "", parent);
  } else if (simple) {
    DOM_Element into = genericEncode(fOwnTag, "ns3:SimpleInteger", parent);
    setTagName("iValue");
    encode(into);
  } else {
    appendValueElement(parent, fOwnTag, formatInt(fValue));
  }
}

void JexInteger::decode(DOM_Element element) {
  genericDecode("ns2:SimpleInteger", element);
  if (!element.hasChildNodes()) return;
  JexValueAccess::readInteger(*this, simpleValueText(element));
}

// Overwrites the value in every case, unlike readBoolean: text without a number stores 0.
void JexValueAccess::readInteger(JexInteger& value, const char* utf8) {
  value.fValue = parseInt(LocalView(utf8).c_str());
}

// ---- JexLong

JexLong::JexLong() : JexLong(0) {}
JexLong::JexLong(long value) : fValue(value) {}
JexLong::JexLong(const JexLong& other) : BaseConstruct(other), fValue(other.fValue), fOwnTag(other.fOwnTag) {}
JexLong::~JexLong() = default;

const JexLong& JexLong::operator=(const JexLong& other) {
  fValue = other.fValue;
  fNull = other.fNull;
  fOwnTag = other.fOwnTag;
  return *this;
}

void JexLong::setTagName(const char* name) { copyTagName(fOwnTag, name); }
void JexLong::getTagName(char* buffer) const { fOwnTag.copyTo(buffer); }

void JexLong::encode(DOM_Element& parent) {
  if (fNull)
    genericEncode(fOwnTag, "", parent);
  else
    appendValueElement(parent, fOwnTag, formatInt(fValue));
}

// Takes the first child's value directly, without genericDecode or a search for "iValue", because
// encode writes no wrapped form for this class.
void JexLong::decode(DOM_Element element) {
  if (element.hasChildNodes()) JexValueAccess::readLong(*this, firstChildValue(element));
}

// Reads through parseInt, so the result stays within the range of int.
void JexValueAccess::readLong(JexLong& value, const char* utf8) { value.fValue = parseInt(LocalView(utf8).c_str()); }

// ---- JexDouble

JexDouble::JexDouble() : JexDouble(0.0) {}
JexDouble::JexDouble(double value) : fValue(value) {}
JexDouble::JexDouble(const JexDouble& other) : BaseConstruct(other), fValue(other.fValue), fOwnTag(other.fOwnTag) {}
JexDouble::~JexDouble() = default;

const JexDouble& JexDouble::operator=(const JexDouble& other) {
  fValue = other.fValue;
  fNull = other.fNull;
  fOwnTag = other.fOwnTag;
  return *this;
}

void JexDouble::setTagName(const char* name) { copyTagName(fOwnTag, name); }
void JexDouble::getTagName(char* buffer) const { fOwnTag.copyTo(buffer); }

void JexDouble::encode(DOM_Element& parent) {
  if (fNull)
    genericEncode(fOwnTag, "", parent);
  else
    appendValueElement(parent, fOwnTag, formatDouble(fValue));
}

void JexDouble::decode(DOM_Element element) {
  if (element.hasChildNodes()) JexValueAccess::readDouble(*this, firstChildValue(element));
}

// Inherits parseDouble's outcomes: 0 for text without a number, infinity for a magnitude too large
// for a double.
void JexValueAccess::readDouble(JexDouble& value, const char* utf8) {
  value.fValue = parseDouble(LocalView(utf8).c_str());
}
