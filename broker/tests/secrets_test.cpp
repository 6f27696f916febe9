// No password leaves a trace: not in the database and its -wal and -shm
// files, the log, the process environment or any reply, in plain text,
// Base64 or hexadecimal. A generated password appears once, on standard output.
#include <gtest/gtest.h>
#include <signal.h>

#include <regex>

#include "BrokerTest.h"

using namespace jexbroker;

namespace {

// Two digits for each byte, high half first: E9 gives 14 and 9, hence "e9". The loop variable is
// unsigned so that bytes above 7F cannot produce a negative index.
std::string hex(const std::string& s, bool upper) {
  static const char* lo = "0123456789abcdef";
  static const char* up = "0123456789ABCDEF";
  const char* d = upper ? up : lo;
  std::string out;
  for (unsigned char ch : s) {
    out += d[ch >> 4];
    out += d[ch & 15];
  }
  return out;
}

// The forms a password could take in a file or a reply.
std::vector<std::string> forms(const std::string& pw) {
  std::string std64 = b64(pw);
  std::string url64 = std64;
  for (char& ch : url64) ch = ch == '+' ? '-' : ch == '/' ? '_' : ch;
  // Cutting at the first '=' lets the search match with or without padding: "pw" encodes to "cHc="
  // and is looked for as "cHc". Without a '=', find() gives npos and the whole string is kept.
  auto unpadded = [](std::string s) { return s.substr(0, s.find('=')); };
  return {pw, unpadded(std64), unpadded(url64), hex(pw, false), hex(pw, true)};
}

void expectAbsent(const std::string& where, const std::string& text, const std::vector<std::string>& passwords) {
  for (const auto& pw : passwords)
    for (const auto& f : forms(pw))
      EXPECT_EQ(text.find(f), std::string::npos) << "'" << pw << "' (as '" << f << "') in " << where;
}

TEST(Secrets, PasswordsAreStoredOnlyAsHashes) {
  const std::string adminPw = "Sup3r-S3cret-Admin-#1";
  const std::string alicePw = "Alic3-Pass-Wd-42!";
  const std::string newPw = "N3w-Alic3-Pass-77";
  const std::string wrongPw = "Wr0ng-Guess-Pass-99";
  // Also holds the password that gets replaced and the one that is refused, since either could
  // leak through a log line or a leftover database page.
  const std::vector<std::string> all{adminPw, alicePw, newPw, wrongPw};
  TempDir dir;
  BrokerConfig config;
  config.db = dir.file("store.db");
  config.adminPassword = adminPw;
  BrokerProcess b(dir, config);
  ASSERT_TRUE(b.started());
  Client c(b);
  std::string replies;
  // Collects the raw replies, not just the bodies, for the search further down.
  auto call = [&](const Req& r) {
    HttpReply h = c.post(r);
    replies += h.raw;
    return ReplyDoc(h.body);
  };
  TConn k;
  k.user = "admin";
  k.password = adminPw;
  std::string admin = Client::idOf(call(Req("Connect").connectionInfo("connectionInfo", k)), "id");
  call(Req("AddUser").conn(admin).text("userName", "alice").password("password", alicePw));
  call(Req("ChangePassword").conn(admin).text("userName", "alice").password("password", newPw));
  k.user = "alice";
  k.password = wrongPw;
  EXPECT_EQ(call(Req("Connect").connectionInfo("connectionInfo", k)).result(), "BAD_USER_OR_PASSWORD");
  k.password = newPw;
  std::string alice = Client::idOf(call(Req("Connect").connectionInfo("connectionInfo", k)), "id");
  ASSERT_FALSE(alice.empty());
  call(Req("GetUserInfo").conn(alice).text("userName", "alice"));
  // The first conn is the caller's, the second the connection being asked about.
  call(Req("GetConnectionInfo").conn(admin).conn(alice));
  call(Req("ListUsersInfo").conn(admin));
  call(Req("SetUserInfo").conn(alice).text("userName", "alice").userInfo("info", TUser{"alice", false, "A", "", ""}));

  expectAbsent("replies", replies, all);
  // The launcher hands the password over in this very environment, so the broker has to wipe it
  // there. The check must run before stop(), after which pid() is -1.
  expectAbsent("the process environment", readFile("/proc/" + std::to_string(b.pid()) + "/environ"), all);
  // Searched once while the broker runs, when recent changes may still be in the -wal file alone,
  // and again after the stop. A file that does not exist reads as empty.
  for (const char* f : {"store.db", "store.db-wal", "store.db-shm"})
    expectAbsent(std::string(f) + " while running", readFile(dir.file(f)), all);
  ASSERT_EQ(b.stop(SIGTERM), 0);
  for (const char* f : {"store.db", "store.db-wal", "broker.log", "stdout.txt", "stderr.txt"})
    expectAbsent(f, readFile(dir.file(f)), all);
}

TEST(Secrets, AGeneratedPasswordIsShownOnceOnStandardOutput) {
  TempDir dir;
  BrokerConfig config;
  config.db = dir.file("store.db");
  // With no value the variable is not given a password, which makes the broker generate one for
  // the new database.
  config.adminPassword.reset();
  BrokerProcess b(dir, config);
  ASSERT_TRUE(b.started());
  std::smatch m;
  std::string out = b.stdoutText();
  static const std::regex line("jexbroker: generated password for administrator \"admin\": ([A-Za-z0-9_-]{24})\n");
  ASSERT_TRUE(std::regex_search(out, m, line)) << out;
  std::string pw = m[1];
  // The regex has already found the password once, so equal first and last positions mean there is
  // no second copy.
  EXPECT_EQ(out.find(pw), out.rfind(pw));
  Client c(b);
  EXPECT_FALSE(c.connect("admin", pw).empty());
  ASSERT_EQ(b.stop(SIGTERM), 0);
  for (const char* f : {"store.db", "broker.log", "stderr.txt"}) expectAbsent(f, readFile(dir.file(f)), {pw});
  // A later start keeps the administrator and prints nothing new.
  BrokerProcess again(dir, config);
  ASSERT_TRUE(again.started());
  // Both starts append to the same stdout.txt, so unchanged text means the second one printed
  // nothing.
  EXPECT_EQ(again.stdoutText(), out);
}

}  // namespace
