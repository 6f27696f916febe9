// jexctl driven as a user drives it, against a real jexbroker: every command
// in text and in JSON (the JSON parsed and checked), `serve` running a shell
// script, the progress bars on a terminal (tmux, whose screen is read back),
// where the password never shows, and the failures with their exit statuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BrokerProcess.h"
#include "ChildProcess.h"
#include "support/TestCertificates.h"

using jexbroker::BrokerConfig;
using jexbroker::BrokerProcess;
using jexbroker::readFile;
using jexbroker::TempDir;
using jextest::ChildProcess;
using jextest::Launch;
using nlohmann::json;

namespace {

constexpr const char* kAdminPassword = "Adm1n-Pa55";
// Distinctive enough that finding it in a command line can only mean the password is there.
constexpr const char* kWorkerPassword = "w0rker-Secret-77";

// The provider's command: reads the inputs (JSON on standard input, and the
// environment), reports progress, fails on a text starting with "fail",
// answers plain text for "plain", takes its time for "slow".
constexpr const char* kScript = R"(#!/bin/sh
input=$(cat)
[ -n "$JEX_PASSWORD" ] && { echo "the password leaked" >&2; exit 9; }
echo "progress 50 halfway there" >&2
case "$JEX_IN_TEXT" in
  fail*) echo "looking at $JEX_IN_TEXT" >&2; echo "cannot do $JEX_IN_TEXT" >&2; exit 4 ;;
  plain*) sleep 0.6; echo "PLAIN TEXT"; exit 0 ;;
  slow*) sleep 2 ;;
  *) sleep 0.5 ;;
esac
seen=$(printf '%s' "$input" | sed 's/\\/\\\\/g; s/"/\\"/g')
upper=$(printf '%s' "$JEX_IN_TEXT" | tr a-z A-Z | sed 's/\\/\\\\/g; s/"/\\"/g')
printf '{"result": "%s", "n": %s, "seen": "%s"}\n' "$upper" "$JEX_IN_COUNT" "$seen"
)";

// The order of the inputs matters to the tests: they read inputs[1] as "count" with its default,
// inputs[2] as the BOOLEAN, and expect the message "it takes text, count, loud".
constexpr const char* kTemplates = R"({
  "description": "upper-cases a text",
  "inputs": [
    {"name": "text", "type": "STRING", "required": true, "description": "the text"},
    {"name": "count", "type": "INT", "default": "1"},
    {"name": "loud", "type": "BOOLEAN"}
  ],
  "outputs": [
    {"name": "result", "type": "STRING"},
    {"name": "n", "type": "INT"},
    {"name": "seen", "type": "STRING"}
  ]
})";

