// jexctl's parts that need no broker: where settings come from, how input
// texts are typed by a template, how bars are drawn, and how serve's
// command is run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>

#include "Progress.h"
#include "Runner.h"
#include "Settings.h"
#include "Typing.h"

using namespace jexctl;

namespace {

// Takes the place of the process environment for resolveSettings, which is handed fakeEnv as its
// lookup function. The map is global, so what one step puts in stays until it is cleared; a name
// that is not in it comes back as nullopt, which means unset and not empty.
std::map<std::string, std::string> gEnv;
std::optional<std::string> fakeEnv(const char* name) {
  auto it = gEnv.find(name);
  if (it == gEnv.end()) return std::nullopt;
  return it->second;
}

// mkstemp writes the chosen name over the X's, so the template has to be a writable array and not
// a string literal. The file stays on disk until the caller unlinks it.
std::string writeTemp(const std::string& text) {
  char name[] = "/tmp/jexctl-test.XXXXXX";
  int fd = ::mkstemp(name);
  (void)!::write(fd, text.data(), text.size());
  ::close(fd);
  return name;
}

// The kind is derived from the type name, so the two cannot disagree in a test's template.
jex::ParameterTemplate param(const std::string& name, const std::string& type, bool required = false,
                             const std::string& def = "") {
  jex::ParameterTemplate p;
  p.value = jex::Value(name, type, kindOfType(type), def);
  p.required = required;
  return p;
}

}  // namespace

TEST(JexctlSettings, CommandLineThenEnvironmentThenFile) {
  const std::map<std::string, std::string> file = {
      {"url", "http://file/"}, {"user", "fileuser"}, {"ca-file", "/file.pem"}, {"insecure", "yes"}};
  // The url is set in all three places, the CA file in two and the user in one, so each
  // expectation below shows a different level winning.
  gEnv = {{"JEX_URL", "http://env/"}, {"JEX_CA_FILE", "/env.pem"}};
  CommandLineSettings cli;
  cli.url = "http://cli/";
  Settings s = resolveSettings(cli, file, fakeEnv);
  EXPECT_EQ(s.url, "http://cli/");
  EXPECT_EQ(s.user, "fileuser");
  EXPECT_EQ(s.caFile, "/env.pem");
  EXPECT_TRUE(s.insecure);
  gEnv.clear();
  s = resolveSettings({}, {}, fakeEnv);
  EXPECT_EQ(s.url, "");
  EXPECT_FALSE(s.insecure);
}

TEST(JexctlSettings, FileFormatAndItsErrors) {
  // Covers a comment line, an empty line, blanks around the name and value, and a trailing
  // comment. The colon and slashes of the URL must survive.
  const std::string good = writeTemp("# comment\n\nurl = http://h:1/p # trailing\n  user=alice\n");
  auto values = readSettingsFile(good);
  EXPECT_EQ(values.at("url"), "http://h:1/p");
  EXPECT_EQ(values.at("user"), "alice");
  // A settings file that does not exist counts as empty and is no error.
  EXPECT_TRUE(readSettingsFile("/nonexistent/jexctl.conf").empty());
  for (const char* bad : {"url http://x\n", "colour = red\n", "password = secret\n"}) {
    const std::string path = writeTemp(std::string("user = a\n") + bad);
    try {
      readSettingsFile(path);
      ADD_FAILURE() << bad;
    } catch (const UsageError& e) {
      EXPECT_NE(std::string(e.what()).find(path + ":2"), std::string::npos) << e.what();
    }
    ::unlink(path.c_str());
  }
  ::unlink(good.c_str());
}

TEST(JexctlSettings, PasswordSourcesInOrderAndEnvironmentCleared) {
  const std::string file = writeTemp("from-file\nsecond line\n");
  Settings s;
  s.passwordFile = file;
  ::setenv("JEX_PASSWORD", "from-env", 1);
  // The variable wins although a password file is set. This call also removes it, so the order of
  // the calls matters: the same call made again below falls through to the file, of which only the
  // first line counts.
  EXPECT_EQ(readPassword(s, ""), "from-env");
  EXPECT_EQ(std::getenv("JEX_PASSWORD"), nullptr);  // children do not inherit it
  EXPECT_EQ(readPassword(s, ""), "from-file");
  // Unlike a missing settings file, a password file that was named but cannot be read is an error.
  s.passwordFile = "/nonexistent/pw";
  EXPECT_THROW(readPassword(s, ""), UsageError);
  ::unlink(file.c_str());
}

