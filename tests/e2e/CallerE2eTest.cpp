// What every operation shares: the caller's connection is checked
// (unknown, ended by Disconnect, expired), and requests the library would
// never send get the SOAP codes.
#include <chrono>
#include <functional>
#include <thread>

#include "ReplyDoc.h"
#include "support/E2eFixture.h"

using namespace jextest;

namespace {

// Arguments for calling any operation; their values do not matter here.
struct AnyArguments {
  // Out-arguments point into this struct too, so a call may change it; the test therefore builds a
  // new one for each call.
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
  // One vector for each list wrapper below. They stand before the wrappers because members are
  // constructed in the order of declaration and destroyed in reverse, so each wrapper finds its
  // vector alive for its whole life.
  std::vector<BaseConstruct*> v1, v2, v3, v4, v5, v6;
  JobParameterList params{&v1};
  ServiceParameterList in{&v2}, out{&v3};
  ServiceInfo service{&v4};
  Profile profile{&v5};
  JobStuffList batch{&v6};
};

using Operation = std::function<const JexResult&(BrokerProxy&, ConnectionID&, AnyArguments&)>;
// An operation with the name that a failure message prints. The call hands back the proxy's own
// result by reference, which is why the lambdas spell out their return type: a deduced one would
// drop the reference and return a copy.
struct NamedOperation {
  const char* name;
  Operation call;
};

// Each operation but Connect, called with caller c and arguments x; a list
// output is checked to be emptied and freed after the call.
#define CALL(name, call)                                                                                    \
  {                                                                                                         \
#name, [](BrokerProxy& p, ConnectionID& c, AnyArguments& x) -> const JexResult& { (void)x; return p.call; } \
  }
// The `call` text is pasted behind `p.`, so it can use the lambda's names `c`, `x` and `v`:
// `ListUsers(c, v.get())` becomes `p.ListUsers(c, v.get())`. The stale entry makes an untouched
// vector visible, since size 0 alone would also hold for a vector that was empty all along. The
// checks are EXPECTs because a fatal assertion returns without a value, which a lambda returning a
// reference cannot do.
#define LIST(name, cls, call)                                                           \
  {                                                                                     \
#name, [](BrokerProxy& p, ConnectionID& c, AnyArguments& x) -> const JexResult& {     \
      (void)x;                                                                            \
      Out v(cls);                                                                         \
      v.addStale();                                                                       \
      const JexResult& r = p.call;                                                        \
      EXPECT_FALSE(v.holdsStale());                                                       \
      EXPECT_EQ(v.size(), 0u);                                                            \
      return r;                                                                           \
    } \
  }