// What one finished jexctl run left behind: its exit status and both output streams, kept apart so
// that tests can check which stream a text went to.
struct Outcome {
  int status;
  std::string out, err;
  json doc() const {
    // The last argument turns exceptions off: bad text gives a discarded value, so the failure
    // below can show the output instead of the test ending in a parse error.
    json j = json::parse(out, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << "not one JSON document: " << out;
    return j;
  }
  // Standard error as lines.
  std::vector<std::string> errLines() const {
    std::vector<std::string> lines;
    std::istringstream in(err);
    // getline drops the newline, so "a\n" is one line and empty text is none.
    // BadInputExitStatusAndOneLine counts on this.
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
};

// Sets (or, with none, removes) a variable of the launch's environment,
// replacing an earlier change of it.
void setEnv(Launch& l, const std::string& name, std::optional<std::string> value) {
  // The entry is changed in place so that a name never stands twice in the list, with two values
  // competing. A name not yet there is appended.
  for (auto& change : l.environment)
    if (change.first == name) {
      change.second = std::move(value);
      return;
    }
  l.environment.emplace_back(name, std::move(value));
}

// Used as the message of failed status checks, where the two outputs usually tell the reason.
std::string describe(const Outcome& r) {
  return "exit " + std::to_string(r.status) + "\nstdout: " + r.out + "\nstderr: " + r.err;
}

// Gives each test a broker of its own and runs the jexctl program against it as a separate
// process. launch prepares a run, run carries it out, and as, admin and carol shorten the usual
// cases; ok adds the demand for exit status 0. Tests about jobs call setUpService first and, when
// jobs are to be processed, startServing after it.
class JexctlTest : public testing::Test {
 protected:
  // The scheme must match the broker's arguments: JexctlTlsTest passes the certificate options
  // together with "https".
  explicit JexctlTest(std::vector<std::string> brokerArgs = {}, std::string scheme = "http")
      : broker(dir, BrokerConfig{":memory:", std::string(kAdminPassword), std::move(brokerArgs), true}) {
    // Built in the body because the port is known only once the broker member exists.
    url = scheme + "://127.0.0.1:" + std::to_string(broker.port()) + BrokerProcess::servletPath();
  }

  // A fatal failure here keeps the test body from running against a broker that did not start.
  void SetUp() override { ASSERT_TRUE(broker.started()); }

  // The environment of a jexctl run: the broker, the user and the password.
  Launch launch(const std::vector<std::string>& args, const std::string& user, const std::string& password) {
    Launch l(JEXCTL_PATH, args);
    // Variables without a value are removed, so settings of the person running the tests cannot
    // change a result. HOME points into the temporary directory for the same reason: a settings
    // file found there is one the test wrote.
    l.environment = {{"JEX_URL", url},
                     {"JEX_USER", user},
                     {"JEX_PASSWORD", password},
                     {"JEX_CA_FILE", std::nullopt},
                     {"JEX_INSECURE", std::nullopt},
                     {"HOME", dir.path()},
                     {"XDG_CONFIG_HOME", std::nullopt}};
    // Each launch gets its own pair of files, out.1 and err.1, then out.2 and err.2. The log of a
    // running serve is thus never overwritten by the commands run beside it.
    const std::string n = std::to_string(++runs);
    l.stdoutFile = dir.file("out." + n);
    l.stderrFile = dir.file("err." + n);
    l.appendOutput = false;
    return l;
  }

  Outcome run(const Launch& l, int timeoutMs = 30000) {
    ChildProcess child(l);
    int status = child.wait(timeoutMs);
    // Read after the wait, when the program has written everything.
    return Outcome{status, readFile(l.stdoutFile), readFile(l.stderrFile)};
  }
  Outcome as(const std::string& user, const std::string& password, const std::vector<std::string>& args) {
    return run(launch(args, user, password));
  }
  Outcome admin(const std::vector<std::string>& args) { return as("admin", kAdminPassword, args); }
  // The password equals the one setUpService writes to the file carol-pw; change both together.
  Outcome carol(const std::vector<std::string>& args) { return as("carol", "carol-Pw-1", args); }

  // Must succeed; its output.
  Outcome ok(const Outcome& r) {
    // Records a failure but still hands the outcome on, so calls can be nested as in
    // ok(carol(...)).doc().
    EXPECT_EQ(r.status, 0) << describe(r);
    return r;
  }

  // The service "upper" with its provider p1 bound to "worker", and the user
  // carol: all made with jexctl itself.
  void setUpService() {
    const std::string templates = dir.file("templates.json");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before jexctl reads it. The other files below are written the same way.
    std::ofstream(templates) << kTemplates;
    // The order counts from here on: the provider needs its service, and the bind needs both the
    // provider and the account "worker".
    ok(admin({"service", "add", "upper", "--templates", templates}));
    // Passwords are handed over in files, so they do not appear among the arguments of the user
    // commands.
    std::ofstream(dir.file("worker-pw")) << kWorkerPassword << "\n";
    std::ofstream(dir.file("carol-pw")) << "carol-Pw-1\n";
    ok(admin({"user", "add", "worker", "--new-password-file", dir.file("worker-pw")}));
    ok(admin({"user", "add", "carol", "--new-password-file", dir.file("carol-pw")}));
    ok(admin({"provider", "add", "upper", "p1"}));
    ok(admin({"provider", "bind", "upper", "p1", "worker"}));
    std::ofstream(dir.file("serve.sh")) << kScript;
    ::chmod(dir.file("serve.sh").c_str(), 0755);
  }

  // `jexctl serve upper p1 -- serve.sh` as worker, its output in files.
  std::unique_ptr<ChildProcess> startServing(std::vector<std::string> extra = {}) {
    // A short polling interval keeps jobs from waiting long before they are picked up.
    std::vector<std::string> args = {"serve", "upper", "p1", "--poll-ms", "50"};
    args.insert(args.end(), extra.begin(), extra.end());
    // What follows "--" is the command to run for each job, so extra options have to be inserted
    // before it.
    args.insert(args.end(), {"--", dir.file("serve.sh")});
    // Kept in the fixture because tests read the log files named in it after serve has stopped.
    serveLaunch = launch(args, "worker", kWorkerPassword);
    auto child = std::make_unique<ChildProcess>(serveLaunch);
    // Serving once the provider's connection shows.
    for (int i = 0; i < 200; ++i) {
      // Looks up to 200 times, 25 ms apart, so about 5 s. If the word never shows, the child is
      // returned all the same and the test fails at its first job.
      if (readFile(serveLaunch.stdoutFile).find("serving") != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return child;
  }

  // Polls the job (as carol) until its state is one of the given.
  json waitForState(const std::string& id, const std::vector<std::string>& states) {
    json job;
    for (int i = 0; i < 400; ++i) {
      // Each round is a full jexctl run, so the 400 rounds take longer than the 10 s their pauses
      // add up to.
      job = carol({"job", id, "--json"}).doc()["job"];
      for (const auto& s : states)
        if (job["state"] == s) return job;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // The last document read is shown, which tells the state the job was stuck in; it is also
    // returned, so the caller's own check can run.
    ADD_FAILURE() << "job " << id << " stayed " << job.dump();
    return job;
  }

  // Declared before the broker, so it is destroyed after it and the directory outlasts the
  // process.
  TempDir dir;
  BrokerProcess broker;
  std::string url;
  // Counts the launches of this test and numbers their output files; launch raises it before use,
  // so the first is 1.
  int runs = 0;
  Launch serveLaunch;
};

// The list must be kept in step with the program's commands: a name missing from the help fails
// the test, but a new command not listed here goes unnoticed.
TEST_F(JexctlTest, HelpListsEveryCommand) {
  Outcome help = admin({"--help"});
  EXPECT_EQ(help.status, 0);
  // The search text is a newline, two spaces, the name and a space, so "job" is not satisfied by
  // the line of "jobs", nor by the word inside a description.
  for (const char* c :
       {"ping",   "services", "service", "submit", "jobs", "job",   "params", "results", "cancel", "pause",
        "resume", "restart",  "delete",  "wait",   "send", "inbox", "read",   "serve",   "user",   "provider"})
    EXPECT_NE(help.out.find(std::string("\n  ") + c + " "), std::string::npos) << c << "\n" << help.out;
  // Help of a subcommand, one of them nested ("user add"), must also end with status 0 although
  // required arguments are absent.
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"submit", "--help"}, {"user", "add", "--help"}, {"serve", "--help"}, {"wait", "--help"}}) {
    Outcome r = admin(args);
    EXPECT_EQ(r.status, 0) << args[0];
    EXPECT_NE(r.out.find("Usage"), std::string::npos) << r.out;
  }
}

// Follows two jobs from submission to their results, with serve running beside the test. The first
// is submitted with JSON output and waits at once; the second is submitted in text and waited for
// separately. The later checks of job, params, results and jobs build on these two.
TEST_F(JexctlTest, ConsumerCommandsInTextAndJson) {
  setUpService();
  auto serving = startServing();

  // ping, with --json before and after the command's name.
  Outcome ping = ok(carol({"ping"}));
  EXPECT_NE(ping.out.find("heartbeat from " + url + ": "), std::string::npos) << ping.out;
  // The option is accepted in both places, and both must give the same document.
  for (auto args : {std::vector<std::string>{"--json", "ping"}, std::vector<std::string>{"ping", "--json"}}) {
    json j = ok(carol(args)).doc();
    EXPECT_EQ(j["url"], url);
    EXPECT_EQ(j["user"], "carol");
    // Only a lower bound, as the time taken depends on the machine.
    EXPECT_GE(j["round_trip_ms"].get<double>(), 0.0);
  }

  // services and one service.
  EXPECT_NE(ok(carol({"services"})).out.find("upper-cases a text"), std::string::npos);
  json services = ok(carol({"services", "--json"})).doc()["services"];
  // ASSERT, because the next line indexes the array.
  ASSERT_EQ(services.size(), 1u);
  EXPECT_EQ(services[0]["name"], "upper");
  Outcome svc = ok(carol({"service", "upper"}));
  // The spaces are part of the check: name, type, "no" for not required and the default have to
  // stand in their columns.
  EXPECT_NE(svc.out.find("  count  INT      no        1"), std::string::npos) << svc.out;
  json upper = ok(carol({"service", "upper", "--json"})).doc()["service"];
  ASSERT_EQ(upper["inputs"].size(), 3u);
  EXPECT_EQ(upper["inputs"][0]["name"], "text");
  EXPECT_EQ(upper["inputs"][0]["required"], true);
  // A default is text in the JSON even for an INT, hence "1" and not 1.
  EXPECT_EQ(upper["inputs"][1]["default"], "1");
  EXPECT_EQ(upper["inputs"][2]["type"], "BOOLEAN");
  EXPECT_EQ(upper["outputs"][1]["kind"], "INT");

  // submit --wait: the results, typed; the inputs reached the command both ways.
  json done = ok(carol({"--json", "submit", "upper", "text=héllo <&> \"x\"", "count=7", "loud=yes", "--name", "First",
                        "--wait"}))
                  .doc();
  const std::string first = done["id"];
  EXPECT_EQ(done["job"]["state"], "DONE");
  EXPECT_EQ(done["job"]["name"], "First");
  json results = done["results"];
  ASSERT_EQ(results.size(), 3u) << results.dump();
  EXPECT_EQ(results[0]["name"], "result");
  // The script's tr changes only a-z, so "é" stays small between the capitals.
  EXPECT_EQ(results[0]["value"], "HéLLO <&> \"X\"");
  // The script prints the number 7 without quotes, and the result still comes back as text.
  EXPECT_EQ(results[1]["value"], "7");
  // "seen" is the JSON the script read from standard input, escaped to fit inside a string, so it
  // has to be parsed a second time.
  json seen = json::parse(results[2]["value"].get<std::string>());
  // The value "yes" given for the BOOLEAN reaches the script as "1"; "count" arrives as text.
  EXPECT_EQ(seen, (json{{"text", "héllo <&> \"x\""}, {"count", "7"}, {"loud", "1"}}));

  // submit in text, then wait without a terminal: plain lines, the progress among them.
  Outcome submitted = ok(carol({"submit", "upper", "text=plain", "--priority", "3"}));
  const std::string second = submitted.out.substr(0, submitted.out.find('\n'));
  // Nothing but the identifier and a newline may be printed, so that a shell script can use the
  // output as it is.
  EXPECT_EQ(submitted.out, second + "\n");
  Outcome waited = ok(carol({"wait", second}));
  // "50" and "halfway there" come from the line "progress 50 halfway there" that the script writes
  // to standard error.
  EXPECT_NE(waited.out.find(second + " PROCESSING 50 % halfway there"), std::string::npos) << waited.out;
  EXPECT_NE(waited.out.find(second + " DONE 100 %"), std::string::npos) << waited.out;

  // job, params and results in both forms.
  Outcome shown = ok(carol({"job", second}));
  EXPECT_NE(shown.out.find("state:      DONE\n"), std::string::npos) << shown.out;
  json j = ok(carol({"job", second, "--json"})).doc()["job"];
  EXPECT_EQ(j["state"], "DONE");
  EXPECT_EQ(j["priority"], 3);
  EXPECT_EQ(j["service"], "upper");
  EXPECT_EQ(j["user"], "carol");
  EXPECT_TRUE(j["submitted"].is_string());
  json params = ok(carol({"params", second, "--json"})).doc()["inputs"];
  EXPECT_EQ(params[0], (json{{"name", "text"}, {"type", "STRING"}, {"value", "plain"}}));
  // rfind with position 0 looks only at the start, so a result of 0 means the output begins with
  // this text.
  EXPECT_EQ(ok(carol({"params", second})).out.rfind("text  =  plain\n", 0), 0u);
  // The plain output is the service's first output.
  Outcome res = ok(carol({"results", second}));
  EXPECT_NE(res.out.find("result  =  PLAIN TEXT"), std::string::npos) << res.out;

  // jobs: both, in submission order, then filtered and limited.
  json jobs = ok(carol({"jobs", "--json"})).doc()["jobs"];
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0]["id"], first);
  EXPECT_EQ(jobs[1]["id"], second);
  Outcome table = ok(carol({"jobs"}));
  EXPECT_EQ(table.out.rfind("ID", 0), 0u);
  // The place of each identifier in the table shows the order; the space after it ties the match
  // to a whole column.
  EXPECT_LT(table.out.find(first + " "), table.out.find(second + " ")) << table.out;
  EXPECT_NE(table.out.find("First"), std::string::npos);
  json limited = ok(carol({"jobs", "--limit", "1", "--state", "history", "--service", "upper", "--json"})).doc();
  // Two jobs have finished, so a single entry shows that the limit works.
  ASSERT_EQ(limited["jobs"].size(), 1u);
  EXPECT_EQ(limited["jobs"][0]["state"], "HISTORY");
  serving->stop(SIGTERM);
}

