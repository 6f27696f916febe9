/*
 * Sets up a running broker for each test and wraps the library's calls in steps that check their
 * own result. The constructor starts the broker, builds its URL and points the proxy at it; SetUp
 * then connects the administrator, whose identifier the administrative steps pass along. The steps
 * build on each other: a service comes before its templates and providers, and an account before
 * the provider bound to it. A step that does not get NOERR records a failure and still returns, so
 * the test body goes on.
 */
#include "support/E2eFixture.h"

#include "support/TestCertificates.h"

namespace jextest {

std::string brokerUrl(const jexbroker::BrokerProcess& broker, const std::string& scheme, const std::string& host) {
  return scheme + "://" + host + ":" + std::to_string(broker.port()) + jexbroker::BrokerProcess::servletPath();
}

std::vector<std::string> tlsBrokerArgs() {
  const jextest::TestCertificates& pki = jextest::TestCertificates::get();
  return {"--tls-cert", pki.goodCertificateFile, "--tls-key", pki.goodKeyFile};
}

void need(bool condition, const std::string& what) {
  if (!condition) throw CheckFailed(what);
}

void needResult(const JexResult& got, const JexResult& expected, const std::string& what) {
  // The comparison uses the results' own ==; the wire strings serve only the message.
  if (!(got == expected))
    throw CheckFailed(what + ": " + static_cast<const char*>(got.getJexResult()) + ", expected " +
                      static_cast<const char*>(expected.getJexResult()));
}

JexTlsOptions trustingTestCa() {
  JexTlsOptions options;
  options.caFile = jextest::TestCertificates::get().caFile;
  return options;
}

// Members are built in the order the class declares them, which this list relies on: the broker
// needs dir, url needs the broker's port, and the proxy needs url.
E2eTest::E2eTest(std::vector<std::string> extraArgs, const std::string& scheme, const std::string& host)
    : broker(dir, jexbroker::BrokerConfig{":memory:", kAdminPassword, std::move(extraArgs)}),
      url(brokerUrl(broker, scheme, host)),
      ownedProxy(std::make_unique<BrokerProxy>(url.c_str())),
      proxy(*ownedProxy),
      raw(broker) {
  // Set before SetUp makes the first call, as the administrator's Connect already goes over TLS.
  if (scheme == "https") proxy.setTlsOptions(trustingTestCa());
}

void E2eTest::SetUp() {
  ASSERT_TRUE(broker.started());
  admin = connectUser("admin", kAdminPassword, "e2e-admin");
  // An identifier still empty after Connect stops SetUp here, before a step can use it as the
  // administrator's.
  ASSERT_FALSE(admin.getID() == "");
}

// Unlike connectUser it checks nothing, so a test can look at a refused connection too.
const JexResult& E2eTest::connect(ConnectionInfo& info, ConnectionID* id) { return proxy.Connect(id, info); }

ConnectionID E2eTest::connectUser(const char* user, const char* password, const char* application) {
  ConnectionInfo info;
  info.setType(ConnectionInfo::USER);
  info.setUserName(JexString(user));
  info.setPassword(Password(JexString(password)));
  info.setApplication(JexString(application));
  info.setMachine(JexString("e2e-host"));
  ConnectionID id;
  // EXPECT and not ASSERT, since ASSERT returns without a value and cannot stand in a function
  // that returns one.
  EXPECT_EQ(wire(proxy.Connect(&id, info)), "NOERR") << "Connect " << user;
  return id;
}

ConnectionID E2eTest::connectProvider(const char* user, const char* password, const char* service,
                                      const char* provider) {
  ConnectionInfo info;
  info.setType(ConnectionInfo::PROVIDER);
  info.setUserName(JexString(user));
  info.setPassword(Password(JexString(password)));
  info.setService(JexString(service));
  info.setProvider(JexString(provider));
  info.setApplication(JexString("e2e-provider"));
  info.setMachine(JexString("e2e-host"));
  ConnectionID id;
  EXPECT_EQ(wire(proxy.Connect(&id, info)), "NOERR") << "Connect provider " << provider;
  return id;
}

void E2eTest::addUser(const char* user, const char* password) {
  JexString name(user);
  Password pw(JexString(password), false);
  UserInfo info;
  EXPECT_EQ(wire(proxy.AddUser(admin, name, pw, info)), "NOERR") << "AddUser " << user;
}

ConnectionID E2eTest::newUser(const char* user) {
  // For "carol" the password is "carol-pw"; tests that connect again have to build it the same
  // way.
  std::string password = std::string(user) + "-pw";
  addUser(user, password.c_str());
  return connectUser(user, password.c_str());
}

void E2eTest::addService(const char* service) {
  // ServiceInfo is given a pointer to this vector, so the vector is declared first and outlives
  // it. It stays empty: the service starts without entries, and templates come through
  // setTemplates.
  std::vector<BaseConstruct*> types;
  ServiceInfo info(&types);
  JexString name(service);
  EXPECT_EQ(wire(proxy.AddService(admin, name, info)), "NOERR") << "AddService " << service;
}

void E2eTest::setTemplates(const char* service, Params& in, Params& out) {
  // The lists work on the element vectors inside in and out, so both must live until the call
  // returns.
  ServiceParameterList inputs = in.serviceList(ServiceParameterList::INPUT_SERVICE_PARAMETER, service);
  ServiceParameterList outputs = out.serviceList(ServiceParameterList::OUTPUT_SERVICE_PARAMETER, service);
  JexString name(service);
  EXPECT_EQ(wire(proxy.SetServiceParameterList(admin, name, inputs, outputs)), "NOERR")
      << "SetServiceParameterList " << service;
}

void E2eTest::addProvider(const char* service, const char* provider, const char* account) {
  JexString serviceName(service), providerName(provider), machine(""), application("");
  ProviderInfo info;
  EXPECT_EQ(wire(proxy.AddProvider(admin, serviceName, providerName, machine, application, info)), "NOERR")
      << "AddProvider " << provider;
  // An empty account leaves the provider unbound, for tests that bind it themselves or check that
  // state.
  if (*account) {
    EXPECT_EQ(bindProvider(service, provider, account), "NOERR") << "BIND_PROVIDER " << provider;
  }
}

// Needs the account "worker" to exist, because addProvider binds to it by default;
// E2eUsersTest::SetUp adds it.
void E2eTest::addRenderService() {
  addService("render");
  Params in, out;
  in.add("src", "", ParameterType::kString, true).add("count", "", ParameterType::kInteger);
  out.add("out", "");
  setTemplates("render", in, out);
  addProvider("render", "p1");
}

// Returns the wire string instead of expecting NOERR, so a test can check a refusal; addProvider
// adds the expectation.
std::string E2eTest::bindProvider(const char* service, const char* provider, const char* account) {
  SimpleXML body;
  body.addValue("service", service);
  body.addValue("provider", provider);
  body.addValue("user", account);
  MessageInfo m;
  m.setType(MessageType(JexString("BIND_PROVIDER")));
  m.setBody(JexString(body.getXML()));
  Recipient broker;
  broker.setType(Recipient::BROKER);
  return wire(proxy.SubmitMessage(admin, broker, m));
}

JobID E2eTest::submitJob(ConnectionID& conn, const char* service, JobInfo& info, Params& params) {
  JexString name(service);
  JobParameterList list = params.jobList();
  JobID id;
  EXPECT_EQ(wire(proxy.SubmitJob(conn, name, info, list, &id)), "NOERR") << "SubmitJob " << service;
  return id;
}

JobID E2eTest::submitJob(ConnectionID& conn, const char* service, Params& params) {
  JobInfo info;
  return submitJob(conn, service, info, params);
}

JobInfo E2eTest::jobInfo(const JobID& id) {
  // The parameter is const, so the call works on a copy of the identifier.
  JobID asked(id);
  JobInfo info;
  EXPECT_EQ(wire(proxy.GetJobInfo(admin, asked, &info)), "NOERR") << "GetJobInfo";
  return info;
}

int E2eTest::stateOf(const JobID& id) { return jobInfo(id).getState(); }

void E2eUsersTest::SetUp() {
  // Has to come first: newUser and addUser act through the administrator connection made there.
  E2eTest::SetUp();
  carol = newUser("carol");
  dave = newUser("dave");
  addUser("worker", "worker-pw");
}

}  // namespace jextest