// A new operation needs a line here, with LIST if it fills a vector and CALL otherwise. The test
// below asserts the number of entries, so a changed table must change that number as well.
std::vector<NamedOperation> allOperations() {
  return {
      CALL(Heartbeat, Heartbeat(c)),
      CALL(Disconnect, Disconnect(c)),
      CALL(GetConnectionInfo, GetConnectionInfo(c, x.other, &x.connection)),
      CALL(ChangePassword, ChangePassword(c, x.a, x.password)),
      CALL(GetUserInfo, GetUserInfo(c, x.a, &x.user)),
      CALL(DeleteUser, DeleteUser(c, x.a)),
      CALL(AddUser, AddUser(c, x.a, x.password, x.user)),
      CALL(SetUserInfo, SetUserInfo(c, x.a, x.user)),
      LIST(ListUsers, "JexString", ListUsers(c, v.get())),
      LIST(ListUsersInfo, "UserInfo", ListUsersInfo(c, v.get())),
      LIST(ListConnectedUsers, "JexString", ListConnectedUsers(c, v.get())),
      CALL(AllocateJob, AllocateJob(c, x.a, x.jobInfo, 0, &x.job)),
      CALL(AddJobParameters, AddJobParameters(c, x.job, x.params)),
      CALL(KickOffJob, KickOffJob(c, x.job)),
      CALL(SubmitJob, SubmitJob(c, x.a, x.jobInfo, x.params, &x.job)),
      CALL(DeleteJob, DeleteJob(c, x.job)),
      CALL(CancelJob, CancelJob(c, x.job)),
      CALL(RestartJob, RestartJob(c, x.job)),
      CALL(PauseJob, PauseJob(c, x.job)),
      CALL(ResumeJob, ResumeJob(c, x.job)),
      CALL(GetJobInfo, GetJobInfo(c, x.job, &x.jobInfo)),
      CALL(SetJobInfo, SetJobInfo(c, x.job, x.jobInfo)),
      CALL(GetJobParams, GetJobParams(c, x.job, &x.params)),
      CALL(SetJobParams, SetJobParams(c, x.job, x.params)),
      LIST(SubmitBatch, "JobID", SubmitBatch(c, x.a, x.batch, x.notify, v.get(), &x.job)),
      LIST(ListJobs, "JobID", ListJobs(c, x.jobInfo, v.get())),
      LIST(ListJobsInfo, "JobInfo", ListJobsInfo(c, x.jobInfo, v.get())),
      CALL(AcceptRequests, AcceptRequests(c, x.job, &x.jobInfo, &x.params)),
      CALL(SubmitResults, SubmitResults(c, x.job, x.jobInfo, x.params)),
      CALL(AcceptResults, AcceptResults(c, x.job, &x.jobInfo, &x.params)),
      LIST(ListRequests, "JobID", ListRequests(c, v.get())),
      LIST(ListResults, "JobID", ListResults(c, v.get())),
      CALL(GetProviderInfo, GetProviderInfo(c, x.a, x.b, &x.provider)),
      CALL(SetProviderInfo, SetProviderInfo(c, x.a, x.b, x.provider)),
      CALL(AddProvider, AddProvider(c, x.a, x.b, x.c, x.d, x.provider)),
      CALL(DeleteProvider, DeleteProvider(c, x.a, x.b)),
      LIST(ListProviders, "JexString", ListProviders(c, x.a, v.get())),
      LIST(ListConnectedProviders, "JexString", ListConnectedProviders(c, x.a, v.get())),
      CALL(DeleteMessage, DeleteMessage(c, x.message)),
      CALL(AcceptMessage, AcceptMessage(c, x.message, &x.messageInfo)),
      CALL(GetMessageInfo, GetMessageInfo(c, x.message, &x.messageInfo)),
      CALL(SubmitMessage, SubmitMessage(c, x.recipient, x.messageInfo)),
      CALL(SubmitReply, SubmitReply(c, x.message, x.messageInfo)),
      LIST(ListMessages, "MessageID", ListMessages(c, x.messageInfo, v.get())),
      LIST(ListMyMessages, "MessageID", ListMyMessages(c, v.get())),
      CALL(GetServiceInputParameterList, GetServiceInputParameterList(c, x.a, &x.in)),
      CALL(GetOfflineServiceInputParameterList, GetOfflineServiceInputParameterList(c, x.a, &x.in)),
      CALL(GetRawServiceInputParameterList, GetRawServiceInputParameterList(c, x.a, &x.in)),
      CALL(GetServiceOutputParameterList, GetServiceOutputParameterList(c, x.a, &x.out)),
      CALL(GetServiceInfo, GetServiceInfo(c, x.a, &x.service)),
      CALL(SetServiceInfo, SetServiceInfo(c, x.a, x.service)),
      CALL(SetServiceParameterList, SetServiceParameterList(c, x.a, x.in, x.out)),
      CALL(AddService, AddService(c, x.a, x.service)),
      CALL(DeleteService, DeleteService(c, x.a)),
      LIST(ListServices, "JexString", ListServices(c, v.get())),
      LIST(ListServicesInfo, "ServiceInfo", ListServicesInfo(c, v.get())),
      LIST(ListConnectedServices, "JexString", ListConnectedServices(c, v.get())),
      CALL(GetProfile, GetProfile(c, x.a, x.b, &x.profile)),
      CALL(AddProfile, AddProfile(c, x.a, x.b, x.profile)),
      CALL(UpdateProfile, UpdateProfile(c, x.a, x.b, x.profile)),
      CALL(DeleteProfile, DeleteProfile(c, x.a, x.b)),
      LIST(ListProfiles, "JexString", ListProfiles(c, x.a, v.get())),
      LIST(ListProfilesInfo, "Profile", ListProfilesInfo(c, x.a, v.get())),
  };
}

