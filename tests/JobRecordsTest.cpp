// The job records: the written form of JobInfo (member order, Base64 name,
// simple-form numbers, nested records), reading a broker reply with every
// member (also into a reused record whose name element is empty or
// missing), equality over every member, the fatal bit of JobError, the
// kinds of NotifyInfo, and the constants.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "jex/records/JobRecords.h"
#include "jex/value/JexList.h"
#include "support/XmlFixture.h"

using namespace jextest;

namespace {

// Checks the records from both directions of the XML codec. sampleJob builds a filled record and
// written encodes it, while replyJob spells out a reply with the same values by hand for readInto
// to parse and decode. The write test compares the whole text and the read test compares the
// decoded record with sampleJob, so the builder, the reply text and the expected text must change
// together. The sid numbers come from a counter shared by encodes, which written resets so that
// each encode starts again at sid1. The remaining tests work on the objects alone and pin down
// equality, constants and setters.
constexpr const char* kNs3 = "xmlns:ns3=\"urn:develop-com:javaclass:com.zarq.jex.utils\"";

// Gives a time that differs only by day: fixedDate(3) is written as 2013-11-03T14:05:09.007Z01:00.
// The 7 milliseconds show the padding to three digits, and the one-hour zone shows up as Z01:00.
// The XML texts below repeat this tail literally.
JexDate fixedDate(int day) {
  JexDate d(day, 11, 2013, 14, 5, 9);
  d.setMilliSeconds(7);
  d.setTimeZone(1, 0);
  return d;
}

// A job description with every member set to a value of its own.
JobInfo sampleJob() {
  // Values of the same type differ, such as render-1 and render-2 or days 1 to 4, so two members
  // swapped by the codec would be noticed.
  JobInfo j;
  j.setID(JobID(JexString("j-1")));
  j.setBatchID(JobID(JexString("b-1")));
  j.setService(JexString("Render"));
  j.setPriority(5);
  j.setState(JobInfo::JOB_STATE_PROCESSING);
  j.setProvider(JexString("render-1"));
  j.setPreferredProvider(JexString("render-2"));
  j.setConsumer(JexString("desk-7"));
  j.setUser(JexString("ann"));
  j.setName(JexString("abc"));
  j.setIgnoreResults(true);
  j.setStartTime(fixedDate(1));
  j.setSubmitTime(fixedDate(2));
  j.setStateTime(fixedDate(3));
  j.setCompleteTime(fixedDate(4));
  // The first constructor argument is the total item count, so this is 10 items in all; the number
  // done is set separately below.
  JobStatus status(10, JexString("rendering"), JexString("frame 4"));
  status.setPercentDone(40.0);
  status.setMillisecondsLeft(1500);
  status.setItemsDone(4);
  j.setJobStatus(status);
  j.setJobError(JobError(JexString("disk full"), 3));
  NotifyInfo notify;
  // Besides the address and port this sets the kind to POPUP, written as iType 2. Port 6000 is not
  // the default 5603, so a port lost in transfer cannot pass for a correct one.
  notify.setPopUp(JexString("desk-7.example.org"), 6000);
  // Errors on and completion off gives one 1 and one 0 in the XML, which would expose the two
  // flags being exchanged.
  notify.setNotifyOnErrors(true);
  j.setNotify(notify);
  return j;
}

// Encodes the value as a request parameter and returns the frame's XML. The argument is not const
// because its tag name is changed and stays "info" afterwards.
std::string written(BaseConstruct& value) {
  RequestFrame frame;
  // Must match the element name that readInto searches for, since the round trip feeds this output
  // back in.
  value.setTagName("info");
  value.encode(frame.request);
  // The sid counter belongs to the class and outlives this frame. Without the reset, a second call
  // would number on from the first and the expected "#sid1" texts would no longer match.
  BaseConstruct::resetSID();
  return frame.xml();
}

// Parses a reply fragment and decodes its first "info" element.
void readInto(BaseConstruct& value, const std::string& fragment) {
  // The fragment has several top-level elements, the info reference and the records it points to,
  // while XML allows one root. The added root also declares the prefixes that the fragment uses.
  DOM_Document doc = parseReply(std::string("<root ") + kReplyNamespaces + ">" + fragment + "</root>");
  // The info element holds only an href, so decoding has to find the record with that id elsewhere
  // in the document; doc must therefore stay alive during the call.
  value.decode(doc.getDocumentElement().getFirstElementByTagName(DOMString("info")));
}

// A reply JobInfo as the broker writes it, with the given iName element (or
// none).
std::string replyJob(const std::string& nameElement) {
  // The values mirror sampleJob: iState 2 is PROCESSING, iType 2 is POPUP, and booleans are 1 or
  // 0. The record is sid1, its own references are sid2 to sid9, and those of NotifyInfo follow as
  // sid10 to sid13. The name element goes between iUser and iIgnoreResults; an empty argument
  // leaves the member out altogether.
  return "<info s:href=\"#sid1\"/>"
         "<ns2:JobInfo s:id=\"sid1\"><iID s:href=\"#sid2\"/><iBatchID s:href=\"#sid3\"/><iService>Render</iService>"
         "<iPriority s:href=\"#sid4\"/><iState s:href=\"#sid5\"/><iProvider>render-1</iProvider>"
         "<iPreferredProvider>render-2</iPreferredProvider><iConsumer>desk-7</iConsumer><iUser>ann</iUser>" +
         nameElement +
         "<iIgnoreResults s:href=\"#sid6\"/>"
         "<iStartTime>2013-11-01T14:05:09.007Z01:00</iStartTime><iSubmitTime>2013-11-02T14:05:09.007Z01:00</"
         "iSubmitTime>"
         "<iStateTime>2013-11-03T14:05:09.007Z01:00</iStateTime>"
         "<iCompleteTime>2013-11-04T14:05:09.007Z01:00</iCompleteTime>"
         "<iStatus s:href=\"#sid7\"/><iErr s:href=\"#sid8\"/><iNotify s:href=\"#sid9\"/></ns2:JobInfo>"
         "<ns2:JobID s:id=\"sid2\"><iID>j-1</iID></ns2:JobID>"
         "<ns2:JobID s:id=\"sid3\"><iID>b-1</iID></ns2:JobID>"
         "<ns2:SimpleInteger s:id=\"sid4\"><iValue>5</iValue></ns2:SimpleInteger>"
         "<ns2:SimpleInteger s:id=\"sid5\"><iValue>2</iValue></ns2:SimpleInteger>"
         "<ns2:SimpleBoolean s:id=\"sid6\"><iValue>1</iValue></ns2:SimpleBoolean>"
         "<ns2:JobStatus s:id=\"sid7\"><iPercentDone>40.000000</iPercentDone>"
         "<iMillisecondsLeft>1500</iMillisecondsLeft><iItemsDone>4</iItemsDone><iTotalItems>10</iTotalItems>"
         "<iStatusName>rendering</iStatusName><iStatusDetail>frame 4</iStatusDetail></ns2:JobStatus>"
         "<ns2:JobError s:id=\"sid8\"><iDescription>disk full</iDescription><iSeverity>3</iSeverity></ns2:JobError>"
         "<ns2:NotifyInfo s:id=\"sid9\"><iAddress>desk-7.example.org</iAddress><iPort s:href=\"#sid10\"/>"
         "<iType s:href=\"#sid11\"/><iNotifyErrors s:href=\"#sid12\"/><iNotifyComplete s:href=\"#sid13\"/>"
         "</ns2:NotifyInfo>"
         "<ns2:SimpleInteger s:id=\"sid10\"><iValue>6000</iValue></ns2:SimpleInteger>"
         "<ns2:SimpleInteger s:id=\"sid11\"><iValue>2</iValue></ns2:SimpleInteger>"
         "<ns2:SimpleBoolean s:id=\"sid12\"><iValue>1</iValue></ns2:SimpleBoolean>"
         "<ns2:SimpleBoolean s:id=\"sid13\"><iValue>0</iValue></ns2:SimpleBoolean>";
}

// Fixture for the tests that encode or parse XML; the suites written with plain TEST further down
// do neither.
class JobRecords : public XmlTest {};

}  // namespace

