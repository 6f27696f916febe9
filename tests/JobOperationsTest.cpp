// The sixteen job operations through the scripted server, as one table:
// method and URN, argument names in order, which texts are converted (the
// service and batch names as copies, five texts of the SetJobInfo record
// and of the ListJobs filters in place, nothing in AllocateJob/SubmitJob's
// records), and the reply values, under a NOERR and under an error result.
// Then SubmitBatch's two reply values (in order, and untouched by a fault).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "jex/JexClientLib.h"
#include "support/OperationTable.h"
#include "support/ScriptedServer.h"

using namespace jextest;

namespace {

// UTF-8 texts with their Mac OS Roman forms ("é" is 0x8E, "ü" 0x9F, "ö" 0x9A).
struct Text {
  const char* utf8;
  // The same characters in Mac OS Roman, one byte each: the two bytes C3 A9 of "é" become the
  // single byte 8E.
  const char* local;
};
constexpr Text kService{"R\xC3\xA9nder", "R\x8Ender"};
constexpr Text kBatchName{"B\xC3\xBCndel", "B\x9Fndel"};

// The text members of a job record, each with a non-ASCII text of its own.
struct Member {
  const char* name;  // element name
  Text text;
  // The accessors are held as member pointers so that one loop can fill or check every text of a
  // record and name the member that went wrong.
  const JexString& (JobInfo::*get)() const;
  void (JobInfo::*set)(const JexString&);
};
// Each text differs from the others, so a value written under the wrong element shows up. The
// iPreferredProvider literals are split before the "f" because it is a hex digit and would
// otherwise be read as part of the escape.
const Member kMembers[] = {
    {"iName", {"N\xC3\xA4me", "N\x8Ame"}, &JobInfo::getName, &JobInfo::setName},
    {"iService", {"S\xC3\xA9rv", "S\x8Erv"}, &JobInfo::getService, &JobInfo::setService},
    {"iProvider", {"Pr\xC3\xB6v", "Pr\x9Av"}, &JobInfo::getProvider, &JobInfo::setProvider},
    {"iPreferredProvider",
     {"Pr\xC3\xBC"
      "f",
      "Pr\x9F"
      "f"},
     &JobInfo::getPreferredProvider,
     &JobInfo::setPreferredProvider},
    {"iConsumer", {"C\xC3\xB6ns", "C\x9Ans"}, &JobInfo::getConsumer, &JobInfo::setConsumer},
    {"iUser", {"\xC3\xBCser", "\x9Fser"}, &JobInfo::getUser, &JobInfo::setUser},
};
// The address is kept out of kMembers because it sits in the record's NotifyInfo and has no getter
// and setter of its own on JobInfo.
constexpr Text kAddress{"d\xC3\xA9sk", "d\x8Esk"};

// ToBase64 hands back a new object that the caller must delete; the text is copied into the
// returned string before the pointer releases it.
std::string base64(const char* text) {
  std::unique_ptr<JexString> coded(JexString(text).ToBase64());
  return static_cast<const char*>(*coded);
}

// The caller's objects of one call.
struct Objects {
  ConnectionID connection{JexString("c-1")};
  JobID jobID{JexString("j-1")};
  // The text "before" shows whether a call wrote the OUT identifier: a reply that is read replaces
  // it with "j-new".
  JobID outJobID{JexString("before")};
  JexString serviceName{kService.utf8};
  JexString batchName{kBatchName.utf8};
  JobInfo info;
  JobInfo received;
  // Declaration order matters here: the list below is built on the address of this vector, so the
  // vector has to be constructed first and destroyed last. The same holds for readParams and
  // batchRecords with their lists.
  std::vector<BaseConstruct*> paramElements;
  JobParameterList params{&paramElements};
  Parameter sent{JexString("width"), JexString("640"), ParameterType::kInteger, JexString(""), JexString(""), false};
  std::vector<BaseConstruct*>* readParams = JexList::getNewOUTVector();
  JobParameterList receivedParams{readParams};
  std::vector<BaseConstruct*> batchRecords;
  JobStuffList batch{&batchRecords};
  NotifyInfo notify;
  // A marker placed in the OUT vector before the call. If it is still there afterwards, the
  // operation did not fill the vector.
  JexString callerOwned{"kept by the caller"};
  std::vector<BaseConstruct*>* list = JexList::getNewOUTVector();
  // The class name of the entries a reply puts in list. It picks the cast in listedIDs and tells
  // deleteOUTVector what to release, so a row that reads other entries must change it.
  const char* listClass = "JobID";

