// connect: opens a connection to the broker as a user, shows the connection
// identifier, sends one heartbeat and disconnects again.
//
//   connect [--password-file FILE] URL USER
//
// The password is the first line of FILE or, without the option, the
// value of JEX_PASSWORD (never an argument, which other local users could
// read in the process list). The user name and password are taken as UTF-8
// (as a terminal passes them). Prints the connection identifier, then the result of each step
// ("NOERR" when it succeeded); when the library could not make the call, the
// reason (BrokerProxy::lastFailure). Exits with 0 when all three steps gave
// NOERR, 1 otherwise, and 2 for a wrong command line. An https broker whose
// certificate a CA of its own signed is checked against JEX_CA_FILE.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ExamplePassword.h"
#include "jex/JexClientLib.h"

namespace {

const char* wire(const JexResult& result) { return result.getJexResult(); }

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  std::string passwordFile;
  if (argc > 2 && std::strcmp(argv[1], "--password-file") == 0) {
    passwordFile = argv[2];
    first = 3;
  }
  if (argc - first != 2) {
    std::fprintf(stderr, "usage: %s [--password-file FILE] URL USER  (else the password in JEX_PASSWORD)\n", argv[0]);
    return 2;
  }
  std::string password;
  if (!example::readPassword(argv[0], passwordFile, password)) return 2;
  BrokerProxy broker(argv[first]);
  // An https broker whose certificate is signed by a CA of its own (as the
  // demo's is): JEX_CA_FILE names that CA's certificate (PEM).
  if (const char* caFile = std::getenv("JEX_CA_FILE")) {
    JexTlsOptions tls;
    tls.caFile = caFile;
    broker.setTlsOptions(tls);
  }

  ConnectionInfo info;
  info.setType(ConnectionInfo::USER);
  info.setUserName(JexString(argv[first + 1]));
  info.setPassword(Password(JexString(password.c_str())));
  info.setApplication(JexString("connect"));
  char host[256] = "";
  if (gethostname(host, sizeof host - 1) == 0) info.setMachine(JexString(host));

  ConnectionID connection;
  const JexResult& connected = broker.Connect(&connection, info);
  if (!(connected == JexResult::errNone)) {
    std::printf("connect: %s\n", wire(connected));
    const JexCallFailure& why = broker.lastFailure();
    if (why.failed())
      std::printf("  failed in phase %s: %s\n", JexCallFailure::phaseName(why.phase), why.detail.c_str());
    return 1;
  }
  std::printf("connection: %s\n", static_cast<const char*>(connection.getID()));

  const JexResult& alive = broker.Heartbeat(connection);
  std::printf("heartbeat: %s\n", wire(alive));
  const JexResult& closed = broker.Disconnect(connection);
  std::printf("disconnect: %s\n", wire(closed));
  return alive == JexResult::errNone && closed == JexResult::errNone ? 0 : 1;
}