TEST_F(JobRecords, JobInfoIsWrittenInMemberOrderWithBase64Name) {
  JobInfo j = sampleJob();
  const std::string ns3 = kNs3;
  // The part of the written time that the four dates share; only the day before it differs.
  const std::string date = "T14:05:09.007Z01:00";
  // Builds the separate record behind a number's reference. For example, simple("Integer", 4, "5")
  // gives an ns3:SimpleInteger with id sid4 and iValue 5. The namespace declaration is repeated on
  // each such record.
  auto simple = [&](const char* type, int sid, const char* value) {
    return std::string("<ns3:Simple") + type + " s:id=\"sid" + std::to_string(sid) + "\" " + ns3 + "><iValue>" + value +
           "</iValue></ns3:Simple" + type + ">";
  };
  // Referenced records follow the request in the order their references were met, so the four of
  // NotifyInfo come after all those of JobInfo. Texts, dates and the plain numbers inside
  // JobStatus and JobError stand in place and use up no sid. The name "abc" becomes YWJj, and the
  // percentage has six decimals.
  EXPECT_EQ(written(j),
            "<s:Body><req><info s:href=\"#sid1\"/></req>"
            "<ns3:JobInfo s:id=\"sid1\" " +
                ns3 +
                "><iID s:href=\"#sid2\"/><iBatchID s:href=\"#sid3\"/>"
                "<iService>Render</iService><iPriority s:href=\"#sid4\"/><iState s:href=\"#sid5\"/>"
                "<iProvider>render-1</iProvider><iPreferredProvider>render-2</iPreferredProvider>"
                "<iConsumer>desk-7</iConsumer><iUser>ann</iUser><iName>YWJj</iName><iIgnoreResults s:href=\"#sid6\"/>"
                "<iStartTime>2013-11-01" +
                date + "</iStartTime><iSubmitTime>2013-11-02" + date +
                "</iSubmitTime>"
                "<iStateTime>2013-11-03" +
                date + "</iStateTime><iCompleteTime>2013-11-04" + date +
                "</iCompleteTime>"
                "<iStatus s:href=\"#sid7\"/><iErr s:href=\"#sid8\"/><iNotify s:href=\"#sid9\"/></ns3:JobInfo>"
                "<ns3:JobID s:id=\"sid2\" " +
                ns3 +
                "><iID>j-1</iID></ns3:JobID>"
                "<ns3:JobID s:id=\"sid3\" " +
                ns3 + "><iID>b-1</iID></ns3:JobID>" + simple("Integer", 4, "5") + simple("Integer", 5, "2") +
                simple("Boolean", 6, "1") + "<ns3:JobStatus s:id=\"sid7\" " + ns3 +
                "><iPercentDone>40.000000</iPercentDone>"
                "<iMillisecondsLeft>1500</iMillisecondsLeft><iItemsDone>4</iItemsDone><iTotalItems>10</iTotalItems>"
                "<iStatusName>rendering</iStatusName><iStatusDetail>frame 4</iStatusDetail></ns3:JobStatus>"
                "<ns3:JobError s:id=\"sid8\" " +
                ns3 +
                "><iDescription>disk full</iDescription>"
                "<iSeverity>3</iSeverity></ns3:JobError>"
                "<ns3:NotifyInfo s:id=\"sid9\" " +
                ns3 +
                "><iAddress>desk-7.example.org</iAddress>"
                "<iPort s:href=\"#sid10\"/><iType s:href=\"#sid11\"/><iNotifyErrors s:href=\"#sid12\"/>"
                "<iNotifyComplete s:href=\"#sid13\"/></ns3:NotifyInfo>" +
                simple("Integer", 10, "6000") + simple("Integer", 11, "2") + simple("Boolean", 12, "1") +
                simple("Boolean", 13, "0") + "</s:Body>");
  EXPECT_STREQ(j.getName(), "abc");  // the object keeps the plain name

  // Written again, the numbers ask for the simple form anew.
  EXPECT_EQ(written(j).find("<iState>"), std::string::npos);
}

