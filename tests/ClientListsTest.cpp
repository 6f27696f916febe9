// The list replies read straight into plain values give what the record
// classes read, converted: every sample decoded both ways, compared field
// by field.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "JobSamples.h"
#include "ListReplies.h"
#include "jex/JexClientLib.h"
#include "jex/client/internal/Convert.h"
#include "jex/client/internal/FastLists.h"
#include "jex/soap/internal/Reply.h"
#include "jex/value/internal/ListEntries.h"

namespace jextest {
namespace {

using jex::detail::valueOf;

// Opens the envelope up to the start of the body. The ns2 prefix declared here is used by the
// response element in reply and by the result element in kEnvelopeEnd, so the pieces parse only
// when joined.
constexpr const char* kEnvelopeStart =
    "<?xml version='1.0' encoding='UTF-8'?>\n"
    "<s:Envelope xmlns:s=\"urn:schemas-xmlsoap-org:soap.v1\" "
    "xmlns:xsi=\"http://www.w3.org/1999/XMLSchema/instance\" "
    "xmlns:ns2=\"urn:schemas-zarq-com:jexbroker\"><s:Body>";
// The rest of the envelope after the list member. The jexresult element holds no result itself but
// refers by s:href to the element with id sid1 behind the response. The placeholder is no printf
// format: callers replace its two characters by the method name, which has to match the opening
// response tag.
constexpr const char* kEnvelopeEnd =
    "<jexresult s:href=\"#sid1\"/></ns2:%sResponse><ns2:JexResult s:id=\"sid1\"><resultString>NOERR</resultString>"
    "</ns2:JexResult></s:Body></s:Envelope>\n";

// A reply of method whose member holds the list document.
std::string reply(const std::string& method, const std::string& member, const std::string& document) {
  // The constant is copied because the method name is spliced into it. With ListUsers the copy
  // closes ns2:ListUsersResponse, the element opened below.
  std::string end = kEnvelopeEnd;
  end.replace(end.find("%s"), 2, method);
  // The parentheses make the middle part a std::string first, since two character pointers cannot
  // be added. Within CDATA the document is plain text to the envelope's parser, so its own markup
  // and references are resolved by a second parse. The document must not contain the CDATA end
  // mark.
  return kEnvelopeStart +
         ("<ns2:" + method + "Response><" + member + "><![CDATA[" + document + "]]></" + member + ">") + end;
}

// Builds the document a list member carries: a List element, iList, the vector element, then the
// entries. The entries go in verbatim, so callers escape markup themselves, and the malformed
// cases can pass broken XML through here.
std::string listDocument(const std::string& itemTag, const std::string& entries) {
  // Names travel as bare string elements, so their vector is vectorOfstring; other kinds repeat
  // the package prefix, as in vectorOfcom.zarq.jex.utils.JobInfo. The first branch is a
  // std::string so that both branches have the same type.
  const std::string vector = "vectorOf" + (itemTag == "Name" ? std::string("string") : "com.zarq.jex.utils." + itemTag);
  return "<?xml version='1.0' encoding='UTF-8'?><com.zarq.jex.utils." + itemTag + "List><iList><" + vector + ">" +
         entries + "</" + vector + "></iList></com.zarq.jex.utils." + itemTag + "List>";
}

// Hands the reply member to a reader, as a call's outWith does.
class MemberReader final : public BaseConstruct {
 public:
  // Adapts a function to the BaseConstruct interface, which is what the message's decode takes.
  // encode stays empty because these tests use the reader for replies alone.
  explicit MemberReader(std::function<void(const DOM_Element&)> read) : fRead(std::move(read)) {}
  void encode(DOM_Element&) override {}
  void decode(DOM_Element element) override { fRead(element); }

