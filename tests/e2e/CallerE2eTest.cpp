// What every operation shares: the caller's connection is checked
// (unknown, ended by Disconnect, expired), and requests the library would
// never send get the SOAP codes.
#include <chrono>
#include <functional>
#include <thread>

#include "ReplyDoc.h"
#include "support/E2eFixture.h"

using namespace e2e;

namespace {

// Arguments for calling any operation; their values do not matter here.
struct AnyArguments {
  JexString a{"render"}, b{"p1"}, c{"host"}, d{"app"};
  JobID job{JexString("J1")};
  MessageID message{JexString("M1")};
  ConnectionID other{JexString("0123456789abcdef0123456789abcdef")};
  Password password{JexString("secret"), false};
  ConnectionInfo connection;
  UserInfo user;
  JobInfo jobInfo;
  NotifyInfo notify;
  ProviderInfo provider;
  Recipient recipient;
  MessageInfo messageInfo;
  std::vector<BaseConstruct*> v1, v2, v3, v4, v5, v6;
  JobParameterList params{&v1};
  ServiceParameterList in{&v2}, out{&v3};
  ServiceInfo service{&v4};
  Profile profile{&v5};
  JobStuffList batch{&v6};
};

using Operation = std::function<const JexResult&(BrokerProxy&, ConnectionID&, AnyArguments&)>;
struct NamedOperation {
  const char* name;
  Operation call;
};

// Each operation but Connect, with its list output (if any) freed after the call.
std::vector<NamedOperation> allOperations() {
  using P = BrokerProxy;
  using C = ConnectionID;
  using A = AnyArguments;
  auto list = [](const char* cls, auto op) {
    return [cls, op](P& p, C& c, A& x) -> const JexResult& {
      Out v(cls);
      v.addStale();
      const JexResult& r = op(p, c, x, v.get());
      EXPECT_FALSE(v.holdsStale());
      EXPECT_EQ(v.size(), 0u);
      return r;
    };
  };
  using V = BrokerProxy::OutVector*;
  return {
      {"Heartbeat", [](P& p, C& c, A&) -> const JexResult& { return p.Heartbeat(c); }},
      {"Disconnect", [](P& p, C& c, A&) -> const JexResult& { return p.Disconnect(c); }},
      {"GetConnectionInfo", [](P& p, C& c, A& x) -> const JexResult& { return p.GetConnectionInfo(c, x.other, &x.connection); }},
      {"ChangePassword", [](P& p, C& c, A& x) -> const JexResult& { return p.ChangePassword(c, x.a, x.password); }},
      {"GetUserInfo", [](P& p, C& c, A& x) -> const JexResult& { return p.GetUserInfo(c, x.a, &x.user); }},
      {"DeleteUser", [](P& p, C& c, A& x) -> const JexResult& { return p.DeleteUser(c, x.a); }},
      {"AddUser", [](P& p, C& c, A& x) -> const JexResult& { return p.AddUser(c, x.a, x.password, x.user); }},
      {"SetUserInfo", [](P& p, C& c, A& x) -> const JexResult& { return p.SetUserInfo(c, x.a, x.user); }},
      {"ListUsers", list("JexString", [](P& p, C& c, A&, V v) -> const JexResult& { return p.ListUsers(c, v); })},
      {"ListUsersInfo", list("UserInfo", [](P& p, C& c, A&, V v) -> const JexResult& { return p.ListUsersInfo(c, v); })},
      {"ListConnectedUsers", list("JexString", [](P& p, C& c, A&, V v) -> const JexResult& { return p.ListConnectedUsers(c, v); })},
      {"AllocateJob", [](P& p, C& c, A& x) -> const JexResult& { return p.AllocateJob(c, x.a, x.jobInfo, 0, &x.job); }},
      {"AddJobParameters", [](P& p, C& c, A& x) -> const JexResult& { return p.AddJobParameters(c, x.job, x.params); }},
      {"KickOffJob", [](P& p, C& c, A& x) -> const JexResult& { return p.KickOffJob(c, x.job); }},
      {"SubmitJob", [](P& p, C& c, A& x) -> const JexResult& { return p.SubmitJob(c, x.a, x.jobInfo, x.params, &x.job); }},
      {"DeleteJob", [](P& p, C& c, A& x) -> const JexResult& { return p.DeleteJob(c, x.job); }},
      {"CancelJob", [](P& p, C& c, A& x) -> const JexResult& { return p.CancelJob(c, x.job); }},
      {"RestartJob", [](P& p, C& c, A& x) -> const JexResult& { return p.RestartJob(c, x.job); }},
      {"PauseJob", [](P& p, C& c, A& x) -> const JexResult& { return p.PauseJob(c, x.job); }},
      {"ResumeJob", [](P& p, C& c, A& x) -> const JexResult& { return p.ResumeJob(c, x.job); }},
      {"GetJobInfo", [](P& p, C& c, A& x) -> const JexResult& { return p.GetJobInfo(c, x.job, &x.jobInfo); }},
      {"SetJobInfo", [](P& p, C& c, A& x) -> const JexResult& { return p.SetJobInfo(c, x.job, x.jobInfo); }},
      {"GetJobParams", [](P& p, C& c, A& x) -> const JexResult& { return p.GetJobParams(c, x.job, &x.params); }},
      {"SetJobParams", [](P& p, C& c, A& x) -> const JexResult& { return p.SetJobParams(c, x.job, x.params); }},
      {"SubmitBatch", list("JobID", [](P& p, C& c, A& x, V v) -> const JexResult& { return p.SubmitBatch(c, x.a, x.batch, x.notify, v, &x.job); })},
      {"ListJobs", list("JobID", [](P& p, C& c, A& x, V v) -> const JexResult& { return p.ListJobs(c, x.jobInfo, v); })},
      {"ListJobsInfo", list("JobInfo", [](P& p, C& c, A& x, V v) -> const JexResult& { return p.ListJobsInfo(c, x.jobInfo, v); })},
      {"AcceptRequests", [](P& p, C& c, A& x) -> const JexResult& { return p.AcceptRequests(c, x.job, &x.jobInfo, &x.params); }},
      {"SubmitResults", [](P& p, C& c, A& x) -> const JexResult& { return p.SubmitResults(c, x.job, x.jobInfo, x.params); }},
      {"AcceptResults", [](P& p, C& c, A& x) -> const JexResult& { return p.AcceptResults(c, x.job, &x.jobInfo, &x.params); }},
      {"ListRequests", list("JobID", [](P& p, C& c, A&, V v) -> const JexResult& { return p.ListRequests(c, v); })},
      {"ListResults", list("JobID", [](P& p, C& c, A&, V v) -> const JexResult& { return p.ListResults(c, v); })},
      {"GetProviderInfo", [](P& p, C& c, A& x) -> const JexResult& { return p.GetProviderInfo(c, x.a, x.b, &x.provider); }},
      {"SetProviderInfo", [](P& p, C& c, A& x) -> const JexResult& { return p.SetProviderInfo(c, x.a, x.b, x.provider); }},
      {"AddProvider", [](P& p, C& c, A& x) -> const JexResult& { return p.AddProvider(c, x.a, x.b, x.c, x.d, x.provider); }},
      {"DeleteProvider", [](P& p, C& c, A& x) -> const JexResult& { return p.DeleteProvider(c, x.a, x.b); }},
      {"ListProviders", list("JexString", [](P& p, C& c, A& x, V v) -> const JexResult& { return p.ListProviders(c, x.a, v); })},
      {"ListConnectedProviders", list("JexString", [](P& p, C& c, A& x, V v) -> const JexResult& { return p.ListConnectedProviders(c, x.a, v); })},
      {"DeleteMessage", [](P& p, C& c, A& x) -> const JexResult& { return p.DeleteMessage(c, x.message); }},
      {"AcceptMessage", [](P& p, C& c, A& x) -> const JexResult& { return p.AcceptMessage(c, x.message, &x.messageInfo); }},
      {"GetMessageInfo", [](P& p, C& c, A& x) -> const JexResult& { return p.GetMessageInfo(c, x.message, &x.messageInfo); }},
      {"SubmitMessage", [](P& p, C& c, A& x) -> const JexResult& { return p.SubmitMessage(c, x.recipient, x.messageInfo); }},
      {"SubmitReply", [](P& p, C& c, A& x) -> const JexResult& { return p.SubmitReply(c, x.message, x.messageInfo); }},
      {"ListMessages", list("MessageID", [](P& p, C& c, A& x, V v) -> const JexResult& { return p.ListMessages(c, x.messageInfo, v); })},
      {"ListMyMessages", list("MessageID", [](P& p, C& c, A&, V v) -> const JexResult& { return p.ListMyMessages(c, v); })},
      {"GetServiceInputParameterList", [](P& p, C& c, A& x) -> const JexResult& { return p.GetServiceInputParameterList(c, x.a, &x.in); }},
      {"GetOfflineServiceInputParameterList", [](P& p, C& c, A& x) -> const JexResult& { return p.GetOfflineServiceInputParameterList(c, x.a, &x.in); }},
      {"GetRawServiceInputParameterList", [](P& p, C& c, A& x) -> const JexResult& { return p.GetRawServiceInputParameterList(c, x.a, &x.in); }},
      {"GetServiceOutputParameterList", [](P& p, C& c, A& x) -> const JexResult& { return p.GetServiceOutputParameterList(c, x.a, &x.out); }},
      {"GetServiceInfo", [](P& p, C& c, A& x) -> const JexResult& { return p.GetServiceInfo(c, x.a, &x.service); }},
      {"SetServiceInfo", [](P& p, C& c, A& x) -> const JexResult& { return p.SetServiceInfo(c, x.a, x.service); }},
      {"SetServiceParameterList", [](P& p, C& c, A& x) -> const JexResult& { return p.SetServiceParameterList(c, x.a, x.in, x.out); }},
      {"AddService", [](P& p, C& c, A& x) -> const JexResult& { return p.AddService(c, x.a, x.service); }},
      {"DeleteService", [](P& p, C& c, A& x) -> const JexResult& { return p.DeleteService(c, x.a); }},
      {"ListServices", list("JexString", [](P& p, C& c, A&, V v) -> const JexResult& { return p.ListServices(c, v); })},
      {"ListServicesInfo", list("ServiceInfo", [](P& p, C& c, A&, V v) -> const JexResult& { return p.ListServicesInfo(c, v); })},
      {"ListConnectedServices", list("JexString", [](P& p, C& c, A&, V v) -> const JexResult& { return p.ListConnectedServices(c, v); })},
      {"GetProfile", [](P& p, C& c, A& x) -> const JexResult& { return p.GetProfile(c, x.a, x.b, &x.profile); }},
      {"AddProfile", [](P& p, C& c, A& x) -> const JexResult& { return p.AddProfile(c, x.a, x.b, x.profile); }},
      {"UpdateProfile", [](P& p, C& c, A& x) -> const JexResult& { return p.UpdateProfile(c, x.a, x.b, x.profile); }},
      {"DeleteProfile", [](P& p, C& c, A& x) -> const JexResult& { return p.DeleteProfile(c, x.a, x.b); }},
      {"ListProfiles", list("JexString", [](P& p, C& c, A& x, V v) -> const JexResult& { return p.ListProfiles(c, x.a, v); })},
      {"ListProfilesInfo", list("Profile", [](P& p, C& c, A& x, V v) -> const JexResult& { return p.ListProfilesInfo(c, x.a, v); })},
  };
}

using E2eCaller = E2eTest;

TEST_F(E2eCaller, EveryOperationRefusesAnUnknownOrEndedConnection) {
  ConnectionID ended = connectUser("admin", kAdminPassword);
  ASSERT_EQ(wire(proxy.Disconnect(ended)), "NOERR");
  ConnectionID unknown(JexString("ffffffffffffffffffffffffffffffff"));
  ConnectionID empty(JexString(""));
  const auto operations = allOperations();
  ASSERT_EQ(operations.size(), 63u);  // the 64 operations but Connect
  for (ConnectionID* caller : {&unknown, &empty, &ended}) {
    for (const NamedOperation& op : operations) {
      AnyArguments x;
      ConnectionID id(*caller);
      EXPECT_EQ(wire(op.call(proxy, id, x)), "BAD_CONNECTION_ID")
          << op.name << " with \"" << static_cast<const char*>(caller->getID()) << "\"";
    }
  }
  // Nothing was done on the way: the administrator still has its connection
  // and the broker holds no job.
  EXPECT_EQ(wire(proxy.Heartbeat(admin)), "NOERR");
  Out jobs("JobID");
  JobInfo all;
  EXPECT_EQ(wire(proxy.ListJobs(admin, all, jobs.get())), "NO_JOBS");
}

// Requests the library cannot produce, sent raw.
TEST_F(E2eCaller, UnknownMethodAndMissingArgumentByRawRequest) {
  const std::string conn = static_cast<const char*>(admin.getID());
  jbt::ReplyDoc unknown = raw.call(jbt::Req("FrobnicateJob").conn(conn));
  EXPECT_EQ(unknown.result(), "SOAP_UNKNOWN_METHOD");
  EXPECT_EQ(unknown.responseName(), "ns2:FrobnicateJobResponse");

  EXPECT_EQ(raw.result(jbt::Req("GetUserInfo").conn(conn)), "SOAP_MISSING_PARAMETER");
  EXPECT_EQ(raw.result(jbt::Req("GetUserInfo").conn(conn).null("userName")), "SOAP_MISSING_PARAMETER");
  EXPECT_EQ(raw.result(jbt::Req("Heartbeat")), "SOAP_MISSING_PARAMETER");
  // Arguments are checked before the connection.
  EXPECT_EQ(raw.result(jbt::Req("GetUserInfo").conn("no-such-connection")), "SOAP_MISSING_PARAMETER");
  EXPECT_EQ(raw.result(jbt::Req("GetUserInfo").conn(conn).text("userName", "admin")), "NOERR");
}

// Failures on the way (an HTTP error status, no broker at all) are the
// library's errUnknown, and the out-values stay as they were.
TEST_F(E2eCaller, TransportFailuresGiveUnknown) {
  BrokerProxy wrongPath(("http://127.0.0.1:" + std::to_string(broker.port()) + "/servlet/other").c_str());
  EXPECT_EQ(&wrongPath.Heartbeat(admin), &JexResult::errUnknown);  // HTTP 404
  JexString name("admin");
  UserInfo info;
  info.setRealName(JexString("untouched"));
  EXPECT_EQ(wire(wrongPath.GetUserInfo(admin, name, &info)), "UNKNOWN");
  EXPECT_STREQ(info.getRealName(), "untouched");
  EXPECT_FALSE(info.isNull());

  broker.kill();
  EXPECT_EQ(&proxy.Heartbeat(admin), &JexResult::errUnknown);
  Out users("JexString");
  users.addStale();
  EXPECT_EQ(wire(proxy.ListUsers(admin, users.get())), "UNKNOWN");
  EXPECT_TRUE(users.holdsStale());  // a failed list call leaves the vector
}

class E2eIdle : public E2eTest {
 protected:
  E2eIdle() : E2eTest({"--idle-timeout", "2"}) {}
};

// The suite's one wait: 3 s in two halves, with a heartbeat between.
TEST_F(E2eIdle, ConnectionsExpireAfterTheIdleTimeUnlessRefreshed) {
  ConnectionID idle = newUser("idle");
  ConnectionID busy = newUser("busy");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_EQ(wire(proxy.Heartbeat(busy)), "NOERR");
  ASSERT_EQ(wire(proxy.Heartbeat(admin)), "NOERR");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));

  EXPECT_EQ(wire(proxy.Heartbeat(idle)), "BAD_CONNECTION_ID");
  JexString name("idle");
  UserInfo info;
  EXPECT_EQ(wire(proxy.GetUserInfo(idle, name, &info)), "BAD_CONNECTION_ID");
  ConnectionInfo asked;
  ConnectionID expired(idle);
  EXPECT_EQ(wire(proxy.GetConnectionInfo(admin, expired, &asked)), "BAD_CONNECTION_ID");

  Out users("JexString");
  ASSERT_EQ(wire(proxy.ListConnectedUsers(busy, users.get())), "NOERR");
  EXPECT_EQ(users.texts(), (std::vector<std::string>{"admin", "busy"}));
  // A new connection of the same user works at once.
  ConnectionID again = connectUser("idle", "idle-pw");
  EXPECT_EQ(wire(proxy.Heartbeat(again)), "NOERR");
}

}  // namespace