TEST_F(JobRecords, DefaultJobInfoWritesStateZeroSimpleAndNonNullNestedRecords) {
  JobInfo j;
  const std::string xml = written(j);
  EXPECT_NE(xml.find("<iName></iName>"), std::string::npos);  // an empty name is an empty text
  // iState is the fifth member and its simple integer the fourth reference.
  EXPECT_NE(xml.find("<iState s:href=\"#sid5\"/>"), std::string::npos);
  // The record itself takes sid1, then iID, iBatchID and iPriority take sid2 to sid4, which leaves
  // sid5 for iState. iService is plain text and is not counted. A state of zero must still be
  // written out as a value.
  EXPECT_NE(xml.find(std::string("<ns3:SimpleInteger s:id=\"sid5\" ") + kNs3 + "><iValue>0</iValue>"),
            std::string::npos);
  // Untouched nested records must go out as references to real records and not as null marks. The
  // search stops at "#sid" so that it does not depend on their numbers.
  for (const char* member : {"iStatus", "iErr", "iNotify"}) {
    SCOPED_TRACE(member);
    EXPECT_NE(xml.find(std::string("<") + member + " s:href=\"#sid"), std::string::npos);
    EXPECT_EQ(xml.find(std::string("<") + member + " xsi:null"), std::string::npos);
  }
  EXPECT_NE(xml.find("<iItemsDone>0</iItemsDone>"), std::string::npos);
  EXPECT_NE(xml.find("<iSeverity>0</iSeverity>"), std::string::npos);
  EXPECT_NE(xml.find("<iAddress></iAddress>"), std::string::npos);
}

