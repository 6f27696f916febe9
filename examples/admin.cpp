// admin: sets up a broker for the other examples, as its administrator.
//
//   admin URL ADMIN USER SERVICE PROVIDER
//
// Connects as the administrator ADMIN and creates the user USER, the service
// SERVICE with its templates (input: "text", a string, and "count", an
// integer, both required; output: "result", a string, and "sum", an
// integer, the parameters that examples/submit_job sends and
// examples/provider returns) and the provider PROVIDER of that service
// (application "provider" on this machine), binds the provider to USER (the
// broker command BIND_PROVIDER, a message to the broker: only the account a
// provider is bound to, or an administrator, may connect as that provider),
// then disconnects. All texts are taken as UTF-8.
//
// The passwords come from the environment, so that they never show in the
// process list: JEX_ADMIN_PASSWORD is the administrator's, JEX_USER_PASSWORD
// the one the new user gets. Neither is printed.
//
// Prints one line per step: the operation, the broker's result and what
// changed. Exits with 0 when every step gave NOERR, 1 otherwise, and 2 for a
// wrong command line or a missing password.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "jex/JexClientLib.h"

namespace {

const char* wire(const JexResult& result) { return result.getJexResult(); }

// A text given as UTF-8, held as local text.
JexString local(const char* utf8) {
  JexString text(utf8);
  text.convertToMultiByte();
  return text;
}

std::string hostName() {
  char host[256] = "";
  if (gethostname(host, sizeof host - 1) != 0) return std::string();
  return host;
}

// Prints the step's line; true when it gave NOERR.
bool report(const char* step, const JexResult& result, const std::string& change) {
  const bool ok = result == JexResult::errNone;
  std::printf("%s: %s%s%s\n", step, wire(result), ok ? " " : "", ok ? change.c_str() : "");
  return ok;
}

bool addUser(BrokerProxy& broker, ConnectionID& connection, const char* user, const char* password) {
  JexString name = local(user);
  Password secret{local(password)};
  UserInfo info;
  info.setRealName(JexString("Demo user"));
  const JexResult& added = broker.AddUser(connection, name, secret, info);
  return report("add user", added, std::string("user ") + user + " created (not an administrator)");
}

bool addService(BrokerProxy& broker, ConnectionID& connection, const char* service) {
  JexString name = local(service);
  std::vector<BaseConstruct*> noTypes;
  ServiceInfo info(&noTypes);
  info.setName(name);
  info.setUIName(JexString("Upper case"));
  info.setUIDescription(JexString("Upper-cases a text and counts"));
  info.setVersion(JexString("1.0"));
  info.setManufacturer(JexString("JexClientLib examples"));
  const JexResult& added = broker.AddService(connection, name, info);
  return report("add service", added, std::string("service ") + service + " created");
}

bool setTemplates(BrokerProxy& broker, ConnectionID& connection, const char* service) {
  JexString name = local(service);
  Parameter text(JexString("text"), JexString(""), ParameterType::kString, JexString("Text"),
                 JexString("A text to work on"), true);
  Parameter count(JexString("count"), JexString("0"), ParameterType::kInteger, JexString("Count"),
                  JexString("How often"), true);
  Parameter result(JexString("result"), JexString(""), ParameterType::kString, JexString("Result"),
                   JexString("The string parameters, upper-cased"), false);
  Parameter sum(JexString("sum"), JexString("0"), ParameterType::kInteger, JexString("Sum"),
                JexString("The sum of the integer parameters"), false);
  std::vector<BaseConstruct*> in{&text, &count};
  std::vector<BaseConstruct*> out{&result, &sum};
  ServiceParameterList inputs(0, JexList(&in), ServiceParameterList::INPUT_SERVICE_PARAMETER, name);
  ServiceParameterList outputs(0, JexList(&out), ServiceParameterList::OUTPUT_SERVICE_PARAMETER, name);
  const JexResult& set = broker.SetServiceParameterList(connection, name, inputs, outputs);
  return report("set templates", set,
                std::string("service ") + service +
                    " takes text (string) and count (integer), returns result (string) and sum (integer)");
}

bool addProvider(BrokerProxy& broker, ConnectionID& connection, const char* service, const char* provider) {
  JexString serviceName = local(service);
  JexString providerName = local(provider);
  JexString machine(hostName().c_str());
  JexString application("provider");
  ProviderInfo info;
  const JexResult& added = broker.AddProvider(connection, serviceName, providerName, machine, application, info);
  return report("add provider", added,
                std::string("provider ") + provider + " of " + service + " registered (application \"provider\")");
}

bool bindProvider(BrokerProxy& broker, ConnectionID& connection, const char* service, const char* provider,
                  const char* user) {
  SimpleXML body;
  body.addValue("service", service);
  body.addValue("provider", provider);
  body.addValue("user", user);
  MessageInfo command;
  command.setType(MessageType(JexString("BIND_PROVIDER")));
  command.setBody(JexString(body.getXML()));
  Recipient brokerItself;
  brokerItself.setType(Recipient::BROKER);
  const JexResult& bound = broker.SubmitMessage(connection, brokerItself, command);
  return report("bind provider", bound, std::string("provider ") + provider + " is served by user " + user);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // lines show at once, also through a pipe
  if (argc != 6) {
    std::fprintf(stderr,
                 "usage: %s URL ADMIN USER SERVICE PROVIDER\n"
                 "  (passwords in JEX_ADMIN_PASSWORD and JEX_USER_PASSWORD)\n",
                 argv[0]);
    return 2;
  }
  const char* adminPassword = std::getenv("JEX_ADMIN_PASSWORD");
  const char* userPassword = std::getenv("JEX_USER_PASSWORD");
  if (adminPassword == nullptr || *adminPassword == '\0' || userPassword == nullptr || *userPassword == '\0') {
    std::fprintf(stderr, "%s: set JEX_ADMIN_PASSWORD and JEX_USER_PASSWORD\n", argv[0]);
    return 2;
  }
  BrokerProxy broker(argv[1]);
  // An https broker whose certificate is signed by a CA of its own (as the
  // demo's is): JEX_CA_FILE names that CA's certificate (PEM).
  if (const char* caFile = std::getenv("JEX_CA_FILE")) {
    JexTlsOptions tls;
    tls.caFile = caFile;
    broker.setTlsOptions(tls);
  }

  ConnectionInfo info;
  info.setType(ConnectionInfo::USER);
  // Connect takes these texts as UTF-8 and converts them itself.
  info.setUserName(JexString(argv[2]));
  info.setPassword(Password(JexString(adminPassword)));
  info.setApplication(JexString("admin"));
  info.setMachine(JexString(hostName().c_str()));

  ConnectionID connection;
  const JexResult& connected = broker.Connect(&connection, info);
  if (!report("connect", connected, std::string("as administrator ") + argv[2])) return 1;

  const bool ok = addUser(broker, connection, argv[3], userPassword) && addService(broker, connection, argv[4]) &&
                  setTemplates(broker, connection, argv[4]) && addProvider(broker, connection, argv[4], argv[5]) &&
                  bindProvider(broker, connection, argv[4], argv[5], argv[3]);

  const JexResult& closed = broker.Disconnect(connection);
  report("disconnect", closed, "administrator connection closed");
  return ok && closed == JexResult::errNone ? 0 : 1;
}
