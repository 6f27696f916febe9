// The version, the configuration file and how it meets the command line.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "ChildProcess.h"
#include "Client.h"

using namespace jexbroker;

namespace {

void write(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
}

TEST(Config, VersionIsTheProjects) {
  jextest::Launch version(brokerBinary(), {"--version"});
  version.captureStdout = true;
  const jextest::RunResult run = jextest::runToExit(version);
  EXPECT_EQ(run.status, 0);
  const std::string out = run.output.substr(0, run.output.find('\n') + 1);  // the first line
  EXPECT_EQ(out, std::string("jexbroker ") + JEX_PROJECT_VERSION + "\n");
}

TEST(Config, FileOptionsApplyAndTheCommandLineWins) {
  TempDir dir;
  write(dir.file("broker.conf"),
        "# settings\n"
        "max-body = 300   # small, to see it apply\n"
        "\n"
        "log = " +
            dir.file("from-file.log") +
            "\n"
            "strict = yes\n");
  BrokerConfig config;
  config.strict = false;
  config.extraArgs = {"--config", dir.file("broker.conf")};  // and --log broker.log from BrokerProcess
  BrokerProcess b(dir, config);
  ASSERT_TRUE(b.started());
  HttpReply r = httpExchange(
      b.port(), customPost(BrokerProcess::servletPath(), {"Content-Type: text/xml"}, std::string(400, ' ')));
  EXPECT_EQ(r.status, 413) << "max-body from the file";
  EXPECT_NE(b.logText().find("listening on"), std::string::npos) << "--log on the command line wins";
  EXPECT_EQ(readFile(dir.file("from-file.log")), "");
}

TEST(Config, BadFilesExitWithTwoAndTheShippedOneIsValid) {
  TempDir dir;
  write(dir.file("unknown.conf"), "colour = blue\n");
  write(dir.file("novalue.conf"), "port\n");
  write(dir.file("nested.conf"), "config = other.conf\n");
  write(dir.file("badvalue.conf"), "port = 99999\n");
  for (const char* f : {"unknown.conf", "novalue.conf", "nested.conf", "badvalue.conf", "missing.conf"})
    EXPECT_EQ(runBrokerToExit(dir, {"--config", dir.file(f), "--db", ":memory:", "--port", "0"}), 2) << f;
  // The settings file installed for the service reads; the command line
  // overrides its address, port and database here.
  BrokerConfig config;
  config.extraArgs = {"--config", std::string(JEXBROKER_DIST_DIR) + "/jexbroker.conf"};
  BrokerProcess b(dir, config);
  ASSERT_TRUE(b.started());
  Client c(b);
  EXPECT_FALSE(c.connect("admin", "Adm1n-Pa55").empty());
}

// Start-up failures name the file or address and the system's reason, once,
// on standard error; an error in the settings file gives file:line and no
// usage text, which helps with the command line only.
TEST(Config, StartFailuresNameTheFileAndTheReasonOnce) {
  TempDir dir;
  write(dir.file("unknown.conf"), "colour = blue\n");
  write(dir.file("badvalue.conf"), "# settings\n\nport = 99999\n");
  write(dir.file("plain"), "a file, not a folder\n");
  struct Case {
    std::vector<std::string> args;
    std::string message;
    bool usage;
  } cases[] = {
      {{"--config", dir.file("unknown.conf")}, dir.file("unknown.conf") + ":1: unknown option colour", false},
      {{"--config", dir.file("badvalue.conf")}, dir.file("badvalue.conf") + ":3: port needs a number from 0 to 65535",
       false},
      {{"--config", dir.file("missing.conf")},
       "cannot read the configuration file " + dir.file("missing.conf") + ": No such file or directory", false},
      {{"--port", "x"}, "--port needs a number from 0 to 65535", true},
      {{"--db", dir.file("plain") + "/store/jexbroker.db"},
       "cannot make the folder " + dir.file("plain") + "/store of the database " + dir.file("plain") +
           "/store/jexbroker.db: Not a directory",
       false},
      {{"--db", dir.file("plain") + "/jexbroker.db"},
       "cannot open the database " + dir.file("plain") + "/jexbroker.db: unable to open database file (Not a directory)",
       false},
      {{"--log", dir.file("none/broker.log")},
       "cannot open the log file " + dir.file("none/broker.log") + ": No such file or directory", false},
      {{"--admin-password-file", dir.file("none.txt"), "--db", ":memory:"},
       "cannot read the administrator password file " + dir.file("none.txt") + ": No such file or directory", false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--port", "0"});
    std::remove(dir.file("stderr.txt").c_str());  // the launcher appends to it
    EXPECT_EQ(runBrokerToExit(dir, args, 15000, std::nullopt), 2) << c.message;
    const std::string err = readFile(dir.file("stderr.txt"));
    const std::string line = "jexbroker: " + c.message + "\n";
    const std::size_t at = err.find(line);
    EXPECT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find(c.message, at + line.size()), std::string::npos) << "said twice:\n" << err;
    EXPECT_EQ(err.find("usage: jexbroker") != std::string::npos, c.usage) << err;
  }
}

}  // namespace
