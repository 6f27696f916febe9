// The version, the configuration file and how it meets the command line.
#include <gtest/gtest.h>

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

}  // namespace