// Runs no serve, so the job stays where each command puts it and the states can be checked without
// a race against a provider.
TEST_F(JexctlTest, JobControlWithoutAProvider) {
  setUpService();
  const std::string id = ok(carol({"submit", "upper", "text=waiting"})).out.substr(0, 64);
  // Cuts at the newline, leaving the bare identifier to pass to the following commands.
  const std::string job = id.substr(0, id.find('\n'));
  json paused = ok(carol({"pause", job, "--json"})).doc();
  // "jobs" is a list even when one job is named.
  EXPECT_EQ(paused, (json{{"action", "pause"}, {"jobs", {job}}}));
  EXPECT_EQ(waitForState(job, {"PAUSED"})["state"], "PAUSED");
  EXPECT_EQ(ok(carol({"resume", job})).out, job + " resumed\n");
  // No provider: wait gives up after its timeout, exit status 1.
  Outcome timedOut = carol({"wait", job, "--timeout", "0.3", "--json"});
  // Giving up is an error for the exit status, yet the JSON document is still complete: it tells a
  // timeout apart from a job that ended badly.
  EXPECT_EQ(timedOut.status, 1) << describe(timedOut);
  json w0 = timedOut.doc();
  EXPECT_EQ(w0["timed_out"], true);
  EXPECT_EQ(w0["completed"], false);
  // Resume put the job back in the queue, where it stays with nobody to take it.
  EXPECT_EQ(w0["jobs"][0]["state"], "QUEUED");
  EXPECT_NE(timedOut.err.find("gave up waiting after 0.3 s"), std::string::npos) << timedOut.err;
  EXPECT_EQ(ok(carol({"cancel", job})).out, job + " cancelled\n");
  EXPECT_EQ(waitForState(job, {"CANCELLED"})["state"], "CANCELLED");
  // wait on a cancelled job: exit status 1, said on standard error.
  Outcome w = carol({"wait", job});
  // The wait itself worked; the status reports that the job did not end as DONE.
  EXPECT_EQ(w.status, 1) << describe(w);
  EXPECT_NE(w.err.find("ended CANCELLED"), std::string::npos) << w.err;
  // Restarting before the delete shows that a cancelled job can be used again, and leaves the
  // delete to act on a restarted job.
  ok(carol({"restart", job}));
  EXPECT_EQ(ok(carol({"delete", job, "--json"})).doc()["action"], "delete");
  // A second delete: the broker refuses, exit 1, its result named.
  Outcome again = carol({"delete", job});
  EXPECT_EQ(again.status, 1) << describe(again);
  EXPECT_NE(again.err.find("BAD_JOB_ID"), std::string::npos) << again.err;
}

