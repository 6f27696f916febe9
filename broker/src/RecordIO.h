// Reading the broker's records from request values and writing them into
// replies, member by member in the client's order.
//
// Readers take a Rec (top-level reference or in-place element) and return the
// plain record; Base64 members are decoded (SOAP_BAD_PARAMETER_TYPE when
// malformed). Writers fill an Emitter; the same writer serves the top level
// (references) and CDATA documents (in place).
#pragma once

#include "Records.h"
#include "WireReader.h"
#include "WireWriter.h"

namespace jexbroker {

// Element names of the CDATA documents.
constexpr const char* kJobParameterListDoc = "com.zarq.jex.utils.JobParameterList";
constexpr const char* kServiceParameterListDoc = "com.zarq.jex.utils.ServiceParameterList";
constexpr const char* kServiceInfoDoc = "com.zarq.jex.utils.ServiceInfo";
constexpr const char* kProfileDoc = "com.zarq.jex.utils.Profile";
constexpr const char* kJobStuffListDoc = "com.zarq.jex.utils.JobStuffList";

JobInfo readJobInfo(const Rec& r);
Notify readNotify(const Rec& r);
ConnInfo readConnInfo(const Rec& r);
UserInfo readUserInfo(const Rec& r);
ProviderInfo readProviderInfo(const Rec& r);
Party readParty(const Rec& r);
MessageInfo readMessageInfo(const Rec& r);
JobParamList readJobParamList(const Rec& r);
ServiceParamList readServiceParamList(const Rec& r);
ServiceInfo readServiceInfo(const Rec& r);
Profile readProfile(const Rec& r);
std::vector<JobStuff> readJobStuffList(const Rec& r);

void writeJobInfo(Emitter& e, const JobInfo& j);
void writeConnInfo(Emitter& e, const ConnInfo& c);
void writeUserInfo(Emitter& e, const UserInfo& u);
void writeProviderInfo(Emitter& e, const ProviderInfo& p);
void writeMessageInfo(Emitter& e, const MessageInfo& m);
void writeId(Emitter& e, const std::string& id);  // the member "iID" of an id record

// Document contents (the members of the document element).
void writeJobParamList(Emitter& e, const Params& params, const std::string& jobId);
void writeServiceParamList(Emitter& e, const ServiceParamList& l);
void writeServiceInfo(Emitter& e, const ServiceInfo& s);
void writeProfile(Emitter& e, const Profile& p);

}  // namespace jexbroker