  Objects() {
    // The texts go in as plain UTF-8 bytes, which the library takes for the caller's own and
    // converts only where an operation does so.
    for (const Member& m : kMembers) (info.*m.set)(JexString(m.text.utf8));
    // The notification is built apart and then set as a whole; setEMail also fixes its kind, which
    // the table test checks again after the call.
    NotifyInfo n;
    n.setEMail(JexString(kAddress.utf8));
    info.setNotify(n);
    params.addElement(&sent);
    notify.setPopUp(JexString("desk-7"));
    list->push_back(&callerOwned);
  }
  ~Objects() {
    JexList::deleteOUTVector(readParams, "Parameter");
    // The marker is a member of this object and must not be deleted through the vector, so an
    // unfilled list is emptied first. Once a reply has filled the list, its entries are released
    // by class name.
    if (!list->empty() && (*list)[0] == &callerOwned) list->clear();
    JexList::deleteOUTVector(list, listClass);
  }
};

// The reference resolves to the element with id sid1 in kJobIDRefs. SubmitBatch uses the same
// referenced element under its own member name, batchID.
const std::string kJobIDReply = "<jobID s:href=\"#sid1\"/>";
const std::string kJobIDRefs = "<ns2:JobID s:id=\"sid1\"><iID>j-new</iID></ns2:JobID>";
const std::string kJobInfoReply = "<jobInfo s:href=\"#sid1\"/>";
// The record is a chain of references: jobInfo leads to sid1, whose iID leads to sid2 with "j-1"
// and whose iState leads to sid3 with the value 3. The name YWJj is Base64 for "abc".
const std::string kJobInfoRefs =
    "<ns2:JobInfo s:id=\"sid1\"><iID s:href=\"#sid2\"/><iState s:href=\"#sid3\"/><iName>YWJj</iName>"
    "</ns2:JobInfo><ns2:JobID s:id=\"sid2\"><iID>j-1</iID></ns2:JobID>"
    "<ns2:SimpleInteger s:id=\"sid3\"><iValue>3</iValue></ns2:SimpleInteger>";
// The list arrives as a complete XML document inside CDATA, and within it the nested records stand
// in place instead of being referenced by id.
const std::string kParamsReply =
    "<parameterListAsString><![CDATA[<?xml version='1.0' encoding='UTF-8'?><com.zarq.jex.utils.JobParameterList>"
    "<iList><vectorOfcom.zarq.jex.utils.Parameter><com.zarq.jex.utils.Parameter><iName>height</iName>"
    "<iValue>480</iValue><iType><iType>INTEGER</iType><iPrimitiveType>INT</iPrimitiveType></iType>"
    "</com.zarq.jex.utils.Parameter></vectorOfcom.zarq.jex.utils.Parameter></iList><iJobID><iID>j-1</iID></iJobID>"
    "</com.zarq.jex.utils.JobParameterList>]]></parameterListAsString>";
// Two entries, so that the checks can also see whether their order is kept.
const std::string kJobIDEntries =
    "<com.zarq.jex.utils.JobID><iID>j-7</iID></com.zarq.jex.utils.JobID>"
    "<com.zarq.jex.utils.JobID><iID>j-8</iID></com.zarq.jex.utils.JobID>";

// The member name is a parameter because the same list comes back as subJobsAsString from
// SubmitBatch and as JobIDsAsString from ListJobs.
std::string idList(const char* member) {
  return std::string("<") + member + ">" + cdataList("JobID", "JobID", kJobIDEntries) + "</" + member + ">";
}

// Only the first record has a name; the second shows that a record with nothing but its identifier
// is still listed.
std::string infoList() {
  return "<JobInfosAsString>" +
         cdataList("JobInfo", "JobInfo",
                   "<com.zarq.jex.utils.JobInfo><iID><iID>j-7</iID></iID><iName>YWJj</iName>"
                   "</com.zarq.jex.utils.JobInfo>"
                   "<com.zarq.jex.utils.JobInfo><iID><iID>j-8</iID></iID></com.zarq.jex.utils.JobInfo>") +
         "</JobInfosAsString>";
}

// Turns the OUT vector into plain strings, so that one comparison covers the number of entries,
// their order and whether the caller's marker is still there.
std::vector<std::string> listedIDs(const Objects& o) {
  std::vector<std::string> ids;
  for (BaseConstruct* entry : *o.list) {
    // This test has to come before the casts: the marker is a JexString, and treating it as a
    // JobID or JobInfo would read the wrong type.
    if (entry == &o.callerOwned) {
      ids.push_back("caller's entry");
    } else if (std::string(o.listClass) == "JobInfo") {
      // The cast is unchecked and relies on the row having set listClass to the class it reads.
      ids.push_back(static_cast<const char*>(static_cast<JobInfo*>(entry)->getID().getID()));
    } else {
      ids.push_back(static_cast<const char*>(static_cast<JobID*>(entry)->getID()));
    }
  }
  return ids;
}

using Call = std::function<const JexResult&(BrokerProxy&, Objects&)>;
using Check = std::function<void(Objects&, const std::string& body)>;

// A row of the table (see support/OperationTable.h).
struct Case {
  const char* method;
  Call call;
  // The argument element names, in the order in which the operation sends them.
  std::vector<std::string> arguments;
  // The reply's own members; any element they reference by id goes into multiRefs instead.
  std::string members;
  std::string multiRefs;
  const char* jobInfoArgument;             // the element name the record travels under, if sent
  std::set<std::string> convertedInPlace;  // members of the caller's record ("iNotify" for the address)
  Check check;
};

// For rows where the checks shared by the whole table are enough.
void noCheck(Objects&, const std::string&) {}

// "j-new" occurs only in the reply, so finding it proves that the reference was followed and the
// OUT identifier filled.
void checkNewJobID(Objects& o, const std::string&) { EXPECT_STREQ(o.outJobID.getID(), "j-new"); }

// The service name travels as a converted copy: the caller's text stays,
// and its object carries the element name.
void checkServiceNameCopy(Objects& o, const std::string& body) {
  EXPECT_STREQ(o.serviceName, kService.utf8);
  char tag[100];
  o.serviceName.getTagName(tag);
  EXPECT_STREQ(tag, "serviceName");
  // The message carries the original UTF-8 because the copy was converted to local text and
  // written back as the characters it means: C3 A9 becomes 8E, then C3 A9 again.
  EXPECT_NE(body.find(std::string("<serviceName>") + kService.utf8 + "</serviceName>"), std::string::npos);
}

std::vector<Case> cases() {
  const std::set<std::string> none;
  // SetJobInfo and the list filters convert different members: the first includes the user and the
  // notification address, the filters take the provider and the consumer instead. Each name left
  // out is checked to have stayed as it was.
  const std::set<std::string> setInfo = {"iName", "iPreferredProvider", "iService", "iUser", "iNotify"};
  const std::set<std::string> filter = {"iName", "iService", "iProvider", "iPreferredProvider", "iConsumer"};
  const std::vector<std::string> idArgs = {"connectionID", "jobID"};
  std::vector<Case> c;
  c.push_back({"AllocateJob",
               [](BrokerProxy& p, Objects& o) -> const JexResult& {
                 // The lambdas spell out the reference as return type because results are compared
                 // by address with the shared JexResult objects; a deduced type would return a
                 // copy.
                 return p.AllocateJob(o.connection, o.serviceName, o.info, 0, &o.outJobID);
               },
               {"connectionID", "serviceName", "info", "updateCount"},
               kJobIDReply,
               kJobIDRefs,
               "info",
               none,
               [](Objects& o, const std::string& body) {
                 checkNewJobID(o, body);
                 checkServiceNameCopy(o, body);
                 // The count is written as a bare number inside its element, not as a referenced
                 // object.
                 EXPECT_NE(body.find("<updateCount>0</updateCount>"), std::string::npos);  // plain form
               }});
  c.push_back({"AddJobParameters",
               [](BrokerProxy& p, Objects& o) -> const JexResult& {
                 return p.AddJobParameters(o.connection, o.jobID, o.params);
               },
               {"connectionID", "jobID", "parameterListAsString"},
               "",
               "",
               nullptr,
               none,
               [](Objects&, const std::string& body) {
                 // The parameter list is sent as text, a document of its own within CDATA, just as
                 // it comes back in a reply.
                 EXPECT_NE(body.find("<parameterListAsString><![CDATA["), std::string::npos);
                 EXPECT_NE(body.find("<iName>width</iName>"), std::string::npos);
               }});
  // These six operations take the same two arguments and return only a result, so one loop makes
  // their rows from the method pointers.
  const std::pair<const char*, const JexResult& (BrokerProxy::*)(ConnectionID&, JobID&)> control[] = {
      {"KickOffJob", &BrokerProxy::KickOffJob}, {"DeleteJob", &BrokerProxy::DeleteJob},
      {"CancelJob", &BrokerProxy::CancelJob},   {"RestartJob", &BrokerProxy::RestartJob},
      {"PauseJob", &BrokerProxy::PauseJob},     {"ResumeJob", &BrokerProxy::ResumeJob},
  };
  for (const auto& op : control) {
    // The pointer is copied and captured by value because the row outlives both the loop and the
    // control array, which end with this function.
    auto member = op.second;
    c.push_back(
        {op.first,
         [member](BrokerProxy& p, Objects& o) -> const JexResult& { return (p.*member)(o.connection, o.jobID); },
         idArgs, "", "", nullptr, none, &noCheck});
  }
  c.push_back({"SubmitJob",
               [](BrokerProxy& p, Objects& o) -> const JexResult& {
                 // The record travels as "jobInfo" here but as "info" in AllocateJob and
                 // SetJobInfo.
                 return p.SubmitJob(o.connection, o.serviceName, o.info, o.params, &o.outJobID);
               },
               {"connectionID", "serviceName", "jobInfo", "parameterListAsString"},
               kJobIDReply,
               kJobIDRefs,
               "jobInfo",
               none,
               [](Objects& o, const std::string& body) {
                 checkNewJobID(o, body);
                 checkServiceNameCopy(o, body);
               }});
  c.push_back(
      {"GetJobInfo",
       [](BrokerProxy& p, Objects& o) -> const JexResult& { return p.GetJobInfo(o.connection, o.jobID, &o.received); },
       idArgs, kJobInfoReply, kJobInfoRefs, nullptr, none,
       [](Objects& o, const std::string&) {
         EXPECT_STREQ(o.received.getID().getID(), "j-1");
         // The state was sent as the number 3 in a referenced SimpleInteger, so this also covers a
         // reference inside a referenced record.
         EXPECT_EQ(o.received.getState(), JobInfo::JOB_STATE_DONE);
         EXPECT_STREQ(o.received.getName(), "abc");
       }});
  c.push_back(
      {"SetJobInfo",
       [](BrokerProxy& p, Objects& o) -> const JexResult& { return p.SetJobInfo(o.connection, o.jobID, o.info); },
       {"connectionID", "jobID", "info"},
       "",
       "",
       "info",
       setInfo,
       &noCheck});
  c.push_back({"GetJobParams",
               [](BrokerProxy& p, Objects& o) -> const JexResult& {
                 return p.GetJobParams(o.connection, o.jobID, &o.receivedParams);
               },
               idArgs, kParamsReply, "", nullptr, none,
               [](Objects& o, const std::string&) {
                 // An assertion rather than an expectation, since the lines below read element 0
                 // and need it to exist.
                 ASSERT_EQ(o.receivedParams.size(), 1);
                 EXPECT_STREQ(o.receivedParams.elementAt(0).getName(), "height");
                 EXPECT_STREQ(o.receivedParams.elementAt(0).getValue(), "480");
                 EXPECT_STREQ(o.receivedParams.getJobID().getID(), "j-1");
               }});
  c.push_back(
      {"SetJobParams",
       [](BrokerProxy& p, Objects& o) -> const JexResult& { return p.SetJobParams(o.connection, o.jobID, o.params); },
       {"connectionID", "jobID", "parameterListAsString"},
       "",
       "",
       nullptr,
       none,
       [](Objects&, const std::string& body) { EXPECT_NE(body.find("<iName>width</iName>"), std::string::npos); }});
  c.push_back({"SubmitBatch",
               [](BrokerProxy& p, Objects& o) -> const JexResult& {
                 // This operation has two outputs: the sub-job identifiers go into list and the
                 // batch identifier into outJobID.
                 return p.SubmitBatch(o.connection, o.batchName, o.batch, o.notify, o.list, &o.outJobID);
               },
               {"connectionID", "batchName", "jobstuffListAsString", "notify"},
               "<batchID s:href=\"#sid1\"/>" + idList("subJobsAsString"),
               kJobIDRefs,
               nullptr,
               none,
               [](Objects& o, const std::string& body) {
                 checkNewJobID(o, body);
                 // The marker is gone from the vector: the entries read from the reply take its
                 // place and are not added after it.
                 EXPECT_EQ(listedIDs(o), (std::vector<std::string>{"j-7", "j-8"}));
                 EXPECT_STREQ(o.batchName, kBatchName.utf8);
                 char tag[100];
                 o.batchName.getTagName(tag);
                 EXPECT_STREQ(tag, "batchName");
                 EXPECT_NE(body.find(std::string("<batchName>") + kBatchName.utf8 + "</batchName>"), std::string::npos);
                 EXPECT_NE(body.find("<jobstuffListAsString><![CDATA["), std::string::npos);
                 EXPECT_NE(body.find("<iAddress>desk-7</iAddress>"), std::string::npos);
               }});
  c.push_back({"ListJobs",
               [](BrokerProxy& p, Objects& o) -> const JexResult& { return p.ListJobs(o.connection, o.info, o.list); },
               {"connectionID", "jobInfo"},
               idList("JobIDsAsString"),
               "",
               "jobInfo",
               filter,
               [](Objects& o, const std::string&) {
                 EXPECT_EQ(listedIDs(o), (std::vector<std::string>{"j-7", "j-8"}));
               }});
  c.push_back({"ListJobsInfo",
               [](BrokerProxy& p, Objects& o) -> const JexResult& {
                 // Set before the call so that the later checks and the destructor treat the new
                 // entries as JobInfo records.
                 o.listClass = "JobInfo";
                 return p.ListJobsInfo(o.connection, o.info, o.list);
               },
               {"connectionID", "jobInfo"},
               infoList(),
               "",
               "jobInfo",
               filter,
               [](Objects& o, const std::string&) {
                 EXPECT_EQ(listedIDs(o), (std::vector<std::string>{"j-7", "j-8"}));
                 EXPECT_STREQ(static_cast<JobInfo*>((*o.list)[0])->getName(), "abc");
               }});
  return c;
}

// The fault carries a batch identifier that could be decoded, so an OUT identifier of "j-new"
// would reveal that it had been read in spite of the fault.
const std::string kFault = httpOk(faultEnvelope(
    "x", "<batchID s:href=\"#sid1\"/><ns2:JobID xmlns:ns2=\"n\" s:id=\"sid1\"><iID>j-new</iID></ns2:JobID>"));

}  // namespace

