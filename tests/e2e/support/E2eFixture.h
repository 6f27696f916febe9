// The end-to-end fixture: one real jexbroker (":memory:", strict reading)
// per test, a BrokerProxy pointed at it and an administrator connection made
// through the library, plus a raw-wire client of the same broker for the
// checks that look at the bytes.
//
// The step helpers go through the library and fail the test (EXPECT) when
// the broker does not answer NOERR; they return what the call filled.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BrokerProcess.h"
#include "Client.h"
#include "jex/JexClientLib.h"
#include "support/LibObjects.h"

namespace jextest {

constexpr const char* kAdminPassword = "Adm1n-Pa55";

// "http://127.0.0.1:PORT" + the servlet path (or another scheme and host).
std::string brokerUrl(const jexbroker::BrokerProcess& broker, const std::string& scheme = "http",
                      const std::string& host = "127.0.0.1");

// The broker's arguments for HTTPS with the test certificate (made for the
// run, for 127.0.0.1, ::1 and localhost), and the TLS options that trust it.
std::vector<std::string> tlsBrokerArgs();
JexTlsOptions trustingTestCa();

// The wire string of a result, for readable failure messages.
inline std::string wire(const JexResult& r) { return static_cast<const char*>(r.getJexResult()); }
inline std::string str(const JexString& s) { return static_cast<const char*>(s); }

// Checks for the body of a child process (ChildProcess.h): a failed one
// throws CheckFailed, which the child reports as "FAIL: what".
struct CheckFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};
void need(bool condition, const std::string& what);
void needResult(const JexResult& got, const JexResult& expected, const std::string& what);

class E2eTest : public testing::Test {
 protected:
  // With scheme "https" the proxy trusts the test CA (tlsBrokerArgs).
  explicit E2eTest(std::vector<std::string> extraArgs = {}, const std::string& scheme = "http",
                   const std::string& host = "127.0.0.1");
  void SetUp() override;

  // A connection of a user (kind USER) or of a provider of a service.
  ConnectionID connectUser(const char* user, const char* password, const char* application = "e2e-app");
  ConnectionID connectProvider(const char* user, const char* password, const char* service, const char* provider);
  // Connect with the description given; returns the result and fills id.
  const JexResult& connect(ConnectionInfo& info, ConnectionID* id);

  void addUser(const char* user, const char* password);
  // A new user (password: name + "-pw") and a connection of it.
  ConnectionID newUser(const char* user);
  void addService(const char* service);
  void setTemplates(const char* service, Params& in, Params& out);
  // AddProvider, then the provider bound to account (none when empty).
  void addProvider(const char* service, const char* provider, const char* account = "worker");
  // The service "render", whose jobs take "src" (a required text) and
  // "count" (an integer) and give "out", with its provider "p1" bound to
  // the account "worker" (added before).
  void addRenderService();
  // The broker command BIND_PROVIDER, sent by the administrator as a message
  // to the broker; its result.
  std::string bindProvider(const char* service, const char* provider, const char* account);
  JobID submitJob(ConnectionID& conn, const char* service, JobInfo& info, Params& params);
  JobID submitJob(ConnectionID& conn, const char* service, Params& params);
  // The job's record read by the administrator.
  JobInfo jobInfo(const JobID& id);
  int stateOf(const JobID& id);

  jexbroker::TempDir dir;
  jexbroker::BrokerProcess broker;
  std::string url;
  // Held through a pointer: the proxy's destructor may throw, which a
  // fixture's destructor must not declare.
  std::unique_ptr<BrokerProxy> ownedProxy;
  BrokerProxy& proxy;
  jexbroker::Client raw;
  ConnectionID admin;
};

// The fixture with the usual users: carol and dave, connected, and the
// account "worker" (password "worker-pw") that providers connect with.
class E2eUsersTest : public E2eTest {
 protected:
  void SetUp() override;

  ConnectionID carol, dave;
};

}  // namespace jextest
