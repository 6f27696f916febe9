// Options of jexbroker, from the command line and from a configuration file.
//
// parseOptions() turns argv into an Options value or reports why it cannot.
// "--config FILE" reads "name = value" lines first (the option names without
// their "--"; "#" starts a comment; "strict = yes|no"); options given on the
// command line win over the file's. It never takes a password value (a
// password on the command line would show in the process list): the initial
// administrator password comes from a file or from the environment, read in
// main().
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace jexbroker {

enum class PwHashLimits { Interactive, Min };

struct Options {
  std::string listen = "127.0.0.1";
  int port = 8080;
  std::string portFile;
  std::string path = "/servlet/com.zarq.jex.broker.soap.brokerSoapServlet";
  std::string db = "jexbroker.db";
  std::string adminUser = "admin";
  std::string adminPasswordFile;
  int idleTimeoutSec = 600;
  std::size_t maxBody = 16777216;
  int threads = 8;
  int maxClients = 1024;                     // open HTTP connections
  int maxClientsPerAddress = 0;              // open HTTP connections of one address; 0: a quarter of maxClients
  int requestTimeoutSec = 5;                 // request head; grace for body and reply
  std::size_t minRate = 4096;                // bytes a second, body and reply
  std::size_t maxPendingBytes = 256u << 20;  // request bodies being received, in all
  std::string tlsCert, tlsKey;
  int maxConnections = 1024;
  int maxConnectionsPerUser = 64;  // live broker connections of one account; administrators have no cap
  int maxProviders = 64;
  PwHashLimits pwhash = PwHashLimits::Interactive;
  bool strict = false;
  std::string logFile;  // empty: standard error
};

// The cap on one address's open HTTP connections: the option, or a quarter
// of --max-clients (at least 1).
int clientsPerAddress(const Options& o);

struct OptionsResult {
  std::optional<Options> options;  // set when parsing succeeded
  bool helpShown = false;          // --help: usage printed, exit 0
  bool versionShown = false;       // --version: version printed, exit 0
  std::string error;               // message when parsing failed
  bool inConfigFile = false;       // the error is the configuration file's (no usage shown then)
};

OptionsResult parseOptions(int argc, char** argv);

// The usage text printed by --help and after an option error.
const char* usageText();

// "jexbroker VERSION".
const char* versionText();

}  // namespace jexbroker