TEST_F(JobRecords, JobInfoReadsABrokerReplyWithEveryMember) {
  JobInfo j;
  // YWJj is the Base64 form of "abc", so the name check below also proves that decoding takes
  // place.
  readInto(j, replyJob("<iName>YWJj</iName>"));
  EXPECT_STREQ(j.getID().getID(), "j-1");
  EXPECT_STREQ(j.getBatchID().getID(), "b-1");
  EXPECT_STREQ(j.getService(), "Render");
  EXPECT_EQ(j.getPriority(), 5);
  EXPECT_EQ(j.getState(), JobInfo::JOB_STATE_PROCESSING);
  EXPECT_STREQ(j.getProvider(), "render-1");
  EXPECT_STREQ(j.getPreferredProvider(), "render-2");
  EXPECT_STREQ(j.getConsumer(), "desk-7");
  EXPECT_STREQ(j.getUser(), "ann");
  EXPECT_STREQ(j.getName(), "abc");
  EXPECT_TRUE(j.getIgnoreResults());
  EXPECT_TRUE(j.getStartTime() == fixedDate(1));
  EXPECT_TRUE(j.getSubmitTime() == fixedDate(2));
  EXPECT_TRUE(j.getStateTime() == fixedDate(3));
  EXPECT_TRUE(j.getCompleteTime() == fixedDate(4));
  // An exact comparison works here because 40.0 has an exact binary form and the text "40.000000"
  // loses nothing.
  EXPECT_EQ(j.getJobStatus().getPercentDone(), 40.0);
  EXPECT_EQ(j.getJobStatus().getMillisecondsLeft(), 1500);
  EXPECT_EQ(j.getJobStatus().getItemsDone(), 4);
  EXPECT_EQ(j.getJobStatus().getTotalItems(), 10);
  EXPECT_STREQ(j.getJobStatus().getStatusName(), "rendering");
  EXPECT_STREQ(j.getJobStatus().getStatusDetail(), "frame 4");
  EXPECT_STREQ(j.getJobError().getDescription(), "disk full");
  EXPECT_EQ(j.getJobError().getSeverity(), 3);
  EXPECT_STREQ(j.getNotify().getAddress(), "desk-7.example.org");
  EXPECT_EQ(j.getNotify().getPort(), 6000);
  EXPECT_TRUE(j.getNotify().isPopUp());
  EXPECT_TRUE(j.getNotify().notifyOnErrors());
  EXPECT_FALSE(j.getNotify().notifyOnCompletion());
  // The single checks above tell which member went wrong; this one ties the hand-written reply to
  // sampleJob as a whole.
  EXPECT_TRUE(j == sampleJob());

  // What the record writes reads back as the same record.
  std::string xml = written(j);
  // The wrapper in readInto declares the reply prefix ns2, so the written prefix is renamed. The
  // replacement has the same length and contains no "ns3:", so the loop ends. Declarations of the
  // form xmlns:ns3= have no colon after ns3 and are left alone.
  for (std::string::size_type at; (at = xml.find("ns3:")) != std::string::npos;) xml.replace(at, 4, "ns2:");
  JobInfo back;
  // Here info lies deeper, inside the body and request elements, and is still found by its tag
  // name.
  readInto(back, xml);
  EXPECT_TRUE(back == j);
}

