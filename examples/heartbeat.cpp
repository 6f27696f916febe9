// heartbeat: tells the broker that a connection is still in use.
//
//   heartbeat URL CONNECTION_ID
//
// Prints the wire string of the result ("NOERR" when the connection is
// alive) and exits with 0 for NOERR, 1 otherwise.
#include <cstdio>
#include <cstdlib>

#include "jex/JexClientLib.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s URL CONNECTION_ID\n", argv[0]);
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
  ConnectionID connection{JexString(argv[2])};
  const JexResult& result = broker.Heartbeat(connection);
  std::printf("%s\n", static_cast<const char*>(result.getJexResult()));
  return result == JexResult::errNone ? 0 : 1;
}