// Sends messages from the administrator to carol and reads them, then lists and removes what
// setUpService made. The removals come last because the earlier checks need those entries.
TEST_F(JexctlTest, MessagesAndAdministration) {
  setUpService();
  EXPECT_EQ(ok(admin({"send", "carol", "Bonjour, ça va?\nsecond line"})).out, "sent to carol\n");
  json sent = ok(admin({"send", "carol", "two", "--type", "USER_INFO", "--json"})).doc();
  // Compared as a whole, so a recipient that is a user must carry an empty "service" and no
  // further members.
  EXPECT_EQ(sent["to"], (json{{"kind", "user"}, {"name", "carol"}, {"service", ""}}));
  json inbox = ok(carol({"inbox", "--json"})).doc()["messages"];
  ASSERT_EQ(inbox.size(), 2u);
  EXPECT_EQ(inbox[0]["from"]["name"], "admin");
  // The line break and the non-ASCII letter have to survive the way through the broker.
  EXPECT_EQ(inbox[0]["body"], "Bonjour, ça va?\nsecond line");
  Outcome table = ok(carol({"inbox"}));
  EXPECT_NE(table.out.find("Bonjour, ça va?"), std::string::npos) << table.out;
  EXPECT_EQ(table.out.find("second line"), std::string::npos) << table.out;  // the first line only
  Outcome read = ok(carol({"read", inbox[0]["id"]}));
  // The type is USER_INFO although the first send gave none, so this is also the check of the
  // default.
  EXPECT_NE(read.out.find("from: admin\ntype: USER_INFO\n\nBonjour"), std::string::npos) << read.out;
  EXPECT_EQ(ok(carol({"read", inbox[1]["id"], "--json"})).doc()["message"]["body"], "two");
  // Reading a message takes it out of the inbox; after both reads nothing is left.
  EXPECT_TRUE(ok(carol({"inbox", "--json"})).doc()["messages"].empty());

  json users = ok(admin({"user", "list", "--json"})).doc()["users"];
  std::vector<std::string> names;
  for (const auto& u : users) names.push_back(u["name"]);
  // setUpService adds worker before carol, so this order shows that the list goes by name and not
  // by creation.
  EXPECT_EQ(names, (std::vector<std::string>{"admin", "carol", "worker"}));
  EXPECT_EQ(users[0]["admin"], true);
  EXPECT_NE(ok(admin({"user", "list"})).out.find("carol"), std::string::npos);
  json providers = ok(admin({"provider", "list", "--json"})).doc()["providers"];
  ASSERT_EQ(providers.size(), 1u);
  EXPECT_EQ(providers[0]["provider"], "p1");
  // The provider is bound but no serve runs in this test, so it must show as not connected.
  EXPECT_EQ(providers[0]["connected"], false);
  EXPECT_NE(ok(admin({"provider", "list", "upper"})).out.find("upper    p1"), std::string::npos);

  // carol is no administrator.
  Outcome refused = carol({"provider", "add", "upper", "p2"});
  EXPECT_EQ(refused.status, 1);
  // The command reaches the broker and is refused there, so the status is 1 and not the 2 of wrong
  // usage.
  EXPECT_NE(refused.err.find("INSUFFICIENT_PRIVILEGES"), std::string::npos) << refused.err;

  ok(admin({"provider", "delete", "upper", "p1"}));
  EXPECT_TRUE(ok(admin({"provider", "list", "upper", "--json"})).doc()["providers"].empty());
  ok(admin({"user", "delete", "carol"}));
  ok(admin({"service", "delete", "upper"}));
  EXPECT_TRUE(ok(admin({"services", "--json"})).doc()["services"].empty());
}