 private:
  // In directly this function refers to local variables of its caller, so the reader must not
  // outlive that call.
  std::function<void(const DOM_Element&)> fRead;
};

// Prepares a message for member decoding. The request for the method is encoded first and the
// reply bytes are read into the same message after it. Both ways of reading start from this type,
// so a difference between them comes from the list decoding and not from the envelope.
struct Parsed {
  SOAP_Message message;
  Parsed(const std::string& method, const std::string& body) {
    message.Encode(method.c_str(), 0);
    jex::detail::decodeReplyBytes(message, body.data(), body.size());
  }
};

// The record way: the entries the list call creates, each converted.
template <class Record, class Convert>
auto throughRecords(const std::string& method, const std::string& member, const char* itemTag, const char* className,
                    const std::string& body, Convert convert) {
  // Decodes into record objects, converts them to values and frees them. The returned values
  // outlive the records, so convert must return data of its own and no pointer into a record.
  // Record has to be the type that className creates.
  Parsed parsed(method, body);
  std::vector<BaseConstruct*> entries;
  // The list works on the caller's vector through the pointer, so the decoded entries appear in
  // entries without a further copy.
  JexVector list(&entries);
  // For reading, the tag name tells the kind of item and the class name tells which objects to
  // create. They differ for names, where the tag is Name and the class is string.
  list.setTagName(itemTag);
  list.setClassName(className);
  parsed.message.decode(member.c_str(), &list);
  // The element type is whatever convert returns for a record: std::string for identifiers, a
  // value struct for jobs and users. The decltype expression is not evaluated, so no record is
  // needed for it.
  std::vector<decltype(convert(std::declval<const Record&>()))> values;
  // The cast is unchecked. A className that creates something other than Record would make the
  // conversion read a wrong object.
  for (BaseConstruct* e : entries) values.push_back(convert(*static_cast<const Record*>(e)));
  // A class may be created under one name and freed under another, so the name is looked up in the
  // library's table; without a match className serves for both. Freeing texts as string instead of
  // JexString would release the vector and leave the entries allocated.
  const char* freedAs = className;
  for (const auto& names : jex::detail::listEntryClasses())
    if (std::strcmp(names.createdAs, className) == 0) freedAs = names.freedAs;
  // deleteOUTVector frees the vector it is given as well as the entries, and entries is a local
  // variable. The pointers are therefore copied to a vector on the heap that can be handed over.
  std::vector<BaseConstruct*>* owned = new std::vector<BaseConstruct*>(entries);
  JexList::deleteOUTVector(owned, freedAs);
  return values;
}

// The direct way.
template <class Read>
auto directly(const std::string& method, const std::string& member, const std::string& body, Read read) {
  // Runs read on the member's element and returns its result. It takes the same method, member and
  // body as throughRecords, so that the two results can be compared directly.
  Parsed parsed(method, body);
  // The result starts out default-constructed, which for the list readers is an empty vector. That
  // is what the caller gets if the reply has no such member and the reader is not run.
  decltype(read(DOM_Element())) values;
  MemberReader reader([&](const DOM_Element& e) { values = read(e); });
  parsed.message.decode(member.c_str(), &reader);
  return values;
}

// Comparing member by member makes a failure name the field that differs. The closing comparison
// of the whole objects uses the type's own equality and can catch a difference in a member not
// listed above it.
void expectSameJob(const jex::JobInfo& a, const jex::JobInfo& b) {
  EXPECT_EQ(a.id, b.id);
  EXPECT_EQ(a.batchId, b.batchId);
  EXPECT_EQ(a.service, b.service);
  EXPECT_EQ(a.priority, b.priority);
  EXPECT_EQ(a.state, b.state);
  EXPECT_EQ(a.provider, b.provider);
  EXPECT_EQ(a.preferredProvider, b.preferredProvider);
  EXPECT_EQ(a.consumer, b.consumer);
  EXPECT_EQ(a.user, b.user);
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.ignoreResults, b.ignoreResults);
  EXPECT_EQ(a.startTime, b.startTime);
  EXPECT_EQ(a.submitTime, b.submitTime);
  EXPECT_EQ(a.stateTime, b.stateTime);
  EXPECT_EQ(a.completeTime, b.completeTime);
  EXPECT_EQ(a.status.percentDone, b.status.percentDone);
  EXPECT_EQ(a.status.millisecondsLeft, b.status.millisecondsLeft);
  EXPECT_EQ(a.status.itemsDone, b.status.itemsDone);
  EXPECT_EQ(a.status.totalItems, b.status.totalItems);
  EXPECT_EQ(a.status.name, b.status.name);
  EXPECT_EQ(a.status.detail, b.status.detail);
  EXPECT_EQ(a.error, b.error);
  EXPECT_EQ(a.notify, b.notify);
  EXPECT_EQ(a, b);
}

// Decodes the body both ways and compares the jobs in order. It shows that the two agree, not that
// they are right, so tests that need exact values check literals as well.
void expectSameJobs(const std::string& body) {
  const auto records = throughRecords<::JobInfo>("ListJobsInfo", "JobInfosAsString", "JobInfo", "JobInfo", body,
                                                 [](const ::JobInfo& r) { return valueOf(r); });
  const auto direct = directly("ListJobsInfo", "JobInfosAsString", body, jex::detail::readJobInfoList);
  // Has to stop here on a difference, because the loop indexes both vectors with the same i.
  // ASSERT leaves this helper only; the calling test goes on.
  ASSERT_EQ(records.size(), direct.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    expectSameJob(direct[i], records[i]);
  }
}

TEST(ClientLists, JobInfoListsReadTheSameBothWays) {
  // Every sample of the benchmarks, as the library writes them.
  const jexbench::ListEntryKind* kind = jexbench::findListEntryKind("JobInfo");
  // The pointer is dereferenced in the next block, so an unknown kind must end the test here.
  ASSERT_NE(kind, nullptr);
  {
    SCOPED_TRACE("benchmark samples");
    expectSameJobs(kind->make(jexbench::kJobSamples).body);
  }
  // Simple and plain numbers, a missing and an empty name, non-ASCII
  // texts (UTF-8 on the wire, the name Base64 of local text), markup.
  const std::string entries =
      "<com.zarq.jex.utils.JobInfo><iID><iID>j-1</iID></iID><iPriority><iValue>4</iValue></iPriority>"
      "<iState><iValue>3</iValue></iState><iName>Q3KPbWU=</iName><iStatus><iPercentDone>12.5</iPercentDone>"
      "<iStatusName>caf\xc3\xa9 &lt;b&gt;</iStatusName><iMillisecondsLeft>900</iMillisecondsLeft></iStatus>"
      "<iNotify><iPort><iValue>5603</iValue></iPort><iType>2</iType><iNotifyErrors>1</iNotifyErrors></iNotify>"
      "<iStartTime>2013-11-04T14:05:09.007Z01:00</iStartTime><iIgnoreResults><iValue>1</iValue></iIgnoreResults>"
      "</com.zarq.jex.utils.JobInfo>"
      "<com.zarq.jex.utils.JobInfo><iID><iID>j-2</iID></iID><iName></iName><iService>r\xc3\xa9sum\xc3\xa9"
      "</iService><iErr><iDescription>a &amp; b</iDescription><iSeverity>-2147483648</iSeverity></iErr>"
      "</com.zarq.jex.utils.JobInfo>";
  SCOPED_TRACE("hand-made entries");
  // The first entry gives its type as bare text, 2, and its state wrapped in iValue, and both
  // forms must be read. The second leaves out most members, which compares the defaults as well,
  // and its severity is the lowest 32-bit integer.
  expectSameJobs(reply("ListJobsInfo", "JobInfosAsString", listDocument("JobInfo", entries)));
  // Read once more to compare with literals, since an error shared by both ways would pass the
  // comparison above.
  const auto direct = directly("ListJobsInfo", "JobInfosAsString",
                               reply("ListJobsInfo", "JobInfosAsString", listDocument("JobInfo", entries)),
                               jex::detail::readJobInfoList);
  ASSERT_EQ(direct.size(), 2u);
  // The element carries Q3KPbWU=, and the value has to be the UTF-8 text, with c3 a8 as the
  // accented letter. Decoding Base64 alone is not enough: the bytes are in the local code page and
  // need converting too.
  EXPECT_EQ(direct[0].name, "Cr\xc3\xa8me");
  // The wire has the brackets as references. They survive the envelope unresolved because of the
  // CDATA section and become characters when the list document is parsed.
  EXPECT_EQ(direct[0].status.name, "caf\xc3\xa9 <b>");
  EXPECT_EQ(direct[1].service, "r\xc3\xa9sum\xc3\xa9");
}

// The one pass takes the plain form and leaves every other to the parser,
// which reads it as the record classes do, or refuses it as they do.
TEST(ClientLists, OnePassTakesThePlainFormOnly) {
  // Every member once, in table order, as the broker writes them.
  const auto job = [](const std::string& service, const std::string& status) {
    // Service and status are whole elements put in at their places, so a case can leave one out
    // with an empty string or move one elsewhere. The other members stay fixed, which keeps a case
    // to the one deviation it names.
    return "<com.zarq.jex.utils.JobInfo><iID><iID>j-1</iID></iID><iBatchID/>" + service +
           "<iPriority><iValue>4</iValue></iPriority><iState>3</iState><iProvider/><iPreferredProvider/>"
           "<iConsumer>c</iConsumer><iUser>u</iUser><iName>YWJj</iName><iIgnoreResults/>"
           "<iStartTime>2013-11-04T14:05:09.007Z01:00</iStartTime><iSubmitTime>2013-11-04T14:05:09.007Z01:00"
           "</iSubmitTime><iStateTime>2014-01-02T03:04:05.006Z-05:00</iStateTime><iCompleteTime>"
           "1970-01-01T00:00:00.000Z00:00</iCompleteTime>" +
           status +
           "<iErr><iDescription/><iSeverity>1</iSeverity></iErr><iNotify><iAddress/><iPort/><iType/>"
           "<iNotifyErrors/><iNotifyComplete><iValue>1</iValue></iNotifyComplete></iNotify>"
           "</com.zarq.jex.utils.JobInfo>";
  };
  // The plain form allows character references as well as the predefined entities. Decimal 233 is
  // U+00E9 and hexadecimal 20AC is U+20AC; the last check of the test expects them as c3 a9 and e2
  // 82 ac.
  const std::string entry =
      job("<iService>a &amp; b &#233;&#x20AC;</iService>",
          "<iStatus><iPercentDone>1.5</iPercentDone><iMillisecondsLeft>9</iMillisecondsLeft><iItemsDone/>"
          "<iTotalItems>2</iTotalItems><iStatusName>s</iStatusName><iStatusDetail/></iStatus>");
  // plain is the expected answer of the one pass, wellFormed tells whether the full reading
  // succeeds. A document that is not plain but well-formed must still give the same jobs as the
  // records; one that is neither must throw.
  struct Case {
    const char* what;
    std::string document;
    bool plain;
    bool wellFormed;
  };
  // Empty members count as plain when their tags are present, while leaving them out does not: the
  // self-closing case is taken and the one with members left out is not. In the out-of-order case
  // the service follows the times, although its text would be just as readable.
  const std::vector<Case> cases = {
      {"plain", listDocument("JobInfo", entry), true, true},
      {"self-closing members", listDocument("JobInfo", job("<iService/>", "<iStatus/>") + entry), true, true},
      {"members left out",
       listDocument("JobInfo",
                    "<com.zarq.jex.utils.JobInfo><iService/><iUser>u</iUser>"
                    "<iStatus/></com.zarq.jex.utils.JobInfo>" +
                        entry),
       false, true},
      {"members out of order", listDocument("JobInfo", job("", "<iService>x</iService><iStatus/>")), false, true},
      {"an attribute",
       listDocument("JobInfo",
                    "<com.zarq.jex.utils.JobInfo a=\"1\"><iService>x</iService>"
                    "</com.zarq.jex.utils.JobInfo>"),
       false, true},
      {"a comment", listDocument("JobInfo", "<!-- c -->" + entry), false, true},
      {"a processing instruction", listDocument("JobInfo", "<?pi x?>" + entry), false, true},
      {"the list not first below the document element",
       "<com.zarq.jex.utils.JobInfoList><other/><iList>" + entry + "</iList></com.zarq.jex.utils.JobInfoList>", false,
       true},
      {"an undeclared entity",
       listDocument("JobInfo",
                    "<com.zarq.jex.utils.JobInfo><iService>&nbsp;</iService>"
                    "</com.zarq.jex.utils.JobInfo>"),
       false, false},
      {"a reference to no XML character",
       listDocument("JobInfo",
                    "<com.zarq.jex.utils.JobInfo><iService>&#1;"
                    "</iService></com.zarq.jex.utils.JobInfo>"),
       false, false},
      {"mismatched tags",
       listDocument("JobInfo",
                    "<com.zarq.jex.utils.JobInfo><iService>x</iUser>"
                    "</com.zarq.jex.utils.JobInfo>"),
       false, false},
      {"a document type", "<!DOCTYPE x [<!ENTITY e \"boom\">]>" + listDocument("JobInfo", entry), false, false},
      {"text beside the document element", listDocument("JobInfo", entry) + "tail", false, false},
      {"cut short", listDocument("JobInfo", entry).substr(0, 150), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<jex::JobInfo> jobs;
    // A fresh vector is passed for each case and only the verdict is compared here. The content
    // the one pass produces is checked after the loop.
    EXPECT_EQ(jex::detail::readPlainJobInfoList(c.document.data(), c.document.size(), jobs), c.plain);
    const std::string body = reply("ListJobsInfo", "JobInfosAsString", c.document);
    if (c.wellFormed) {
      // For the cases the one pass declines, this shows that declining costs no data: the complete
      // reader still returns what the records hold.
      expectSameJobs(body);
    } else {
      // Any exception type passes. What matters is that a broken document is reported and not
      // returned as a shorter or empty list.
      EXPECT_ANY_THROW(directly("ListJobsInfo", "JobInfosAsString", body, jex::detail::readJobInfoList));
    }
  }
  // Calls the one pass directly, so the literals below test its own output and cannot be satisfied
  // by the parser reading the document in its place.
  std::vector<jex::JobInfo> jobs;
  const std::string plain = listDocument("JobInfo", entry);
  ASSERT_TRUE(jex::detail::readPlainJobInfoList(plain.data(), plain.size(), jobs));
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].service, "a & b \xc3\xa9\xe2\x82\xac");
  EXPECT_EQ(jobs[0].name, "abc");
}

