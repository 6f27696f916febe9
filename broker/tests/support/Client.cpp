/*
 * Turns requests into HTTP exchanges with the broker and unpacks the replies for tests. A Req
 * passes through bytes(), which makes the wire form, then post(), which sends it, and call(),
 * which checks the HTTP side and parses the body. The helpers for users, services, providers and
 * jobs build on these and also expect the result NOERR, except bindProvider(), which returns the
 * result. Failed expectations do not end the test, so a helper returns even after a failure.
 */
#include "Client.h"

#include <gtest/gtest.h>

namespace jexbroker {

std::string Client::bytes(const Req& r) const {
  std::string env = r.envelope();
  if (r.method() == "Connect") {
    // The library turns every line feed of Connect's request into CR LF.
    std::string crlf;
    for (std::size_t i = 0; i < env.size(); ++i) {
      // A line feed that already follows a CR is left alone, so "a\nb\r\n" becomes "a\r\nb\r\n".
      // The test for i == 0 keeps env[i - 1] from reaching before the start.
      if (env[i] == '\n' && (i == 0 || env[i - 1] != '\r')) crlf += '\r';
      crlf += env[i];
    }
    env = crlf;
  }
  // The envelope is passed on after the conversion, so anything computed from its length covers
  // the added CRs.
  return libraryPost(port_, BrokerProcess::servletPath(), r.method(), env);
}

HttpReply Client::post(const Req& r) const { return httpExchange(port_, bytes(r)); }

ReplyDoc Client::call(const Req& r) const {
  HttpReply h = post(r);
  EXPECT_TRUE(h.complete) << r.method();
  // Checks the transport alone. Broker errors such as BAD_USER_OR_PASSWORD also arrive with status
  // 200, so a caller interested in the outcome has to look at result().
  EXPECT_EQ(h.status, 200) << r.method() << ": " << h.body;
  return ReplyDoc(h.body);
}

std::string Client::idOf(const ReplyDoc& d, const std::string& member) { return d.member(member).child("iID").text(); }

std::vector<std::string> Client::listNames(const ReplyDoc& d, const std::string& member) {
  std::vector<std::string> out;
  for (const Node& n : listEntries(d.member(member).doc())) out.push_back(n.text());
  return out;
}

// Differs from listNames() in what it takes from an entry: the text of its iID child instead of
// the entry's own text.
std::vector<std::string> Client::listIds(const ReplyDoc& d, const std::string& member) {
  std::vector<std::string> out;
  for (const Node& n : listEntries(d.member(member).doc())) out.push_back(n.child("iID").text());
  return out;
}

std::string Client::connect(const std::string& user, const std::string& password, const std::string& application) {
  TConn c;
  c.user = user;
  c.password = password;
  c.application = application;
  return connectWith(c, "Connect " + user);
}

std::string Client::connectProvider(const std::string& user, const std::string& password, const std::string& service,
                                    const std::string& provider) {
  TConn c;
  // Type 2 goes with a provider's connection, which names its service and provider as well;
  // connect() leaves the type at its default.
  c.type = 2;
  c.user = user;
  c.password = password;
  c.service = service;
  c.provider = provider;
  return connectWith(c, "Connect provider " + provider);
}

// Shared by both kinds of login; step only labels the failure message. A test that expects a
// refusal should send Connect through call() or result() instead.
std::string Client::connectWith(const TConn& c, const std::string& step) {
  ReplyDoc d = call(Req("Connect").connectionInfo("connectionInfo", c));
  EXPECT_EQ(d.result(), "NOERR") << step;
  return idOf(d, "id");
}

void Client::addUser(const std::string& admin, const std::string& user, const std::string& password) {
  EXPECT_EQ(result(Req("AddUser").conn(admin).text("userName", user).password("password", password)), "NOERR")
      << "AddUser " << user;
}

void Client::addService(const std::string& admin, const std::string& service, const TService& info) {
  EXPECT_EQ(result(Req("AddService").conn(admin).text("serviceName", service).serviceInfo("serviceInfoAsString", info)),
            "NOERR")
      << "AddService " << service;
}

void Client::setTemplates(const std::string& admin, const std::string& service, const std::vector<TParam>& in,
                          const std::vector<TParam>& out) {
  // Both lists travel in one request, told apart by the number 0 for input and 1 for output.
  EXPECT_EQ(result(Req("SetServiceParameterList")
                       .conn(admin)
                       .text("serviceName", service)
                       .serviceParams("inListAsString", in, 0, service)
                       .serviceParams("outListAsString", out, 1, service)),
            "NOERR");
}

std::string Client::bindProvider(const std::string& conn, const std::string& service, const std::string& provider,
                                 const std::string& account) {
  // Binding has no request of its own: it is a message of type BIND_PROVIDER addressed to the
  // broker, recipient kind 2, with the three names in its body. The result is returned unchecked
  // so that tests can also expect a refusal.
  TMessage m;
  m.type = "BIND_PROVIDER";
  m.body = "<service>" + service + "</service><provider>" + provider + "</provider><user>" + account + "</user>";
  TParty broker;
  broker.kind = 2;
  return result(Req("SubmitMessage").conn(conn).recipient("recipient", broker).messageInfo("info", m));
}

void Client::addProvider(const std::string& admin, const std::string& service, const std::string& provider,
                         const std::string& account) {
  EXPECT_EQ(result(Req("AddProvider")
                       .conn(admin)
                       .text("serviceName", service)
                       .text("providerName", provider)
                       .text("machineName", "")
                       .text("appName", "")
                       .providerInfo("info", TProvider{})),
            "NOERR")
      << "AddProvider " << provider;
  // The binding names the provider, so it comes after AddProvider. An empty account leaves the
  // provider unbound.
  if (!account.empty()) {
    EXPECT_EQ(bindProvider(admin, service, provider, account), "NOERR") << "BIND_PROVIDER " << provider;
  }
}

std::string Client::submitJob(const std::string& conn, const std::string& service, const TJob& info,
                              const std::vector<TParam>& params) {
  ReplyDoc d = call(Req("SubmitJob")
                        .conn(conn)
                        .text("serviceName", service)
                        .jobInfo("jobInfo", info)
                        .jobParams("parameterListAsString", params));
  EXPECT_EQ(d.result(), "NOERR") << "SubmitJob";
  // Returns the new job's id, such as "J9", for use in later jobId() arguments.
  return idOf(d, "jobID");
}

TParam param(const std::string& name, const std::string& value, const std::string& type, const std::string& prim,
             bool required) {
  TParam p;
  p.name = name;
  p.value = value;
  p.type = type;
  p.prim = prim;
  p.required = required;
  return p;
}

}  // namespace jexbroker