// Uses one serve process for a failing job and then for a slow one that is still running when the
// signal comes; the closing counts in the log cover both.
TEST_F(JexctlTest, ServeFailingCommandAndStopWhileAJobRuns) {
  setUpService();
  auto serving = startServing({"--workers", "2"});
  // A failing command: the job fails with the last line of its standard error.
  Outcome failed = carol({"submit", "upper", "text=fail now", "--wait", "--json"});
  // The submission succeeded; with --wait the exit status follows the end of the job.
  EXPECT_EQ(failed.status, 1) << describe(failed);
  json f = failed.doc();
  EXPECT_EQ(f["job"]["state"], "FAILED");
  // The script wrote three lines to standard error: the progress, "looking at" and "cannot do".
  // Only the last becomes the job's error.
  EXPECT_EQ(f["job"]["error"], "cannot do fail now");
  EXPECT_TRUE(f["results"].is_null());

  // SIGTERM while a job runs: serve finishes it, then exits 0.
  const std::string id = ok(carol({"submit", "upper", "text=slow", "count=2"})).out;
  const std::string job = id.substr(0, id.find('\n'));
  // The signal must find the job already taken; sent earlier, it could stop serve while the job is
  // still queued.
  waitForState(job, {"PROCESSING"});
  // The limit of 20 s leaves ample room for the 2 s the script sleeps on "slow".
  EXPECT_EQ(serving->stop(SIGTERM, 20000), 0);
  // Asked from the broker after serve is gone, so the result must have been delivered before the
  // exit.
  EXPECT_EQ(carol({"job", job, "--json"}).doc()["job"]["state"], "DONE");
  const std::string log = readFile(serveLaunch.stdoutFile);
  EXPECT_NE(log.find(f["id"].get<std::string>() + " failed: cannot do fail now"), std::string::npos) << log;
  // The slow job is the one served, "fail now" the one failed.
  EXPECT_NE(log.find("stopped after 1 served, 1 failed"), std::string::npos) << log;
  // The command's other standard error lines were shown, with the job in front.
  EXPECT_NE(readFile(serveLaunch.stderrFile).find("] looking at fail now"), std::string::npos);
}

