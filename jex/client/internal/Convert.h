// Internal: the conversions between the plain values of the modern
// interface and the record classes, texts between UTF-8 and local text, and
// the broker's results as jex::Error.
//
// Texts: local() makes the local text of a UTF-8 text (what a record holds);
// utf8() the UTF-8 text of a record's local text. A text that an operation
// converts itself from UTF-8 goes as raw(), unchanged.
#ifndef JEX_CLIENT_INTERNAL_CONVERT_H
#define JEX_CLIENT_INTERNAL_CONVERT_H

#include <string>
#include <vector>

#include "jex/client/Client.h"
#include "jex/client/Error.h"
#include "jex/client/Values.h"
#include "jex/records/BatchRecords.h"
#include "jex/records/ConnectionRecords.h"
#include "jex/records/JobRecords.h"
#include "jex/records/MessagingRecords.h"
#include "jex/records/ParameterModel.h"
#include "jex/records/ServiceRecords.h"
#include "jex/soap/JexCallTypes.h"
#include "jex/value/JexDate.h"
#include "jex/value/JexResult.h"

namespace jex::detail {

inline JexString local(const std::string& utf8) { return JexString::fromUTF8(utf8); }
inline JexString raw(const std::string& utf8) { return JexString(utf8.c_str()); }
inline std::string utf8(const JexString& text) { return text.toUTF8(); }

// A date: none for a null date and for the broker's "no time" (the epoch).
Time timeOf(const JexDate& date);
// Milliseconds since the epoch of a date's fields (local fields less the
// zone's offset).
std::int64_t epochMsOf(int year, int month, int day, int hour, int minute, int second, int ms, int zoneHours,
                       int zoneMinutes);
JexDate dateOf(const Time& time);

JobState stateOf(int number);
ValueKind kindOf(const std::string& primitiveType);

JobInfo valueOf(const ::JobInfo& record);
::JobInfo recordOf(const JobInfo& value);
Value valueOf(const Parameter& record);
// A new parameter of the value (its type by identifier and primitive kind).
Parameter recordOf(const Value& value);
ParameterTemplate templateOf(const Parameter& record);
Parameter recordOf(const ParameterTemplate& value);
ValueList valuesOf(const ParameterList& list);
std::vector<ParameterTemplate> templatesOf(const ParameterList& list);
UserInfo valueOf(const ::UserInfo& record);
::UserInfo recordOf(const UserInfo& value);
ConnectionInfo valueOf(const ::ConnectionInfo& record);
ProviderInfo valueOf(const ::ProviderInfo& record);
::ProviderInfo recordOf(const ProviderInfo& value);
Recipient valueOf(const ::Recipient& record);
::Recipient recordOf(const Recipient& value);
Message valueOf(const MessageInfo& record);
ServiceInfo valueOf(const ::ServiceInfo& record);
Notify valueOf(const NotifyInfo& record);
NotifyInfo recordOf(const Notify& value);
// The providers of a profile: names joined by a backslash.
std::vector<std::string> splitNames(const std::string& joined);

ResultCode codeOf(const JexResult& result);
CallFailure failureOf(const JexCallFailure& failure);
TraceEvent traceOf(const JexTraceEvent& event);

}  // namespace jex::detail

#endif