TEST(ClientLists, IdentifierAndNameListsReadTheSameBothWays) {
  // Reduces a record to its identifier in UTF-8, the form readIdList returns, so the two vectors
  // compare without further conversion.
  const auto ids = [](const ::JobID& r) { return jex::detail::utf8(r.getID()); };
  struct Sample {
    const char* what;
    std::string body;
  };
  // The second sample has entries that are references to elements placed after the list, so a
  // reader must follow them to find the identifiers.
  const std::vector<Sample> jobIds = {
      {"benchmark samples", jexbench::findListEntryKind("JobID")->make(jexbench::kJobSamples).body},
      {"entries referring to elements after the list", jexbench::referenceListReply(20).body},
  };
  for (const Sample& s : jobIds) {
    SCOPED_TRACE(s.what);
    const auto records = throughRecords<::JobID>("ListJobs", "JobIDsAsString", "JobID", "JobID", s.body, ids);
    // The lambda supplies the item tag, because directly calls its reader with the element alone.
    const auto direct = directly("ListJobs", "JobIDsAsString", s.body,
                                 [](const DOM_Element& e) { return jex::detail::readIdList(e, "JobID"); });
    EXPECT_EQ(direct, records);
    // Two empty vectors would be equal too, so the comparison proves something only if entries
    // were read.
    EXPECT_FALSE(direct.empty());
  }
  {
    SCOPED_TRACE("message identifiers");
    const std::string body =
        reply("ListMyMessages", "MessagesAsString",
              listDocument("MessageID",
                           "<com.zarq.jex.utils.MessageID><iID>M1</iID></com.zarq.jex.utils.MessageID>"
                           "<com.zarq.jex.utils.MessageID><iID>M2</iID></com.zarq.jex.utils.MessageID>"));
    const auto records =
        throughRecords<::MessageID>("ListMyMessages", "MessagesAsString", "MessageID", "MessageID", body,
                                    [](const ::MessageID& r) { return jex::detail::utf8(r.getID()); });
    const auto direct = directly("ListMyMessages", "MessagesAsString", body,
                                 [](const DOM_Element& e) { return jex::detail::readIdList(e, "MessageID"); });
    EXPECT_EQ(direct, records);
    EXPECT_EQ(direct, (std::vector<std::string>{"M1", "M2"}));
  }
  {
    SCOPED_TRACE("names");
    const std::string body =
        reply("ListUsers", "UsersAsString",
              listDocument("Name", "<string>alice</string><string>Zo\xc3\xab &amp; co</string><string></string>"));
    // The entries are JexString objects created under the class name string, the case for which
    // throughRecords looks up a separate name for freeing.
    const auto records = throughRecords<JexString>("ListUsers", "UsersAsString", "Name", "string", body,
                                                   [](const JexString& s) { return jex::detail::utf8(s); });
    const auto direct = directly("ListUsers", "UsersAsString", body, jex::detail::readNameList);
    EXPECT_EQ(direct, records);
    // The last string element has no text and still counts as an entry, so three elements give
    // three names, the third empty.
    EXPECT_EQ(direct, (std::vector<std::string>{"alice", "Zo\xc3\xab & co", ""}));
  }
}