// A terminal of 100 x 10 that tmux keeps: it runs a shell command on a
// pseudo-terminal and its screen is read back with capture-pane.
class Terminal {
 public:
  // A socket in the test's directory gives a tmux server apart from any the user runs, and
  // /dev/null as configuration keeps personal settings from changing the screen.
  Terminal(const TempDir& dir, const std::string& command) : fSocket(dir.file("tmux.sock")) {
    Launch start("tmux", {"-S", fSocket, "-f", "/dev/null", "new-session", "-d", "-x", "100", "-y", "10", command});
    // Without TMUX the test also works when started from inside tmux. Without JEX_PASSWORD the
    // command must get the password by file or prompt.
    start.environment = {{"TMUX", std::nullopt}, {"JEX_PASSWORD", std::nullopt}};
    // With -d tmux returns as soon as the session exists, so this tells that the terminal is there
    // and nothing about the command in it.
    started = jextest::runToExit(start).status == 0;
  }
  // Ends the server and with it the session, including the sleep that the commands finish with.
  ~Terminal() { tmux({"kill-server"}); }

  std::string screen() { return tmux({"capture-pane", "-p"}); }
  // The screen once it shows the text (bounded wait).
  std::string waitFor(const std::string& text) {
    std::string s;
    // Up to 300 looks, 50 ms apart, so at least 15 s. The last screen is returned even when the
    // text never came, so the caller has to check it.
    for (int i = 0; i < 300 && s.find(text) == std::string::npos; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      s = screen();
    }
    return s;
  }
  void type(const std::string& keys) {
    // -l sends the text as typed characters, so a password that looks like a key name is not taken
    // for a key. Enter is a key name and needs its own call.
    tmux({"send-keys", "-l", keys});
    tmux({"send-keys", "Enter"});
  }

  // Tests assert this first, as a constructor cannot report a failure by its return value.
  bool started = false;

 private:
  std::string tmux(std::vector<std::string> args) {
    // Every later command has to name the same socket, or it would talk to another server.
    args.insert(args.begin(), {"-S", fSocket});
    Launch l("tmux", args);
    l.captureStdout = l.captureStderr = true;
    return jextest::runToExit(l).output;
  }
  std::string fSocket;
};

// Watches two jobs at once in a real terminal and checks the final screen. Redrawing shows only
// there: in captured output each update would simply follow the one before.
TEST_F(JexctlTest, ProgressBarsOnATerminal) {
  setUpService();
  auto serving = startServing();
  std::vector<std::string> jobs;
  for (const char* name : {"Bar test", "Second bar"}) {
    // A "slow" job runs for 2 s, which gives the bars time to be drawn while work is going on.
    const std::string out = ok(carol({"submit", "upper", "text=slow", "--name", name})).out;
    jobs.push_back(out.substr(0, out.find('\n')));
  }
  std::ofstream(dir.file("carol-pw-file")) << "carol-Pw-1\n";
  // The closing sleep keeps the session open after wait has ended, so the screen can still be
  // read; "exit status" marks the moment to read it.
  Terminal terminal(dir, std::string(JEXCTL_PATH) + " --url '" + url + "' --user carol --password-file " +
                             dir.file("carol-pw-file") + " wait " + jobs[0] + " " + jobs[1] +
                             "; echo \"exit status $?\"; sleep 60");
  ASSERT_TRUE(terminal.started);
  const std::string screen = terminal.waitFor("exit status");
  // One line for each job (redrawn in place), in the order given, full, and
  // the exit status after them.
  std::istringstream lines(screen);
  std::vector<std::string> jobLines;
  std::string last;
  for (std::string l; std::getline(lines, l);) {
    // A match at 0 demands that the line starts with the identifier, the job's name and the
    // opening bracket of the bar.
    if (l.find(jobs[0] + " Bar test [") == 0 || l.find(jobs[1] + " Second bar [") == 0) jobLines.push_back(l);
    // Keeps the last line that is not blank, since the screen may have empty rows below the text.
    if (l.find_first_not_of(' ') != std::string::npos) last = l;
  }
  // Exactly two: a bar printed again on a new line, instead of over the old one, would add a
  // third.
  ASSERT_EQ(jobLines.size(), 2u) << screen;
  // jobs[0] was named first on the command line, so its bar has to be on top.
  EXPECT_EQ(jobLines[0].rfind(jobs[0], 0), 0u) << screen;
  for (const std::string& line : jobLines) {
    EXPECT_NE(line.find("] 100 % DONE"), std::string::npos) << screen;
    // A dot would be an unfilled part of the bar, so none may be left at 100 %.
    EXPECT_EQ(line.find('.'), std::string::npos) << "the bar is full: " << line;
    // The terminal is 100 columns wide; a longer line would wrap and could no longer be redrawn in
    // place.
    EXPECT_LE(line.size(), 100u);
  }
  EXPECT_EQ(last, "exit status 0") << screen;
  serving->stop(SIGTERM);
}