// A reused record that held "hello world" must not Base64-decode that plain
// text again when the reply's name element is empty or missing.
TEST_F(JobRecords, ReusedJobInfoReadsEmptyOrMissingNameAsEmpty) {
  // One form of the name element, with the text and null flag expected after reading it into a
  // used record.
  struct Case {
    const char* what;
    const char* nameElement;
    const char* name;
    bool null;
  };
  // Only the missing element leaves the name null. An element that is present gives a non-null
  // empty text even when it carries the null mark.
  const Case cases[] = {
      {"text", "<iName>YWJj</iName>", "abc", false},
      {"empty element", "<iName/>", "", false},
      {"empty element with end tag", "<iName></iName>", "", false},
      {"null-marked element", "<iName xsi:null=\"1\"/>", "", false},
      {"missing element", "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JobInfo j;
    // This old value contains a space and is not Base64 text, so decoding it by mistake would not
    // give back a sensible name.
    j.setName(JexString("hello world"));
    readInto(j, replyJob(c.nameElement));
    EXPECT_STREQ(j.getName(), c.name);
    // The text is "" for an empty and for a missing element alike; the null flag is what tells
    // them apart.
    EXPECT_EQ(j.getName().isNull(), c.null);
    EXPECT_STREQ(j.getUser(), "ann");  // the members around it are read as usual
    EXPECT_TRUE(j.getIgnoreResults());
  }
  // A name read after a missing one is no longer null, as a message body.
  JobInfo j;
  readInto(j, replyJob(""));
  ASSERT_TRUE(j.getName().isNull());
  // The same object is read twice on purpose: the null flag left by the first reply has to be
  // cleared by the second.
  readInto(j, replyJob("<iName>YWJj</iName>"));
  EXPECT_STREQ(j.getName(), "abc");
  EXPECT_FALSE(j.getName().isNull());
}

// A plain text member read from an empty element is the empty text, not
// what the reused record held before (a second call would otherwise show the
// first call's value as its own).
TEST_F(JobRecords, ReusedJobInfoReadsAnEmptyTextMemberAsEmpty) {
  const std::string full = replyJob("<iName>YWJj</iName>");
  const std::string provider = "<iProvider>render-1</iProvider>";
  // The three spellings of an element without text must give the same result.
  for (const char* empty : {"<iProvider/>", "<iProvider></iProvider>", "<iProvider xsi:null=\"1\"/>"}) {
    JobInfo j;
    readInto(j, full);
    ASSERT_STREQ(j.getProvider(), "render-1");
    std::string emptied = full;
    // The search text starts with "<iProvider>", so it cannot match inside iPreferredProvider. If
    // replyJob changes this value, provider must follow: find would return npos and replace would
    // throw.
    emptied.replace(emptied.find(provider), provider.size(), empty);
    readInto(j, emptied);
    EXPECT_STREQ(j.getProvider(), "") << empty;
    EXPECT_FALSE(j.getProvider().isNull()) << empty;
    EXPECT_STREQ(j.getService(), "Render");
  }
}

TEST_F(JobRecords, JobInfoReadsTheInPlaceFormOfListEntries) {
  // The vector is allocated here and filled through the list, and it is released by
  // deleteOUTVector at the end of the test.
  std::vector<BaseConstruct*>* jobs = JexList::getNewOUTVector();
  JexVector list(jobs);
  list.setTagName("JobInfo");
  // The vector holds base pointers, so the class name has to say which record type the entries
  // are. The same name is passed when they are deleted.
  list.setClassName("JobInfo");
  // The list arrives as a complete XML document inside CDATA, which the outer parse sees as mere
  // text. Inside it, nested records and numbers sit directly in their member, as in iPriority with
  // its iValue, instead of behind an href.
  const std::string text =
      std::string("<info ") + kReplyNamespaces +
      "><![CDATA[<?xml version='1.0' encoding='UTF-8'?><com.zarq.jex.utils.JobInfoList><iList>"
      "<vectorOfcom.zarq.jex.utils.JobInfo>"
      "<com.zarq.jex.utils.JobInfo><iID><iID>j-1</iID></iID><iPriority><iValue>4</iValue></iPriority>"
      "<iState><iValue>3</iValue></iState><iName>YWJj</iName><iStatus><iPercentDone>100.000000</iPercentDone>"
      "</iStatus><iNotify><iPort><iValue>5603</iValue></iPort></iNotify></com.zarq.jex.utils.JobInfo>"
      "<com.zarq.jex.utils.JobInfo><iID><iID>j-2</iID></iID><iName></iName></com.zarq.jex.utils.JobInfo>"
      "</vectorOfcom.zarq.jex.utils.JobInfo></iList></com.zarq.jex.utils.JobInfoList>]]></info>";
  DOM_Document doc = parseReply(text);
  list.decode(doc.getDocumentElement());
  // An assertion that stops the test, because the lines below index both entries.
  ASSERT_EQ(jobs->size(), 2u);
  // The cast relies on the class name set above, which makes the entries JobInfo objects. Both
  // references point into the vector's records and must not be used after deleteOUTVector.
  const auto& first = *static_cast<JobInfo*>((*jobs)[0]);
  const auto& second = *static_cast<JobInfo*>((*jobs)[1]);
  EXPECT_STREQ(first.getID().getID(), "j-1");
  EXPECT_EQ(first.getPriority(), 4);
  EXPECT_EQ(first.getState(), JobInfo::JOB_STATE_DONE);
  EXPECT_STREQ(first.getName(), "abc");
  EXPECT_EQ(first.getJobStatus().getPercentDone(), 100.0);
  EXPECT_EQ(first.getNotify().getPort(), NotifyInfo::POPUP_PORT);
  EXPECT_STREQ(second.getID().getID(), "j-2");
  EXPECT_STREQ(second.getName(), "");
  EXPECT_TRUE(second.getService().isNull());  // missing members are marked null
  JexList::deleteOUTVector(jobs, "JobInfo");
}

TEST(JobInfo, EqualityCoversEveryMember) {
  // Each entry moves one member away from its value in sampleJob, for instance priority 5 to 6 or
  // a date to day 9. A new member of JobInfo needs a value there and an entry here, or its place
  // in the comparison goes untested.
  const std::vector<std::pair<const char*, std::function<void(JobInfo&)>>> changes = {
      {"iID", [](JobInfo& j) { j.setID(JobID(JexString("j-2"))); }},
      {"iBatchID", [](JobInfo& j) { j.setBatchID(JobID(JexString("b-2"))); }},
      {"iService", [](JobInfo& j) { j.setService(JexString("Print")); }},
      {"iPriority", [](JobInfo& j) { j.setPriority(6); }},
      {"iState", [](JobInfo& j) { j.setState(JobInfo::JOB_STATE_DONE); }},
      {"iProvider", [](JobInfo& j) { j.setProvider(JexString("x")); }},
      {"iPreferredProvider", [](JobInfo& j) { j.setPreferredProvider(JexString("x")); }},
      {"iConsumer", [](JobInfo& j) { j.setConsumer(JexString("desk-8")); }},
      {"iUser", [](JobInfo& j) { j.setUser(JexString("bob")); }},
      {"iName", [](JobInfo& j) { j.setName(JexString("abd")); }},
      {"iIgnoreResults", [](JobInfo& j) { j.setIgnoreResults(false); }},
      {"iStartTime", [](JobInfo& j) { j.setStartTime(fixedDate(9)); }},
      {"iSubmitTime", [](JobInfo& j) { j.setSubmitTime(fixedDate(9)); }},
      {"iStateTime", [](JobInfo& j) { j.setStateTime(fixedDate(9)); }},
      {"iCompleteTime", [](JobInfo& j) { j.setCompleteTime(fixedDate(9)); }},
      {"iStatus",
       [](JobInfo& j) {
         // Copying the nested record and changing one field shows that the comparison goes down
         // into JobStatus and looks at more than its first fields.
         JobStatus s(j.getJobStatus());
         s.setStatusDetail(JexString("frame 5"));
         j.setJobStatus(s);
       }},
      {"iErr", [](JobInfo& j) { j.setJobError(JobError(JexString("disk full"), 4)); }},
      {"iNotify",
       [](JobInfo& j) {
         NotifyInfo n(j.getNotify());
         n.setNotifyOnCompletion(true);
         j.setNotify(n);
       }},
  };
  const JobInfo base = sampleJob();
  for (const auto& change : changes) {
    SCOPED_TRACE(change.first);
    JobInfo other(base);
    // The untouched copy must be equal first; otherwise the inequality below could have another
    // cause than the change.
    EXPECT_TRUE(other == base);
    change.second(other);
    EXPECT_FALSE(other == base);
  }

  // Null flags and tag names take no part; assignment takes the null flag
  // but keeps the target's tag name.
  JobInfo copy(base);
  copy.setNull(true);
  EXPECT_TRUE(copy == base);
  JobInfo target;
  target.setTagName("mine");
  target = copy;
  EXPECT_TRUE(target.isNull());
  // getTagName copies the name into the caller's buffer.
  char tag[100];
  target.getTagName(tag);
  EXPECT_STREQ(tag, "mine");
}

TEST(JobInfo, ConstantsAndUncheckedSetters) {
  // These values travel as iState, so renumbering them would change what a reply means. PAUSED and
  // CANCELLED share 6, so a state of 6 cannot tell the two apart.
  EXPECT_EQ(JobInfo::JOB_STATE_UNKNOWN, -1);
  EXPECT_EQ(JobInfo::JOB_STATE_LIMBO, 0);
  EXPECT_EQ(JobInfo::JOB_STATE_QUEUED, 1);
  EXPECT_EQ(JobInfo::JOB_STATE_PROCESSING, 2);
  EXPECT_EQ(JobInfo::JOB_STATE_DONE, 3);
  EXPECT_EQ(JobInfo::JOB_STATE_ERROR, 4);
  EXPECT_EQ(JobInfo::JOB_STATE_PAUSED, 6);
  EXPECT_EQ(JobInfo::JOB_STATE_CANCELLED, 6);
  EXPECT_EQ(JobInfo::JOB_STATE_HISTORY, 1000);
  EXPECT_EQ(JobInfo().getState(), JobInfo::JOB_STATE_LIMBO);

  JobInfo j;
  // The setters store what they are given: an unlisted state, the largest int and percentages
  // outside 0 to 100 come back unchanged.
  j.setState(-77);
  j.setPriority(INT_MAX);
  EXPECT_EQ(j.getState(), -77);
  EXPECT_EQ(j.getPriority(), INT_MAX);
  JobStatus s;
  s.setPercentDone(150.0);
  EXPECT_EQ(s.getPercentDone(), 150.0);
  s.setPercentDone(-3.5);
  EXPECT_EQ(s.getPercentDone(), -3.5);

  // Only the total and the two texts come from the constructor; the count of items done starts at
  // 0.
  JobStatus given(12, JexString("queued"), JexString("behind 3"));
  EXPECT_EQ(given.getTotalItems(), 12);
  EXPECT_EQ(given.getItemsDone(), 0);
  EXPECT_STREQ(given.getStatusName(), "queued");
  EXPECT_STREQ(given.getStatusDetail(), "behind 3");
}

TEST(JobError, FatalBitKeepsTheOtherBits) {
  EXPECT_EQ(JobError::ERROR_SEVERITY_BENIGN, 0);
  // INT_MIN has just the sign bit set, so fatal is a flag on top of the severity and the lower
  // bits remain free for a code.
  EXPECT_EQ(JobError::ERROR_SEVERITY_FATAL, INT_MIN);
  EXPECT_STREQ(JobError::ERROR_MESSAGE_NOERROR, "");
  EXPECT_STREQ(JobError::ERROR_MESSAGE_ABORT, "User Abort");

  JobError e(JobError::ERROR_MESSAGE_ABORT, 5);
  EXPECT_FALSE(e.isFatal());
  e.setFatal(true);
  EXPECT_TRUE(e.isFatal());
  EXPECT_LT(e.getSeverity(), 0);
  // Setting the sign bit on 5 gives 0x80000005, a negative int. The cast allows a comparison with
  // the unsigned bit pattern.
  EXPECT_EQ(static_cast<unsigned>(e.getSeverity()), 0x80000005u);
  e.setFatal(true);  // setting it twice changes nothing
  EXPECT_EQ(static_cast<unsigned>(e.getSeverity()), 0x80000005u);
  // Clearing removes the sign bit alone, so the 5 given at the start comes back.
  e.setFatal(false);
  EXPECT_EQ(e.getSeverity(), 5);
  EXPECT_FALSE(e.isFatal());

  EXPECT_TRUE(JobError(JexString(""), JobError::ERROR_SEVERITY_FATAL).isFatal());
  EXPECT_FALSE(JobError(JexString(""), JobError::ERROR_SEVERITY_BENIGN).isFatal());
  // Each pair differs in one member, first the description and then the severity, so both must
  // take part in equality.
  EXPECT_FALSE(JobError(JexString("a"), 1) == JobError(JexString("b"), 1));
  EXPECT_FALSE(JobError(JexString("a"), 1) == JobError(JexString("a"), 2));
}

TEST(NotifyInfo, KindsAndPorts) {
  EXPECT_EQ(NotifyInfo::NONE, 0);
  EXPECT_EQ(NotifyInfo::EMAIL, 1);
  EXPECT_EQ(NotifyInfo::POPUP, 2);
  EXPECT_EQ(NotifyInfo::POPUP_PORT, 5603);

  NotifyInfo n;
  EXPECT_EQ(n.getType(), NotifyInfo::NONE);
  EXPECT_FALSE(n.isEMail());
  EXPECT_FALSE(n.isPopUp());
  // Without a port argument the pop-up ends up with POPUP_PORT, 5603.
  n.setPopUp(JexString("desk-7"));
  EXPECT_TRUE(n.isPopUp());
  EXPECT_FALSE(n.isEMail());
  EXPECT_EQ(n.getPort(), 5603);
  EXPECT_STREQ(n.getAddress(), "desk-7");
  // Switching to e-mail replaces the kind and the address together, so the object is one kind at a
  // time; the port is not touched.
  n.setEMail(JexString("ann@example.org"));
  EXPECT_TRUE(n.isEMail());
  EXPECT_FALSE(n.isPopUp());
  EXPECT_EQ(n.getPort(), 5603);  // kept
  EXPECT_STREQ(n.getAddress(), "ann@example.org");
  n.setPopUp(JexString("desk-8"), 7000);
  EXPECT_EQ(n.getPort(), 7000);
  EXPECT_EQ(n.getType(), NotifyInfo::POPUP);

  NotifyInfo onErrors;
  onErrors.setNotifyOnErrors(true);
  NotifyInfo onCompletion;
  onCompletion.setNotifyOnCompletion(true);
  // Each object has exactly one flag set, so a comparison that only asked whether some flag was on
  // would wrongly call them equal.
  EXPECT_FALSE(onErrors == onCompletion);
  NotifyInfo both(onErrors);
  both.setNotifyOnCompletion(true);
  // These two agree on the error flag and differ only in completion, which proves that the
  // completion flag is compared on its own.
  EXPECT_FALSE(both == onErrors);
}