TEST(ClientLists, UserAndProfileListsReadTheSameBothWays) {
  const std::string users =
      reply("ListUsersInfo", "UsersAsString",
            listDocument("UserInfo",
                         "<com.zarq.jex.utils.UserInfo><iUserName>alice</iUserName><iPassword><iPassword></iPassword>"
                         "<iEncrypted>0</iEncrypted></iPassword><iIsAdmin><iValue>1</iValue></iIsAdmin>"
                         "<iRealName>Alice L\xc3\xa9on</iRealName><iEMailAddress>a@example.org</iEMailAddress>"
                         "<iPhone>+1 &lt;2&gt;</iPhone></com.zarq.jex.utils.UserInfo>"
                         "<com.zarq.jex.utils.UserInfo><iUserName>bob</iUserName></com.zarq.jex.utils.UserInfo>"));
  const auto userRecords = throughRecords<::UserInfo>("ListUsersInfo", "UsersAsString", "UserInfo", "UserInfo", users,
                                                      [](const ::UserInfo& r) { return valueOf(r); });
  const auto userValues = directly("ListUsersInfo", "UsersAsString", users, jex::detail::readUserInfoList);
  // Checked before the first user is indexed below. The second user has nothing but a name, so the
  // comparison also covers the defaults of the members left out.
  ASSERT_EQ(userValues.size(), 2u);
  EXPECT_EQ(userValues, userRecords);
  EXPECT_TRUE(userValues[0].admin);
  EXPECT_EQ(userValues[0].phone, "+1 <2>");

  // Profiles: the parameters' values Base64-coded when their primitive type
  // is STRING; the counts and provider names have no getters on the record,
  // so they are checked against the document.
  const std::string profiles =
      reply("ListProfilesInfo", "profilesAsString",
            listDocument(
                "Profile",
                "<com.zarq.jex.utils.Profile><iName>ZmFzdA==</iName><iServiceName>render</iServiceName><iParams><iList>"
                "<vectorOfcom.zarq.jex.utils.Parameter><com.zarq.jex.utils.Parameter><iName>src</iName>"
                "<iValue>Q3KPbWU=</iValue><iType><iType>STRING</iType><iPrimitiveType>STRING</iPrimitiveType></iType>"
                "</com.zarq.jex.utils.Parameter><com.zarq.jex.utils.Parameter><iName>count</iName><iValue>3</iValue>"
                "<iType><iType>INT</iType><iPrimitiveType>INT</iPrimitiveType></iType></com.zarq.jex.utils.Parameter>"
                "</vectorOfcom.zarq.jex.utils.Parameter></iList></iParams>"
                "<iCompatibleProviders><iValue>2</iValue></iCompatibleProviders>"
                "<iCompatibleConnectedProviders><iValue>1</iValue></iCompatibleConnectedProviders>"
                "<iProviderNames>p1\\p2</iProviderNames><iConnectedProviderNames>p2</iConnectedProviderNames>"
                "</com.zarq.jex.utils.Profile>"));
  const auto profileRecords = throughRecords<::Profile>("ListProfilesInfo", "profilesAsString", "Profile", "Profile",
                                                        profiles, [](const ::Profile& r) {
                                                          // Fills just the three members the record can
                                                          // supply. The others keep their defaults, which is
                                                          // why the profiles are compared member by member
                                                          // below and not as whole objects.
                                                          jex::Profile p;
                                                          p.name = jex::detail::utf8(r.getName());
                                                          p.service = jex::detail::utf8(r.getServiceName());
                                                          p.parameters = jex::detail::valuesOf(r.getParameters());
                                                          return p;
                                                        });
  const auto profileValues = directly("ListProfilesInfo", "profilesAsString", profiles, jex::detail::readProfileList);
  ASSERT_EQ(profileValues.size(), 1u);
  ASSERT_EQ(profileRecords.size(), 1u);
  EXPECT_EQ(profileValues[0].name, profileRecords[0].name);
  EXPECT_EQ(profileValues[0].service, profileRecords[0].service);
  EXPECT_EQ(profileValues[0].parameters, profileRecords[0].parameters);
  // Whether a value is decoded depends on its primitive type: src is a STRING and comes out of
  // Base64, while count is an INT whose text 3 is taken as it stands.
  EXPECT_EQ(profileValues[0].parameters.at("src").text(), "Cr\xc3\xa8me");
  EXPECT_EQ(profileValues[0].parameters.at("count").asInt(), 3);
  EXPECT_EQ(profileValues[0].compatibleProviders, 2);
  EXPECT_EQ(profileValues[0].compatibleConnectedProviders, 1);
  // The names travel as one text with a backslash between them, written doubled in the C++
  // literal. One separator gives two names; the text without one below gives a single name.
  EXPECT_EQ(profileValues[0].providerNames, (std::vector<std::string>{"p1", "p2"}));
  EXPECT_EQ(profileValues[0].connectedProviderNames, std::vector<std::string>{"p2"});
}