// The environment gives the URL and the user but no password, so jexctl has to ask for it on the
// terminal.
TEST_F(JexctlTest, PasswordPromptOnATerminalDoesNotEcho) {
  Terminal terminal(dir,
                    "JEX_URL='" + url + "' JEX_USER=admin " + JEXCTL_PATH + " ping; echo \"exit status $?\"; sleep 60");
  ASSERT_TRUE(terminal.started);
  // Waits for the prompt before typing, because keys sent earlier could be echoed by the terminal
  // before jexctl turns the echo off.
  EXPECT_NE(terminal.waitFor("Password for admin:").find("Password for admin:"), std::string::npos);
  terminal.type(kAdminPassword);
  const std::string screen = terminal.waitFor("exit status");
  EXPECT_NE(screen.find("heartbeat from " + url), std::string::npos) << screen;
  // The login worked, so the typed password did arrive; its absence from the screen is then a
  // matter of the echo alone.
  EXPECT_NE(screen.find("exit status 0"), std::string::npos) << screen;
  EXPECT_EQ(screen.find(kAdminPassword), std::string::npos) << screen;
}

// Looks for passwords in the places where they could show: the process's command line, the trace,
// and the environment of the script that serve runs.
TEST_F(JexctlTest, PasswordNeverInCommandLineOrTrace) {
  setUpService();
  auto serving = startServing();
  // serve is running: its command line holds no password (it is in
  // JEX_PASSWORD), nor does that of a consumer's wait.
  const std::string cmdline = readFile("/proc/" + std::to_string(serving->pid()) + "/cmdline");
  // Finding "serve" proves that the command line was really read; on empty text the next check
  // would pass without meaning.
  EXPECT_NE(cmdline.find("serve"), std::string::npos);
  EXPECT_EQ(cmdline.find(kWorkerPassword), std::string::npos);

  Outcome traced = carol({"--trace", "submit", "upper", "text=traced", "--wait"});
  ASSERT_EQ(traced.status, 0) << describe(traced);
  // The trace lines must be there first, or the search for the password below would prove nothing.
  EXPECT_NE(traced.err.find("trace: Connect NOERR"), std::string::npos) << traced.err;
  EXPECT_NE(traced.err.find("trace: SubmitJob NOERR"), std::string::npos);
  EXPECT_EQ(traced.err.find("carol-Pw-1"), std::string::npos) << traced.err;
  EXPECT_EQ((traced.out + traced.err).find("Y2Fyb2wtUHctMQ"), std::string::npos);  // nor in Base64
  // Nor a new user's password, which travels in AddUser.
  std::ofstream(dir.file("dave-pw")) << "Dave-Secret-9\n";
  Outcome added = ok(admin({"--trace", "user", "add", "dave", "--new-password-file", dir.file("dave-pw")}));
  EXPECT_NE(added.err.find("trace: AddUser NOERR"), std::string::npos) << added.err;
  EXPECT_EQ(added.err.find("Dave-Secret-9"), std::string::npos) << added.err;
  EXPECT_EQ(added.err.find("RGF2ZS1TZWNyZXQtOQ"), std::string::npos) << added.err;
  // The worker's script fails with exit 9 when it sees the password in its
  // environment; the traced job above was served, so it did not.
  serving->stop(SIGTERM);
  // The script writes "the password leaked" when JEX_PASSWORD is set, and serve passes such lines
  // on to its standard error.
  EXPECT_EQ(readFile(serveLaunch.stderrFile).find("leaked"), std::string::npos);
  EXPECT_NE(readFile(serveLaunch.stdoutFile).find("stopped after 1 served, 0 failed"), std::string::npos);
}

// Bad input, each with its exit status and one line on standard error (and
// the error document with --json).
TEST_F(JexctlTest, BadInputExitStatusAndOneLine) {
  // Needed even for bad input: the messages name the parameters of "upper", and carol must exist
  // so that only the fault under test makes the run fail.
  setUpService();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    // Changes to the usual environment; an entry without a value removes the variable.
    std::vector<std::pair<std::string, std::optional<std::string>>> env;
    int status;
    // Only a part of the expected line, since the rest may depend on the system, as with the
    // unreachable URL.
    const char* message;
    const char* code;  // the JSON error code
  };
  // Nothing is expected to listen on port 1, so the connection is refused at once.
  const std::string closed = "http://127.0.0.1:1/servlet";
  // The statuses form three groups: 2 for a command that is wrong in itself, 1 for a request the
  // broker refuses, and 3 for a broker that cannot be reached.
  const std::vector<Case> cases = {
      {"unknown parameter",
       {"submit", "upper", "text=a", "colour=red"},
       {},
       2,
       "unknown parameter \"colour\" of service upper (it takes text, count, loud)",
       "USAGE"},
      {"wrong type",
       {"submit", "upper", "text=a", "count=three"},
       {},
       2,
       "parameter \"count\" (INT) takes a 32-bit integer, not \"three\"",
       "USAGE"},
      {"missing required", {"submit", "upper"}, {}, 2, "\"text\" is required", "USAGE"},
      {"unknown option", {"jobs", "--colour"}, {}, 2, "--colour", "USAGE"},
      {"no command", {}, {}, 2, "subcommand", "USAGE"},
      {"no URL", {"ping"}, {{"JEX_URL", std::nullopt}}, 2, "no broker URL", "USAGE"},
      {"no password", {"ping"}, {{"JEX_PASSWORD", std::nullopt}}, 2, "no password", "USAGE"},
      {"unknown service", {"submit", "nosuch", "x=1"}, {}, 1, "UNKNOWN_SERVICE", "UNKNOWN_SERVICE"},
      {"wrong password",
       {"ping"},
       {{"JEX_PASSWORD", "wrong"}},
       1,
       "Connect: BAD_USER_OR_PASSWORD",
       "BAD_USER_OR_PASSWORD"},
      {"unreachable URL", {"ping"}, {{"JEX_URL", closed}}, 3, "Connect failed (connect): ", "UNKNOWN"},
  };
  for (const Case& c : cases) {
    // Each case runs twice, because --json must add the document on standard output without
    // changing the status or the line on standard error.
    for (bool asJson : {false, true}) {
      // Names the case in a failure message, which would otherwise show only the line in this
      // loop.
      SCOPED_TRACE(std::string(c.what) + (asJson ? " --json" : ""));
      std::vector<std::string> args = c.args;
      if (asJson) args.push_back("--json");
      Launch l = launch(args, "carol", "carol-Pw-1");
      // Applied after launch so that the case's value replaces the usual one.
      for (const auto& e : c.env) setEnv(l, e.first, e.second);
      Outcome r = run(l);
      EXPECT_EQ(r.status, c.status) << describe(r);
      // Exactly one line, so neither a usage text nor a second report may follow the message.
      ASSERT_EQ(r.errLines().size(), 1u) << r.err;
      EXPECT_EQ(r.err.rfind("jexctl: ", 0), 0u) << r.err;
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
      if (asJson) {
        json e = r.doc()["error"];
        EXPECT_EQ(e["code"], c.code) << r.out;
        EXPECT_TRUE(e["detail"].is_string());
        EXPECT_TRUE(e["operation"].is_string());
      } else {
        // In text form the error goes to standard error alone, which keeps a redirected output
        // empty.
        EXPECT_EQ(r.out, "");
      }
    }
  }
}

