#include "jex/records/MessageBodies.h"

#include <cstring>

#include "jex/value/JexString.h"

namespace {
const char* orEmpty(const char* text) { return text ? text : ""; }
}  // namespace

// ---- SimpleXML ------------------------------------------------------------

SimpleXML::SimpleXML() = default;

SimpleXML::SimpleXML(const char* text) : fText(orEmpty(text)) {}

SimpleXML::SimpleXML(const SimpleXML& other) : fText(other.fText) {}

SimpleXML::~SimpleXML() = default;

SimpleXML& SimpleXML::operator=(const SimpleXML& other) {
  if (this != &other) fText = other.fText;
  return *this;
}

void SimpleXML::addValue(const char* name, const char* value) {
  name = orEmpty(name);
  fText.append("<").append(name).append(">").append(orEmpty(value)).append("</").append(name).append(">");
}

const char* SimpleXML::getValue(const char* name, bool bareValue) {
  name = orEmpty(name);
  const std::string open = std::string("<") + name + ">";
  const std::string close = std::string("</") + name + ">";
  const std::size_t at = fText.find(open);
  if (at != std::string::npos) {
    const std::size_t from = at + open.size();
    const std::size_t end = fText.find(close, from);
    if (end == std::string::npos) return nullptr;
    return holdValue(fText.data() + from, end - from);
  }
  if (bareValue && fText.find('<') == std::string::npos) return fText.c_str();
  return nullptr;
}

char* SimpleXML::reallocTemp(int size) {
  fValue.reset();
  fValue.reset(new char[size > 0 ? static_cast<std::size_t>(size) : 1]());
  return fValue.get();
}

const char* SimpleXML::holdValue(const char* data, std::size_t n) {
  // Allocated by size_t so that no length is cut to int.
  fValue.reset();
  fValue.reset(new char[n + 1]);
  std::memcpy(fValue.get(), data, n);
  fValue[n] = '\0';
  return fValue.get();
}

// ---- PauseJobMessageBody --------------------------------------------------

PauseJobMessageBody::PauseJobMessageBody() = default;
PauseJobMessageBody::PauseJobMessageBody(const char* text) : SimpleXML(text) {}
PauseJobMessageBody::PauseJobMessageBody(const PauseJobMessageBody& other) : SimpleXML(other) {}
PauseJobMessageBody::~PauseJobMessageBody() = default;

PauseJobMessageBody& PauseJobMessageBody::operator=(const PauseJobMessageBody& other) {
  SimpleXML::operator=(other);
  return *this;
}

// ---- KeloCredentials ------------------------------------------------------

KeloCredentials::KeloCredentials() = default;
KeloCredentials::KeloCredentials(const char* text) : SimpleXML(text) {}
KeloCredentials::KeloCredentials(const KeloCredentials& other) : SimpleXML(other) {}
KeloCredentials::~KeloCredentials() = default;

KeloCredentials& KeloCredentials::operator=(const KeloCredentials& other) {
  SimpleXML::operator=(other);
  return *this;
}

// The Base64 text and the decoded password are kept whole, whatever their
// length: a cut one would be a different credential.
void KeloCredentials::setKeloPassword(const char* password) {
  const JexString plain(orEmpty(password));
  const std::unique_ptr<JexString> encoded(plain.ToBase64());
  addValue("password", *encoded);
}

const char* KeloCredentials::getKeloPassword() {
  // The stored value is copied out before the value buffer is replaced.
  const JexString encoded(orEmpty(getValue("password", false)));
  const std::unique_ptr<JexString> plain(encoded.FromBase64());
  return holdValue(*plain, static_cast<std::size_t>(plain->length()));
}