TEST(ClientLists, MissingNullAndEmptyListsReadAsNoEntries) {
  // Three ways to have no jobs: no list member in the response, a document with another root
  // element, and a list whose vector is empty. The first is put together by hand because reply
  // writes a member in all cases. None of them may throw.
  const std::vector<std::string> bodies = {
      kEnvelopeStart + std::string("<ns2:ListJobsInfoResponse>") +
          std::string(kEnvelopeEnd).replace(std::string(kEnvelopeEnd).find("%s"), 2, "ListJobsInfo"),
      reply("ListJobsInfo", "JobInfosAsString", "<?xml version='1.0'?><other/>"),
      reply("ListJobsInfo", "JobInfosAsString", listDocument("JobInfo", "")),
  };
  for (const std::string& body : bodies)
    EXPECT_TRUE(directly("ListJobsInfo", "JobInfosAsString", body, jex::detail::readJobInfoList).empty()) << body;
  // An entry without members is a job without times (the record keeps the
  // clock's time it was made with, which says nothing of the job).
  const auto empty =
      directly("ListJobsInfo", "JobInfosAsString",
               reply("ListJobsInfo", "JobInfosAsString", listDocument("JobInfo", "<com.zarq.jex.utils.JobInfo/>")),
               jex::detail::readJobInfoList);
  // An element without content is still one job, unlike the empty list above, so the size must be
  // 1 and not 0.
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_FALSE(empty[0].submitTime.has_value());
  EXPECT_FALSE(empty[0].startTime.has_value());
}

}  // namespace
}  // namespace jextest