TEST(JobOperations, EachSendsItsArgumentsConvertsItsTextsAndDecodesItsReply) {
  const std::vector<Case> table = cases();
  // Two single rows, six control rows and eight more make sixteen; the count catches an operation
  // dropped from the table.
  ASSERT_EQ(table.size(), 16u);
  const std::set<std::string> listOperations = {"SubmitBatch", "ListJobs", "ListJobsInfo"};
  // Every row is run with both results. BAD_JOB_ID replies carry the same members, so the row's
  // checks also show that values are decoded under an error result.
  runOperationTable<Objects>(
      table, {{"NOERR", &JexResult::errNone}, {"BAD_JOB_ID", &JexResult::errUnknownJobID}},
      [&listOperations](const Case& c, Objects& o, const std::string& body) {
        // Texts of the caller's record: converted in place exactly where the
        // operation says so; converted texts travel as the characters their
        // UTF-8 bytes meant.
        for (const Member& m : kMembers) {
          SCOPED_TRACE(m.name);
          const bool converted = c.convertedInPlace.count(m.name) != 0;
          EXPECT_STREQ((o.info.*m.get)(), converted ? m.text.local : m.text.utf8);
          // Without a record in the request there is nothing to find in the message, but the
          // caller's texts have already been checked as unchanged.
          if (c.jobInfoArgument == nullptr) continue;
          // The name travels as Base64 of whatever bytes the object holds, so the expected text
          // follows the conversion. The other members should appear as their original UTF-8.
          const std::string wire = std::string(m.name) == "iName" ? base64(converted ? m.text.local : m.text.utf8)
                                                                  : std::string(m.text.utf8);
          const bool asMeant = body.find("<" + std::string(m.name) + ">" + wire + "<") != std::string::npos;
          // Take iService in AllocateJob: it is not converted, so its bytes C3 and A9 are written
          // as two local characters, and the meant "é" is absent from the message. The name is
          // found either way, since Base64 keeps its bytes.
          EXPECT_EQ(asMeant, converted || std::string(m.name) == "iName");
        }
        const bool addressConverted = c.convertedInPlace.count("iNotify") != 0;
        EXPECT_STREQ(o.info.getNotify().getAddress(), addressConverted ? kAddress.local : kAddress.utf8);
        EXPECT_TRUE(o.info.getNotify().isEMail());
        if (c.jobInfoArgument != nullptr) {
          EXPECT_NE(body.find(std::string("<") + c.jobInfoArgument + " s:href="), std::string::npos);
          // The address must appear as meant exactly when it was converted, so a missing
          // conversion and an unexpected one both fail.
          EXPECT_EQ(body.find(std::string("<iAddress>") + kAddress.utf8 + "<") != std::string::npos, addressConverted);
        }

        c.check(o, body);
        // The other thirteen operations return no list and must leave the caller's vector alone.
        // The three list operations compare its contents in their own checks.
        if (listOperations.count(c.method) == 0) {
          EXPECT_EQ(listedIDs(o), std::vector<std::string>{"caller's entry"});  // no list read
        }
      });
}