TEST(JexctlTyping, ValuesByTemplateType) {
  // The numbers sit at the edges: 2147483648 is one more than a 32-bit INT holds, and 128 one more
  // than a signed byte. The é is two bytes in UTF-8 but passes as one CHAR.
  struct Case {
    const char* type;
    const char* text;
    const char* sent;  // null: refused
  } cases[] = {
      {"INT", "42", "42"},
      {"INT", "-7", "-7"},
      {"INT", "2147483648", nullptr},
      {"INT", "4x", nullptr},
      {"INT", "", nullptr},
      {"INT", " 1", nullptr},
      {"LONG_INT", "9000000000", "9000000000"},
      {"DOUBLE", "2.5e3", "2.5e3"},
      {"DOUBLE", "nan", nullptr},
      {"DOUBLE", "1,5", nullptr},
      {"BOOLEAN", "yes", "1"},
      {"BOOLEAN", "FALSE", "0"},
      {"BOOLEAN", "2", nullptr},
      {"BYTE", "-128", "-128"},
      {"BYTE", "128", nullptr},
      {"CHAR", "é", "é"},
      {"CHAR", "ab", nullptr},
      {"STRING", "any <text> & ü", "any <text> & ü"},
      {"FILE_PATH", "/tmp/x", "/tmp/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.text);
    if (c.sent) {
      jex::Value v = typedValue(param("p", c.type), c.text);
      // Numbers keep the text as typed, so 2.5e3 is not rewritten; booleans become 1 or 0.
      EXPECT_EQ(v.text(), c.sent);
      EXPECT_EQ(v.type(), c.type);
    } else {
      try {
        typedValue(param("p", c.type), c.text);
        ADD_FAILURE() << "accepted";
      } catch (const TypeError& e) {
        EXPECT_NE(std::string(e.what()).find("\"p\""), std::string::npos) << e.what();
      }
    }
  }
}

TEST(JexctlTyping, AssignmentsAgainstTemplate) {
  const std::vector<jex::ParameterTemplate> t = {param("src", "STRING", true), param("count", "INT"),
                                                 param("mode", "STRING", true, "fast")};
  jex::Inputs in = inputsFromAssignments("render", t, {"src=a=b", "count=3"});
  // Two inputs are given and the third is filled in from its default. ASSERT stops here on a wrong
  // count, before the lookups below.
  ASSERT_EQ(in.size(), 3u);
  EXPECT_EQ(in.at("src").text(), "a=b");  // only the first = splits
  EXPECT_EQ(in.at("count").kind(), jex::ValueKind::Int);
  EXPECT_EQ(in.at("mode").text(), "fast");  // a required input not given takes its default
  // Passes only if a TypeError is thrown and its message contains the needle.
  auto refused = [&](std::vector<std::string> args, const std::string& needle) {
    try {
      inputsFromAssignments("render", t, args);
      ADD_FAILURE() << needle;
    } catch (const TypeError& e) {
      EXPECT_NE(std::string(e.what()).find(needle), std::string::npos) << e.what();
    }
  };
  refused({"src=x", "colour=red"}, "unknown parameter \"colour\" of service render (it takes src, count, mode)");
  // mode is required and missing as well, but its default satisfies that, so only src is reported.
  refused({"count=3"}, "\"src\" is required");
  refused({"src"}, "NAME=VALUE");
  refused({"src=a", "src=b"}, "given twice");
}

TEST(JexctlTyping, CommandOutputAsJsonOrFirstOutput) {
  const std::vector<jex::ParameterTemplate> t = {param("out", "STRING"), param("n", "INT"), param("ok", "BOOLEAN")};
  // Outputs are matched by name, not by position, and JSON true is stored as 1.
  jex::Outputs o = outputsFromCommand(t, R"({"n": 5, "out": "x", "ok": true})");
  EXPECT_EQ(o.at("n").text(), "5");
  EXPECT_EQ(o.at("ok").text(), "1");
  // Text that is not a JSON object goes whole to the first output of the template, without its
  // final newline; n and ok stay unset.
  o = outputsFromCommand(t, "HELLO WORLD\n");
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(o.at("out").text(), "HELLO WORLD");
  // A JSON text that is no object is text, too.
  EXPECT_EQ(outputsFromCommand(t, "[1]\n").at("out").text(), "[1]");
  // Once the text is a JSON object there is no falling back to plain text: a fraction for an INT
  // and an unknown name are both refused.
  EXPECT_THROW(outputsFromCommand(t, R"({"n": 1.5})"), TypeError);
  EXPECT_THROW(outputsFromCommand(t, R"({"nope": 1})"), TypeError);
  // A wrong type names the output and shows the start of what was given.
  try {
    // The message quotes the text up to the line break and adds dots, so a huge output does not
    // flood it.
    outputsFromCommand({param("n", "INT")}, "12\n" + std::string(10000, 'x'));
    ADD_FAILURE() << "accepted";
  } catch (const TypeError& e) {
    EXPECT_EQ(std::string(e.what()), "parameter \"n\" (INT) takes a 32-bit integer, not \"12...\"");
  }
}

TEST(JexctlProgress, BarFitsTheWidthAndFills) {
  JobView j;
  j.id = "J12";
  // Accented letters take more bytes than columns, so the line is measured with displayWidth and
  // not with size().
  j.name = "Crème brûlée für Zoë, a name much longer than the line has room for";
  j.state = "PROCESSING";
  j.statusName = "rendering";
  j.statusDetail = "page 3 of 7";
  j.elapsedSeconds = 75;
  j.millisecondsLeft = 5000;
  for (int width : {30, 60, 80, 200}) {
    // 250 checks that a value above 100 fills the bar and does not overrun it.
    for (double percent : {0.0, 45.0, 100.0, 250.0}) {
      j.percent = percent;
      const std::string line = barLine(j, width);
      EXPECT_LE(displayWidth(line), width) << line;
      EXPECT_EQ(line.find('\n'), std::string::npos);
      const size_t open = line.find('['), close = line.find(']');
      ASSERT_NE(close, std::string::npos) << line;
      const std::string bar = line.substr(open + 1, close - open - 1);
      const size_t filled = std::count(bar.begin(), bar.end(), '#');
      // The fill is rounded down: 45 % of a bar of 10 cells gives 4, so only 100 % or more looks
      // full.
      EXPECT_EQ(filled, percent >= 100 ? bar.size() : static_cast<size_t>(percent / 100 * bar.size())) << line;
    }
  }
  j.percent = 45;
  // 75 seconds elapsed print as 1:15, and 5000 milliseconds left as 0:05.
  EXPECT_NE(barLine(j, 200).find(" 45 % PROCESSING rendering: page 3 of 7  1:15 left 0:05"), std::string::npos)
      << barLine(j, 200);
  // millisecondsLeft is still 5000, yet a finished job shows no time left.
  j.finished = true;
  EXPECT_EQ(barLine(j, 200).find("left"), std::string::npos);
  EXPECT_EQ(formatDuration(3725), "1:02:05");
}

TEST(JexctlProgress, RedrawGoesBackOverThePreviousLines) {
  std::vector<JobView> jobs(2);
  jobs[0].id = "J1";
  jobs[1].id = "J2";
  // The last argument is how many lines the previous drawing took: none at first, then two.
  const std::string first = redraw(jobs, 80, 0), again = redraw(jobs, 80, 2);
  EXPECT_EQ(first.find("\x1b["), first.find("\x1b[2K"));  // no cursor move the first time
  // rfind at position 0 tests for a prefix: back to column one, then two lines up. That fits
  // because each drawing ends every job's line with a newline, leaving the cursor below the block.
  EXPECT_EQ(again.rfind("\r\x1b[2A", 0), 0u);
  EXPECT_EQ(std::count(again.begin(), again.end(), '\n'), 2);
  JobView plain;
  plain.id = "J3";
  plain.state = "DONE";
  plain.percent = 100;
  plain.statusName = "done";
  plain.finished = true;
  EXPECT_EQ(plainLine(plain), "J3 DONE 100 % done");
}

TEST(JexctlRunner, InputsOutputsProgressAndFailure) {
  RunRequest r;
  r.argv = {"/bin/sh", "-c",
            "read line; echo \"got $line $JEX_IN_MY_NAME\"; echo 'progress 40 half way' >&2; "
            "echo 'progress 200' >&2; echo 'something odd' >&2; echo 'the last words' >&2; exit 3"};
  r.input = "{\"my-name\":\"v\"}\n";
  // inputVariable must turn my-name into JEX_IN_MY_NAME, the name the script reads.
  r.environment = {{inputVariable("my-name"), "env value"}};
  std::vector<std::pair<double, std::string>> reports;
  RunOutcome o = runCommand(
      r, [&](double p, const std::string& d) { reports.emplace_back(p, d); }, "> ");
  EXPECT_EQ(o.status, 3);
  EXPECT_EQ(o.output, "got {\"my-name\":\"v\"} env value\n");
  ASSERT_EQ(reports.size(), 1u);  // 200 is no percentage: an ordinary line
  EXPECT_EQ(reports[0], std::make_pair(40.0, std::string("half way")));
  EXPECT_EQ(o.lastErrorLine, "the last words");

  // A command that reads nothing of a large input, and one that is missing.
  r.argv = {"/bin/true"};
  // One MiB is more than a pipe normally buffers, and /bin/true exits without reading it. The
  // broken pipe must neither kill the caller nor hide the command's status 0. A null progress
  // callback is allowed.
  r.input = std::string(1 << 20, 'x');
  EXPECT_EQ(runCommand(r, nullptr).status, 0);
  r.argv = {"/nonexistent/command"};
  // A command that cannot be started is reported as status 127, as a shell does, and not by an
  // exception.
  EXPECT_EQ(runCommand(r, nullptr).status, 127);
}
