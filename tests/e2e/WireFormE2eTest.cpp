// Texts between the library's local text (Mac OS Roman) and the broker's
// UTF-8, watched on the wire with a raw client of the same broker: plain
// texts travel as UTF-8 and come back equal; Base64 texts carry the local
// bytes unchanged; a text read from the broker and sent back unchanged
// arrives unchanged.
#include "ReplyDoc.h"
#include "support/E2eFixture.h"

using namespace jextest;

namespace {

// "Muñoz Zoë Ærø €" as local text and as UTF-8.
const std::string kLocalName = "Mu\x96oz Zo\x91 \xae r\xbf \xdb";
const std::string kUtf8Name = "Mu\xc3\xb1oz Zo\xc3\xab \xc3\x86 r\xc3\xb8 \xe2\x82\xac";

class E2eWireForm : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    carol = newUser("carol");
    adminId = str(admin.getID());
  }
  // The user record as the broker sends it, read by the raw client.
  jexbroker::Node rawUser(const char* user) {
    return raw.call(jexbroker::Req("GetUserInfo").conn(adminId).text("userName", user)).member("info");
  }
  UserInfo libraryUser(const char* user) {
    JexString name(user);
    UserInfo info;
    EXPECT_EQ(wire(proxy.GetUserInfo(admin, name, &info)), "NOERR");
    return info;
  }

  ConnectionID carol;
  std::string adminId;
};

TEST_F(E2eWireForm, RealNameTravelsAsUtf8AndComesBackEqual) {
  UserInfo mine;
  mine.setUserName(JexString("carol"));
  mine.setRealName(JexString(kLocalName.c_str()));
  mine.setEMailAddress(JexString("carol@example.org"));
  JexString carolName("carol");
  ASSERT_EQ(wire(proxy.SetUserInfo(carol, carolName, mine)), "NOERR");
  EXPECT_EQ(rawUser("carol").child("iRealName").text(), kUtf8Name);
  EXPECT_EQ(str(libraryUser("carol").getRealName()), kLocalName);
  // The same in a list, whose entries travel in a CDATA-wrapped document.
  Out users("UserInfo");
  ASSERT_EQ(wire(proxy.ListUsersInfo(admin, users.get())), "NOERR");
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(str(users.entry<UserInfo>(1).getRealName()), kLocalName);
}

TEST_F(E2eWireForm, TextsReadFromTheBrokerGoBackUnchanged) {
  // Set by another client in UTF-8; read through the library and sent back
  // as it was read.
  jexbroker::TUser u;
  u.name = "carol";
  u.realName = kUtf8Name;
  u.email = "<carol> & \"co\"";
  u.phone = "tab\there";
  ASSERT_EQ(raw.result(jexbroker::Req("SetUserInfo").conn(adminId).text("userName", "carol").userInfo("info", u)),
            "NOERR");
  UserInfo read = libraryUser("carol");
  EXPECT_EQ(str(read.getRealName()), kLocalName);
  EXPECT_STREQ(read.getEMailAddress(), "<carol> & \"co\"");
  JexString carolName("carol");
  ASSERT_EQ(wire(proxy.SetUserInfo(admin, carolName, read)), "NOERR");
  jexbroker::Node after = rawUser("carol");
  EXPECT_EQ(after.child("iRealName").text(), kUtf8Name);
  EXPECT_EQ(after.child("iEMailAddress").text(), u.email);
  EXPECT_EQ(after.child("iPhone").text(), u.phone);
}