// The batch identifier is decoded before the sub-job list: a list that
// cannot be read leaves the identifier filled and the OUT vector as it was.
// A fault touches neither.
TEST(JobOperations, SubmitBatchReadsTheBatchIdentifierFirstAndAFaultTouchesNothing) {
  ScriptedServer server;
  // The envelope itself is well formed; only the text inside the CDATA cannot be parsed, so the
  // failure comes when the list is read, after the identifier.
  server.reply(httpOk(
      replyEnvelope("SubmitBatch", "<batchID s:href=\"#sid1\"/><subJobsAsString><![CDATA[<not xml]]></subJobsAsString>",
                    kJobIDRefs)));
  // Replies are used in the order they were queued: the first call gets the unreadable list, the
  // second the fault.
  server.reply(kFault);
  BrokerProxy proxy(server.url().c_str());

  Objects broken;
  EXPECT_EQ(&proxy.SubmitBatch(broken.connection, broken.batchName, broken.batch, broken.notify, broken.list,
                               &broken.outJobID),
            &JexResult::errUnknown);
  // The call reports errUnknown and has still written this value, so a caller cannot take an error
  // result to mean that the OUT identifier is unchanged.
  EXPECT_STREQ(broken.outJobID.getID(), "j-new");
  EXPECT_EQ(listedIDs(broken), std::vector<std::string>{"caller's entry"});

  // Fresh objects are needed because the first call already left "j-new" in its identifier, which
  // would hide whether the fault wrote it.
  Objects faulted;
  EXPECT_EQ(&proxy.SubmitBatch(faulted.connection, faulted.batchName, faulted.batch, faulted.notify, faulted.list,
                               &faulted.outJobID),
            &JexResult::errUnknown);
  EXPECT_STREQ(faulted.outJobID.getID(), "before");
  EXPECT_EQ(listedIDs(faulted), std::vector<std::string>{"caller's entry"});
}