// The same fixture with a broker that speaks HTTPS, using the certificate signed by the test's own
// CA.
class JexctlTlsTest : public JexctlTest {
 protected:
  JexctlTlsTest()
      : JexctlTest({"--tls-cert", jextest::TestCertificates::get().goodCertificateFile, "--tls-key",
                    jextest::TestCertificates::get().goodKeyFile},
                   "https") {}
};

TEST_F(JexctlTlsTest, CertificateCheckedTrustedOrSkippedWithAWarning) {
  // Not signed by anyone trusted: the call fails in the TLS phase, exit 3.
  Outcome bad = admin({"ping"});
  EXPECT_EQ(bad.status, 3) << describe(bad);
  // One line even for a TLS failure, as for the other errors.
  ASSERT_EQ(bad.errLines().size(), 1u) << bad.err;
  EXPECT_NE(bad.err.find("Connect failed (tls): "), std::string::npos) << bad.err;
  // "phase" tells where the call broke off: "tls" here, against "connect" for a broker that is not
  // reached.
  json e = admin({"ping", "--json"}).doc()["error"];
  EXPECT_EQ(e["phase"], "tls");
  EXPECT_EQ(e["operation"], "Connect");

  Launch trusted = launch({"ping"}, "admin", kAdminPassword);
  // launch lists JEX_CA_FILE as removed; setEnv turns that entry into the path of the test CA.
  setEnv(trusted, "JEX_CA_FILE", jextest::TestCertificates::get().caFile);
  Outcome good = ok(run(trusted));
  // A certificate that checks out gives no warning, in contrast to --insecure below, which works
  // but has to say so.
  EXPECT_EQ(good.err, "");
  Outcome insecure = ok(admin({"ping", "--insecure"}));
  EXPECT_NE(insecure.err.find("warning: --insecure"), std::string::npos);
}

// Settings from the file when neither the command line nor the environment
// gives them.
TEST_F(JexctlTest, SettingsFile) {
  ::mkdir(dir.file(".config").c_str(), 0700);
  ::mkdir(dir.file(".config/jex").c_str(), 0700);
  std::ofstream(dir.file("admin-pw")) << kAdminPassword << "\n";
  // The file lies where HOME/.config leads, as launch and the list below leave XDG_CONFIG_HOME
  // unset. It names a password file and holds no password itself.
  std::ofstream(dir.file(".config/jex/jexctl.conf"))
      << "# jexctl settings\nurl = " << url << "\nuser = admin\npassword-file = " << dir.file("admin-pw") << "\n";
  // The empty user and password are only placeholders: the environment list is replaced as a whole
  // right after.
  Launch l = launch({"ping", "--json"}, "", "");
  l.environment = {{"HOME", dir.path()},
                   {"JEX_URL", std::nullopt},
                   {"JEX_USER", std::nullopt},
                   {"JEX_PASSWORD", std::nullopt},
                   {"XDG_CONFIG_HOME", std::nullopt}};
  json j = ok(run(l)).doc();
  // URL, user and password can only have come from the file, since the variables for them are
  // removed.
  EXPECT_EQ(j["url"], url);
  EXPECT_EQ(j["user"], "admin");
  // The command line wins over the file.
  l.arguments = {"ping", "--user", "nobody"};
  Outcome r = run(l);
  // The status is 1 and not 2: the settings were complete, and the broker refused the pair of
  // "nobody" and the administrator's password.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("BAD_USER_OR_PASSWORD"), std::string::npos) << r.err;
}

}  // namespace
