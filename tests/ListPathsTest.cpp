// The one pass over list documents against the parser: for each document of
// the table, the entries read with the pass allowed equal those read
// through the parser alone (member for member, as the library writes them
// again, or both refuse), and the pass takes exactly the documents of the
// form it is meant for.
#include <gtest/gtest.h>

#include <string>

#include "support/ListPaths.h"

using namespace jextest;

namespace {

const std::string kDeclaration = "<?xml version='1.0' encoding='UTF-8'?>";

std::string listOf(const std::string& cls, const std::string& entries, const std::string& root = "") {
  const std::string rootName = "com.zarq.jex.utils." + (root.empty() ? cls : root) + "List";
  return kDeclaration + "<" + rootName + "><iList><vectorOfcom.zarq.jex.utils." + cls + ">" + entries +
         "</vectorOfcom.zarq.jex.utils." + cls + "></iList></" + rootName + ">";
}

std::string entry(const std::string& cls, const std::string& members) {
  return "<com.zarq.jex.utils." + cls + ">" + members + "</com.zarq.jex.utils." + cls + ">";
}

// A JobInfo's members as the broker writes them; each named piece can be
// replaced.
std::string jobMembers(const std::string& id = "<iID><iID>J1</iID></iID>",
                       const std::string& priority = "<iPriority><iValue>5</iValue></iPriority>",
                       const std::string& name = "<iName>Zmlyc3Q=</iName>",
                       const std::string& start = "<iStartTime>2024-05-01T12:00:00.000Z02:00</iStartTime>",
                       const std::string& status = "<iStatus><iPercentDone>12.5</iPercentDone><iMillisecondsLeft>"
                                                   "900</iMillisecondsLeft><iItemsDone>4</iItemsDone><iTotalItems>"
                                                   "8</iTotalItems><iStatusName>running</iStatusName><iStatusDetail>"
                                                   "a &amp; b &#233;</iStatusDetail></iStatus>") {
  return id + "<iBatchID><iID></iID></iBatchID><iService>render</iService>" + priority +
         "<iState><iValue>3</iValue></iState><iProvider>p1</iProvider><iPreferredProvider/><iConsumer>demo-app"
         "</iConsumer><iUser>alice</iUser>" +
         name + "<iIgnoreResults><iValue>1</iValue></iIgnoreResults>" + start +
         "<iSubmitTime>2024-05-01T12:00:00.000Z00:00</iSubmitTime><iStateTime>2024-05-01T12:00:01.000Z-05:00"
         "</iStateTime><iCompleteTime>1970-01-01T00:00:00.000Z00:00</iCompleteTime>" +
         status +
         "<iErr><iDescription>none</iDescription><iSeverity>0</iSeverity></iErr><iNotify><iAddress>a@b</iAddress>"
         "<iPort><iValue>25</iValue></iPort><iType><iValue>1</iValue></iType><iNotifyErrors><iValue>1</iValue>"
         "</iNotifyErrors><iNotifyComplete><iValue>0</iValue></iNotifyComplete></iNotify>";
}

std::string jobs(const std::string& members) {
  return listOf("JobInfo", entry("JobInfo", members) + entry("JobInfo", jobMembers()));
}

TEST(ListPaths, BothPathsReadTheSameEntries) {
  const std::string users = entry("UserInfo",
                                  "<iUserName>alice</iUserName><iIsAdmin><iValue>1</iValue></iIsAdmin><iRealName>Al"
                                  "ice Mu\xc3\xb1oz</iRealName><iEMailAddress>a@example.org</iEMailAddress><iPhone/>");
  const std::string message = entry("MessageInfo",
                                    "<iID><iID>M1</iID></iID><iFrom><iRecipientName>bob</iRecipientName><iServiceName>"
                                    "</iServiceName><iType>0</iType></iFrom><iTo><iRecipientName>p1</iRecipientName>"
                                    "<iServiceName>render</iServiceName><iType>1</iType></iTo><iBody>aGk=</iBody>"
                                    "<iType><iType>PAUSE_JOB</iType></iType>");
  struct Case {
    const char* what;
    const char* className;
    std::string text;
    bool streamed;  // whether the pass takes it
    bool raises;    // whether both refuse it
  } cases[] = {
      // The broker's form, with what the form allows in texts.
      {"jobs as the broker writes them", "JobInfo", jobs(jobMembers()), true, false},
      {"texts, empty and not", "string",
       listOf("string", "<string>alice</string><string>b\xc3\xb6" "b &lt;&gt;&apos;&quot;</string><string/>"
                        "<string></string>"),
       true, false},
      {"identifiers", "JobID", listOf("JobID", entry("JobID", "<iID>J1</iID>") + entry("JobID", "<iID/>")), true,
       false},
      {"users without passwords", "UserInfo", listOf("UserInfo", users + users), true, false},
      {"parameter types", "ParameterType",
       listOf("ParameterType", entry("ParameterType", "<iType>INTEGER</iType><iPrimitiveType>INT</iPrimitiveType>")),
       true, false},
      {"no entries", "JobInfo", listOf("JobInfo", ""), true, false},
      {"an empty entry and empty members", "JobInfo",
       listOf("JobInfo", "<com.zarq.jex.utils.JobInfo/>" +
                             entry("JobInfo", jobMembers("<iID/>", "<iPriority/>", "<iName/>", "<iStartTime/>",
                                                         "<iStatus></iStatus>"))),
       true, false},
      {"numbers without the simple form, dates that are no dates", "JobInfo",
       jobs(jobMembers("<iID><iID>J1</iID></iID>", "<iPriority>7</iPriority>", "<iName>!!</iName>",
                       "<iStartTime>soon</iStartTime>")),
       true, false},
      {"white space around the document", "JobID",
       "\n" + listOf("JobID", entry("JobID", "<iID> J1 </iID>")).substr(kDeclaration.size()) + "\n\t", true, false},
      {"the declaration in double quotes", "JobID",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" +
           listOf("JobID", entry("JobID", "<iID>J1</iID>")).substr(kDeclaration.size()),
       true, false},
      // Beyond the form: the parser reads them.
      {"a member whose name stands inside an earlier one", "MessageInfo", listOf("MessageInfo", message), false,
       false},
      {"a missing member whose name stands elsewhere", "JobInfo", jobs(jobMembers("")), false, false},
      {"members out of order", "JobInfo",
       jobs("<iService>render</iService><iID><iID>J1</iID></iID>"), false, false},
      {"a null mark", "JobInfo", jobs(jobMembers("<iID xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:null=\"1\"/>")), false, false},
      {"a reference", "JobID", listOf("JobID", "<com.zarq.jex.utils.JobID xmlns:s=\"urn:s\" s:href=\"#sid1\"/>"), false, false},
      {"a comment", "JobID", listOf("JobID", entry("JobID", "<iID>J<!-- x -->1</iID>")), false, false},
      {"a CDATA section", "string", listOf("string", "<string><![CDATA[<a>]]></string>"), false, false},
      {"a carriage return", "string", listOf("string", "<string>a\r\nb</string>"), false, false},
      {"raw controls and U+FFFF, which texts may carry", "string",
       listOf("string", "<string>a\x01\xef\xbf\xbf</string>"), false, false},
      {"a member of an unknown name", "JobID", listOf("JobID", entry("JobID", "<iID>J1</iID><iOther/>")), false,
       false},
      {"text beside members", "JobID", listOf("JobID", entry("JobID", "x<iID>J1</iID>")), false, false},
      {"another root", "JobID", listOf("JobID", entry("JobID", "<iID>J1</iID>"), "Other"), false, false},
      {"entries of the parameter class (read from the tree only)", "Parameter",
       listOf("Parameter", entry("Parameter", "<iName>height</iName><iValue>480</iValue>")), false, false},
      // Refused by both.
      {"\"]]>\" in a text", "string", listOf("string", "<string>a]]>b</string>"), false, true},
      {"an undefined entity", "string", listOf("string", "<string>&nbsp;</string>"), false, true},
      {"a reference to no character", "string", listOf("string", "<string>&#1;</string>"), false, true},
      {"an unclosed element", "JobID",
       listOf("JobID", entry("JobID", "<iID>J1</iID>")).substr(0, kDeclaration.size() + 60), false, true},
      {"markup after the document", "JobID", listOf("JobID", "") + "<more/>", false, true},
  };
  for (const Case& k : cases) {
    const DOM_Element member = listMember(k.text);
    const ListOutcome passed = decodeListMember(member, k.className, true);
    const ListOutcome parsed = decodeListMember(member, k.className, false);
    EXPECT_TRUE(passed.sameResult(parsed)) << k.what << "\npass:   " << passed.written << "\nparser: "
                                           << parsed.written;
    EXPECT_EQ(passed.streamed, k.streamed) << k.what;
    EXPECT_FALSE(parsed.streamed) << k.what;
    EXPECT_EQ(parsed.raised, k.raises) << k.what << ": " << parsed.error;
  }
}

}  // namespace