// A record that already holds local text (as one read from the broker
// does, or made with fromUTF8) goes out as it is: each text keeps its bytes
// and travels as the characters it means, where converting it again would
// turn every non-ASCII character into '?'. ASCII texts are the same either
// way.
TEST(JobOperations, LocalTextIsSentAsItIs) {
  // The address is converted too but is not in this set, because the loop below looks only at
  // kMembers.
  const std::set<std::string> setInfo = {"iName", "iPreferredProvider", "iService", "iUser"};
  const std::set<std::string> filter = {"iName", "iService", "iProvider", "iPreferredProvider", "iConsumer"};
  const struct {
    const char* method;
    std::set<std::string> members;
    // One signature serves all three operations; SetJobInfo ignores the vector and the list
    // operations ignore the job identifier.
    std::function<const JexResult&(BrokerProxy&, ConnectionID&, JobID&, JobInfo&, BrokerProxy::OutVector*)> call;
  } operations[] = {
      {"SetJobInfo", setInfo,
       [](BrokerProxy& p, ConnectionID& c, JobID& j, JobInfo& i, BrokerProxy::OutVector*) -> const JexResult& {
         return p.SetJobInfo(c, j, i);
       }},
      {"ListJobs", filter,
       [](BrokerProxy& p, ConnectionID& c, JobID&, JobInfo& i, BrokerProxy::OutVector* v) -> const JexResult& {
         return p.ListJobs(c, i, v);
       }},
      {"ListJobsInfo", filter,
       [](BrokerProxy& p, ConnectionID& c, JobID&, JobInfo& i, BrokerProxy::OutVector* v) -> const JexResult& {
         return p.ListJobsInfo(c, i, v);
       }},
  };
  for (const auto& op : operations) {
    SCOPED_TRACE(op.method);
    ScriptedServer server;
    server.reply(httpOk(replyEnvelope(op.method)));
    BrokerProxy proxy(server.url().c_str());
    ConnectionID connection(JexString("c-1"));
    JobID jobID(JexString("j-1"));
    JobInfo info;
    // fromUTF8 stores local text and marks it as such, and that mark is what keeps the operation
    // from converting it again.
    for (const Member& m : kMembers) (info.*m.set)(JexString::fromUTF8(m.text.utf8));
    // Works on a copy of the notification and puts it back, as the address can only be changed
    // through the NotifyInfo.
    NotifyInfo notify(info.getNotify());
    notify.setAddress(JexString::fromUTF8(kAddress.utf8));
    info.setNotify(notify);
    // Replaces the marked user text with unmarked ASCII, so the record mixes both kinds.
    // Converting ASCII changes nothing, which is why the user is checked apart from the loop.
    info.setUser(JexString("plain ascii"));
    std::vector<BaseConstruct*> out;
    EXPECT_EQ(&op.call(proxy, connection, jobID, info, &out), &JexResult::errNone);
    const std::string body = server.lastBody();
    for (const Member& m : kMembers) {
      // Members that the operation does not convert are left out, as is the user, whose text was
      // replaced above.
      if (op.members.count(m.name) == 0 || std::string(m.name) == "iUser") continue;
      SCOPED_TRACE(m.name);
      EXPECT_STREQ((info.*m.get)(), m.text.local);
      // The name is expected as Base64 of the local bytes, the other members as the UTF-8 of the
      // same characters.
      const std::string wire = std::string(m.name) == "iName" ? base64(m.text.local) : std::string(m.text.utf8);
      EXPECT_NE(body.find("<" + std::string(m.name) + ">" + wire + "<"), std::string::npos);
    }
    EXPECT_STREQ(info.getUser(), "plain ascii");
    // The search starts at the first line break because the XML declaration before it contains
    // question marks of its own. The body has to contain a line break, since substr throws when
    // find returns npos.
    EXPECT_EQ(body.substr(body.find('\n')).find('?'), std::string::npos) << "no character was lost";
  }
}