#undef CALL
#undef LIST

using E2eCaller = E2eTest;

// Three callers times 63 operations make 189 calls, each of which must end in the same code. The
// arguments name jobs, messages and services that were never set up, so an operation that looked
// those up before checking its caller would show here with another code.
TEST_F(E2eCaller, EveryOperationRefusesAnUnknownOrEndedConnection) {
  // This ID was once valid, unlike the other two, so it shows that Disconnect really withdraws it.
  ConnectionID ended = connectUser("admin", kAdminPassword);
  ASSERT_EQ(wire(proxy.Disconnect(ended)), "NOERR");
  ConnectionID unknown(JexString("ffffffffffffffffffffffffffffffff"));
  ConnectionID empty(JexString(""));
  const auto operations = allOperations();
  ASSERT_EQ(operations.size(), 63u);  // the 64 operations but Connect
  for (ConnectionID* caller : {&unknown, &empty, &ended}) {
    for (const NamedOperation& op : operations) {
      // New arguments and a new copy of the ID for each call, because the proxy takes the ID by
      // non-const reference and writes through the out-pointers. What one operation leaves behind
      // thus cannot reach the next.
      AnyArguments x;
      ConnectionID id(*caller);
      EXPECT_EQ(wire(op.call(proxy, id, x)), "BAD_CONNECTION_ID")
          << op.name << " with \"" << static_cast<const char*>(caller->getID()) << "\"";
    }
  }
  // Nothing was done on the way: the administrator still has its connection
  // and the broker holds no job.
  EXPECT_EQ(wire(proxy.Heartbeat(admin)), "NOERR");
  // A default JobInfo serves as the filter. The broker answers an empty list with a code of its
  // own, NO_JOBS, and not with NOERR; AllocateJob, SubmitJob and SubmitBatch, all called above,
  // would have left jobs had they been carried out.
  Out jobs("JobID");
  JobInfo all;
  EXPECT_EQ(wire(proxy.ListJobs(admin, all, jobs.get())), "NO_JOBS");
}

// Requests the library cannot produce, sent raw.
TEST_F(E2eCaller, UnknownMethodAndMissingArgumentByRawRequest) {
  // The connection is a live one, so the codes that follow come from the method name or the
  // arguments and not from the caller.
  const std::string conn = static_cast<const char*>(admin.getID());
  jexbroker::ReplyDoc unknown = raw.call(jexbroker::Req("FrobnicateJob").conn(conn));
  EXPECT_EQ(unknown.result(), "SOAP_UNKNOWN_METHOD");
  // Even for a method it does not know, the broker names the response element after the request:
  // FrobnicateJob gives FrobnicateJobResponse.
  EXPECT_EQ(unknown.responseName(), "ns2:FrobnicateJobResponse");

  EXPECT_EQ(raw.result(jexbroker::Req("GetUserInfo").conn(conn)), "SOAP_MISSING_PARAMETER");
  // An argument that is present but null counts as missing, just like one left out.
  EXPECT_EQ(raw.result(jexbroker::Req("GetUserInfo").conn(conn).null("userName")), "SOAP_MISSING_PARAMETER");
  // The connection is an argument like the others here: leaving it out gives the missing-parameter
  // code, while an unknown one gives BAD_CONNECTION_ID.
  EXPECT_EQ(raw.result(jexbroker::Req("Heartbeat")), "SOAP_MISSING_PARAMETER");
  // Arguments are checked before the connection.
  EXPECT_EQ(raw.result(jexbroker::Req("GetUserInfo").conn("no-such-connection")), "SOAP_MISSING_PARAMETER");
  // The same request with its argument in place succeeds, which shows that the refusals above were
  // due to the missing name alone.
  EXPECT_EQ(raw.result(jexbroker::Req("GetUserInfo").conn(conn).text("userName", "admin")), "NOERR");
}