// Line ends inside texts: the broker keeps a carriage return, so the
// library must send one in a form the broker's parser does not turn into a
// line feed.
TEST_F(E2eWireForm, CarriageReturnsSurviveTheRoundTrip) {
  const std::string text = "one\r\ntwo\rthree\n";
  UserInfo mine;
  mine.setRealName(JexString(text.c_str()));
  JexString carolName("carol");
  ASSERT_EQ(wire(proxy.SetUserInfo(carol, carolName, mine)), "NOERR");
  EXPECT_EQ(rawUser("carol").child("iRealName").text(), text);
  UserInfo read = libraryUser("carol");
  EXPECT_EQ(str(read.getRealName()), text);
  ASSERT_EQ(wire(proxy.SetUserInfo(admin, carolName, read)), "NOERR");
  EXPECT_EQ(str(libraryUser("carol").getRealName()), text);

  // The same inside a CDATA-wrapped document (a service description) and
  // in Connect, whose request has its line feeds turned into CR LF.
  std::vector<BaseConstruct*> types;
  ServiceInfo service(&types);
  service.setUIDescription(JexString(text.c_str()));
  JexString render("render");
  ASSERT_EQ(wire(proxy.AddService(admin, render, service)), "NOERR");
  std::vector<BaseConstruct*> readTypes;
  ServiceInfo readService(&readTypes);
  ASSERT_EQ(wire(proxy.GetServiceInfo(admin, render, &readService)), "NOERR");
  EXPECT_EQ(str(readService.getUIDescription()), text);

  ConnectionInfo info;
  info.setType(ConnectionInfo::USER);
  info.setUserName(JexString("carol"));
  info.setPassword(Password(JexString("carol-pw")));
  info.setApplication(JexString("app\r\nname"));
  ConnectionID id;
  ASSERT_EQ(wire(proxy.Connect(&id, info)), "NOERR");
  ConnectionInfo described;
  ConnectionID asked(id);
  ASSERT_EQ(wire(proxy.GetConnectionInfo(id, asked, &described)), "NOERR");
  EXPECT_EQ(str(described.getApplication()), "app\r\nname");
}

TEST_F(E2eWireForm, JobNameCarriesTheLocalBytesInBase64) {
  addUser("worker", "worker-pw");
  addService("render");
  addProvider("render", "p1");
  const std::string name = "R\x8esum\x8e \xa5 <&>";
  Params none;
  JobInfo info;
  info.setName(JexString(name.c_str()));
  JobID id = submitJob(carol, "render", info, none);
  jexbroker::ReplyDoc rawJob = raw.call(jexbroker::Req("GetJobInfo").conn(adminId).jobId("jobID", str(id.getID())));
  EXPECT_EQ(rawJob.member("jobInfo").child("iName").text(), jexbroker::b64(name));
  EXPECT_EQ(str(jobInfo(id).getName()), name);

  // Read in a list and sent back in SetJobInfo as it was read: the record
  // holds local text, which goes out unchanged.
  JobInfo filter;
  Out listed("JobInfo");
  ASSERT_EQ(wire(proxy.ListJobsInfo(carol, filter, listed.get())), "NOERR");
  ASSERT_EQ(listed.size(), 1u);
  JobInfo& entry = listed.entry<JobInfo>(0);
  EXPECT_EQ(str(entry.getName()), name);
  entry.setPriority(4);
  JobID asked(id);
  ASSERT_EQ(wire(proxy.SetJobInfo(carol, asked, entry)), "NOERR");
  EXPECT_EQ(str(entry.getName()), name);
  JobInfo after = jobInfo(id);
  EXPECT_EQ(str(after.getName()), name);
  EXPECT_EQ(after.getPriority(), 4);
  EXPECT_EQ(raw.call(jexbroker::Req("GetJobInfo").conn(adminId).jobId("jobID", str(id.getID())))
                .member("jobInfo")
                .child("iName")
                .text(),
            jexbroker::b64(name));

  // The same name filled in by the caller as UTF-8 is converted, in place.
  JexString utf8Name(entry.getName());
  entry.setName(utf8Name.convertToUTF8());
  ASSERT_EQ(wire(proxy.SetJobInfo(carol, asked, entry)), "NOERR");
  EXPECT_EQ(str(entry.getName()), name);
  EXPECT_EQ(str(jobInfo(id).getName()), name);
}

// A filter made from a record read from the broker (local text) matches
// that record: the job's non-ASCII name read back finds the job.
TEST_F(E2eWireForm, FilterFromARecordReadMatches) {
  addUser("worker", "worker-pw");
  addService("render");
  addProvider("render", "p1");
  Params none;
  JobInfo info;
  info.setName(JexString("R\x8esum\x8e"));
  JobID id = submitJob(carol, "render", info, none);
  JobInfo other;
  other.setName(JexString("other"));
  submitJob(carol, "render", other, none);
  JobInfo filter;
  filter.setName(jobInfo(id).getName());
  Out listed("JobID");
  ASSERT_EQ(wire(proxy.ListJobs(carol, filter, listed.get())), "NOERR");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(str(listed.entry<JobID>(0).getID()), str(id.getID()));
  EXPECT_EQ(str(filter.getName()), "R\x8esum\x8e");
}

}  // namespace