// A record read from a reply holds local text, marked so, whatever its bytes
// look like: "Jean–Édouard" in local text (4A 65 61 6E D0 83 ...) is also
// well-formed UTF-8, and is sent back as it is. A text the caller sets from
// its own bytes in the same record is converted from UTF-8 as before.
TEST(JobOperations, TextsReadFromAReplyAndTheCallersOwnInOneRecord) {
  // Read as UTF-8, D0 83 would be the single character U+0403, so the bytes alone cannot tell
  // which encoding is meant and only the mark can. The literal is split because the "d" after the
  // escape is a hex digit.
  const std::string local =
      "Jean\xD0\x83"
      "douard";
  ScriptedServer server;
  server.reply(httpOk(replyEnvelope("GetJobInfo", "<jobInfo s:href=\"#sid1\"/>",
                                    "<ns2:JobInfo s:id=\"sid1\"><iName>" + base64(local.c_str()) +
                                        "</iName><iService>render</iService><iUser>carol</iUser></ns2:JobInfo>")));
  server.reply(httpOk(replyEnvelope("SetJobInfo")));
  BrokerProxy proxy(server.url().c_str());
  ConnectionID connection(JexString("c-1"));
  JobID jobID(JexString("j-1"));
  JobInfo info;
  // The calls must succeed for the rest to mean anything: the name under test is the one this
  // reply puts into the record.
  ASSERT_EQ(&proxy.GetJobInfo(connection, jobID, &info), &JexResult::errNone);
  ASSERT_EQ(std::string(info.getName()), local);
  // Setting the user from plain bytes gives an unmarked text next to the marked name, so the next
  // call has to decide member by member.
  info.setUser(JexString(kBatchName.utf8));  // the caller's own UTF-8 bytes
  ASSERT_EQ(&proxy.SetJobInfo(connection, jobID, info), &JexResult::errNone);
  const std::string body = server.lastBody();
  // Base64 of the unchanged bytes: had the name been taken for UTF-8, U+0403 would have no local
  // form and would have become "?".
  EXPECT_NE(body.find("<iName>" + base64(local.c_str()) + "<"), std::string::npos) << body;
  EXPECT_NE(body.find("<iUser>" + std::string(kBatchName.utf8) + "<"), std::string::npos) << body;
  EXPECT_EQ(std::string(info.getName()), local);
  // The user was converted in the caller's record itself, from C3 BC to 9F, and now counts as
  // local text.
  EXPECT_STREQ(info.getUser(), kBatchName.local);
  // Sent again, neither is converted a second time.
  server.reply(httpOk(replyEnvelope("SetJobInfo")));
  ASSERT_EQ(&proxy.SetJobInfo(connection, jobID, info), &JexResult::errNone);
  // Comparing whole messages covers both texts at once: converting the user again would change its
  // 9F byte and with it the body.
  EXPECT_EQ(server.lastBody(), body);
}
