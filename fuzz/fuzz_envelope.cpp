// Fuzz target: a reply envelope on the way a broker call reads it.
//
// Input: an optional first line naming the method (letters, digits and "_",
// at most 87 characters; otherwise the method is "Heartbeat" and the whole
// input is the reply), then the reply text as UTF-8 bytes. The message is
// encoded for that method (which sets the response element name), parses
// the reply as a broker call does (checked against the converted text),
// checks it for a fault, lets every record class of kRecords and
// a vector of every list class decode a reply member, and reads the result.
#include <cstring>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "jex/JexClientLib.h"
#include "jex/dom/internal/XmlWriter.h"
#include "jex/soap/internal/Reply.h"
#include "jex/value/internal/ListEntries.h"

namespace {

// Decodes the reply member into a new default-constructed T.
template <class T>
void decodeInto(SOAP_Message& message, const char* member) {
  T value;
  message.decode(member, &value);
}

// Decodes the reply member into a new T working on a new element vector,
// then frees what decoding appended under the class name freedAs.
template <class T>
void decodeOverVector(SOAP_Message& message, const char* member, const char* freedAs) {
  jexfuzz::OwnedOut entries(freedAs);
  T value(entries.get());
  message.decode(member, &value);
}

template <class T>
void decodeInto(SOAP_Message& message, const char* member, const char*) {
  decodeInto<T>(message, member);
}

struct RecordRow {
  const char* member;  // the reply member the record is decoded from
  void (*decode)(SOAP_Message&, const char* member, const char* freedAs);
  const char* freedAs = nullptr;  // records over an element vector: how its entries are freed
};

// Every record and value class a reply member can be decoded into, one row
// each. A record that works on an element vector is decoded over a new one,
// whose entries are then freed under the row's class name.
const RecordRow kRecords[] = {
    {"connectionID", decodeInto<ConnectionID>},
    {"jobID", decodeInto<JobID>},
    {"messageID", decodeInto<MessageID>},
    {"type", decodeInto<MessageType>},
    {"text", decodeInto<JexString>},
    {"flag", decodeInto<JexBoolean>},
    {"count", decodeInto<JexInteger>},
    {"size", decodeInto<JexLong>},
    {"ratio", decodeInto<JexDouble>},
    {"date", decodeInto<JexDate>},
    // The records, under the members the operations read them from (several
    // classes share "info", so each reads the others' replies too), or, for
    // records no operation returns, under a member name of their own.
    {"info", decodeInto<ConnectionInfo>},
    {"password", decodeInto<Password>},
    {"info", decodeInto<UserInfo>},
    {"iType", decodeInto<ParameterType>},
    {"iConstraints", decodeInto<ParameterConstraints>},
    {"parameter", decodeInto<Parameter>},
    {"iParams", decodeOverVector<ParameterList>, "Parameter"},
    {"parameterListAsString", decodeOverVector<JobParameterList>, "Parameter"},
    {"parameterListAsString", decodeOverVector<ServiceParameterList>, "Parameter"},
    {"jobInfo", decodeInto<JobInfo>},
    {"iStatus", decodeInto<JobStatus>},
    {"iErr", decodeInto<JobError>},
    {"notify", decodeInto<NotifyInfo>},
    {"jobStuff", decodeOverVector<JobStuff>, "Parameter"},
    {"jobstuffListAsString", decodeOverVector<JobStuffList>, "JobStuff"},
    {"iFrom", decodeInto<Recipient>},
    {"info", decodeInto<MessageInfo>},
    {"serviceInfoAsString", decodeOverVector<ServiceInfo>, "ParameterType"},
    {"info", decodeInto<ProviderInfo>},
    {"profileAsString", decodeOverVector<Profile>, "Parameter"},
    {"version", decodeInto<Version>},
};

// The member every list class is decoded from, as a list operation decodes
// its list output: the entry class is the vector's tag and class name.
constexpr const char* kListMember = "list";

void decodeList(SOAP_Message& message, const jex::detail::ListEntryClassNames& names) {
  jexfuzz::OwnedOut entries(names.freedAs);
  JexVector list(entries.get());
  list.setTagName(names.createdAs);
  list.setClassName(names.createdAs);
  message.decode(kListMember, &list);
}

bool isMethodName(const std::string& line) {
  if (line.empty() || line.size() > 87) return false;
  for (char c : line)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

void checkFaultTexts(const Fault& fault) {
  char buffer[100];
  void (Fault::*const getters[4])(char*)
      const = {&Fault::vGetFaultCode, &Fault::vGetFaultString, &Fault::vGetFaultRunCode, &Fault::vGetFaultDetail};
  for (auto getter : getters) {
    (fault.*getter)(buffer);
    if (std::strlen(buffer) > 99) jexfuzz::fail("fault text longer than 99 characters");
  }
}

// A broker call parses the reply bytes as they are when they are well-formed
// UTF-8, and converted (bad sequences replaced) otherwise; both ways must
// give the same document as the converted text.
void sameAsConverted(SOAP_Message& message, const std::string& reply) {
  SOAP_Message converted;
  try {
    converted.genericDecode(DOMString::fromUTF8(reply.data(), reply.size()));
  } catch (...) {
    jexfuzz::fail("the converted reply does not parse where the bytes did");
  }
  std::string a, b;
  jex::detail::writeNode(a, message.GetDOM_Document());
  jex::detail::writeNode(b, converted.GetDOM_Document());
  if (a != b) jexfuzz::fail("the reply bytes and the converted reply parse differently");
}

}  // namespace

int fuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string method = "Heartbeat";
  std::string reply = input;
  const std::size_t eol = input.find('\n');
  if (eol != std::string::npos && isMethodName(input.substr(0, eol))) {
    method = input.substr(0, eol);
    reply = input.substr(eol + 1);
  }

  jexfuzz::runInput("envelope", [&] {
    SOAP_Message message;
    message.Encode(method.c_str(), 0);
    jex::detail::decodeReplyBytes(message, reply.data(), reply.size());
    sameAsConverted(message, reply);
    message.bCheckFault();
    checkFaultTexts(message.GetFault());
    for (const RecordRow& row : kRecords)
      jexfuzz::runInput(row.member, [&] { row.decode(message, row.member, row.freedAs); });
    for (const auto& names : jex::detail::listEntryClasses())
      jexfuzz::runInput(names.createdAs, [&] { decodeList(message, names); });
    const JexResult& result = message.GetJexResult();
    if (&JexResult::makeFromString(result.getJexResult()) != &result) jexfuzz::fail("result is no constant");
  });
  return 0;
}