// Failures on the way (an HTTP error status, no broker at all) are the
// library's errUnknown, and the out-values stay as they were.
TEST_F(E2eCaller, TransportFailuresGiveUnknown) {
  // The broker is running and answers on this port, but not under this path, so the failure is an
  // HTTP status and not a refused connection.
  BrokerProxy wrongPath(("http://127.0.0.1:" + std::to_string(broker.port()) + "/servlet/other").c_str());
  // Comparing addresses checks that the proxy returns the shared errUnknown object itself and not
  // merely a result with the same text.
  EXPECT_EQ(&wrongPath.Heartbeat(admin), &JexResult::errUnknown);  // HTTP 404
  JexString name("admin");
  UserInfo info;
  // The marker value shows whether the failed call wrote to its out-argument; a default UserInfo
  // could not tell "left alone" from "reset".
  info.setRealName(JexString("untouched"));
  EXPECT_EQ(wire(wrongPath.GetUserInfo(admin, name, &info)), "UNKNOWN");
  EXPECT_STREQ(info.getRealName(), "untouched");
  EXPECT_FALSE(info.isNull());

  // This has to come after the calls that need a listening broker, since nothing answers on the
  // port from here on.
  broker.kill();
  EXPECT_EQ(&proxy.Heartbeat(admin), &JexResult::errUnknown);
  Out users("JexString");
  users.addStale();
  // Unlike a refusal by the broker, which empties the list (see LIST above), a call without a
  // usable reply never gets as far as touching it.
  EXPECT_EQ(wire(proxy.ListUsers(admin, users.get())), "UNKNOWN");
  EXPECT_TRUE(users.holdsStale());  // a failed list call leaves the vector
}

class E2eIdle : public E2eTest {
 protected:
  // The broker is started with an idle limit of 2 seconds, short enough for the test to sit out.
  E2eIdle() : E2eTest({"--idle-timeout", "2"}) {}
};

// The suite's one wait: 3 s in two halves, with a heartbeat between.
TEST_F(E2eIdle, ConnectionsExpireAfterTheIdleTimeUnlessRefreshed) {
  // Both connections start at about 0 s. The heartbeats at 1.5 s refresh `busy` and `admin`, so at
  // 3 s those have been idle for 1.5 s, under the limit of 2, and `idle` for 3 s, over it. That
  // leaves about half a second of slack on the refreshed side, so a longer pause or a shorter
  // limit would have to keep this balance.
  ConnectionID idle = newUser("idle");
  ConnectionID busy = newUser("busy");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_EQ(wire(proxy.Heartbeat(busy)), "NOERR");
  // The administrator needs refreshing as well, because its connection makes the GetConnectionInfo
  // call further down.
  ASSERT_EQ(wire(proxy.Heartbeat(admin)), "NOERR");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));

  EXPECT_EQ(wire(proxy.Heartbeat(idle)), "BAD_CONNECTION_ID");
  JexString name("idle");
  UserInfo info;
  // The account still exists; it is the caller's connection that is refused, by an operation other
  // than Heartbeat too.
  EXPECT_EQ(wire(proxy.GetUserInfo(idle, name, &info)), "BAD_CONNECTION_ID");
  ConnectionInfo asked;
  ConnectionID expired(idle);
  // Here the expired ID is the subject of the question and the caller is alive, and yet the code
  // is the same as for an expired caller.
  EXPECT_EQ(wire(proxy.GetConnectionInfo(admin, expired, &asked)), "BAD_CONNECTION_ID");

  Out users("JexString");
  ASSERT_EQ(wire(proxy.ListConnectedUsers(busy, users.get())), "NOERR");
  // The expired connection has also left the list of connected users, without any Disconnect.
  EXPECT_EQ(users.texts(), (std::vector<std::string>{"admin", "busy"}));
  // A new connection of the same user works at once.
  ConnectionID again = connectUser("idle", "idle-pw");
  // Expiry ends the connection and not the account, so the same name and password give a new ID
  // that works.
  EXPECT_EQ(wire(proxy.Heartbeat(again)), "NOERR");
}

}  // namespace
