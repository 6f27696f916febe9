// SimpleXML and the two bodies built on it: the entry text, textual
// lookups with and without the bare-value flag, the value buffer, and the
// Kelo credentials with their Base64 password.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "jex/records/MessageBodies.h"

TEST(MessageBodies, EntriesAreAppendedAndTheFirstIsFound) {
  SimpleXML x;
  EXPECT_STREQ(x.getXML(), "");
  x.addValue("jobid", "12");
  EXPECT_STREQ(x.getXML(), "<jobid>12</jobid>");
  x.addValue("jobid", "13");
  EXPECT_STREQ(x.getXML(), "<jobid>12</jobid><jobid>13</jobid>");
  EXPECT_STREQ(x.getValue("jobid", false), "12");
  // Nothing is escaped.
  x.addValue("note", "a<b & c>d");
  EXPECT_STREQ(x.getXML(), "<jobid>12</jobid><jobid>13</jobid><note>a<b & c>d</note>");
}

TEST(MessageBodies, Lookups) {
  struct Case {
    const char* what;
    const char* text;
    const char* name;
    bool bare;
    const char* expected;  // null: no answer
  };
  const Case cases[] = {
      {"present", "<a>1</a><b>2</b>", "b", false, "2"},
      {"empty value", "<a></a>", "a", false, ""},
      {"absent", "<a>1</a>", "b", false, nullptr},
      {"absent, bare flag, entries", "<a>1</a>", "b", true, nullptr},
      {"absent, bare flag, bare text", "J-42", "jobid", true, "J-42"},
      {"absent, no flag, bare text", "J-42", "jobid", false, nullptr},
      {"absent, bare flag, stray '<'", "J<42", "jobid", true, nullptr},
      {"no closing tag", "<a>1", "a", false, nullptr},
      {"closing tag only before the opening tag", "</a><a>1", "a", false, nullptr},
      {"tag inside another entry's value", "<note>see <b>inner</b></note><b>outer</b>", "b", false, "inner"},
      {"name that is a prefix of another", "<jobidx>1</jobidx><jobid>2</jobid>", "jobid", false, "2"},
  };
  for (const Case& c : cases) {
    SimpleXML x(c.text);
    const char* got = x.getValue(c.name, c.bare);
    if (c.expected == nullptr)
      EXPECT_EQ(got, nullptr) << c.what;
    else if (got == nullptr)
      ADD_FAILURE() << c.what << ": no answer";
    else
      EXPECT_STREQ(got, c.expected) << c.what;
  }
}

TEST(MessageBodies, SuccessiveLookupsReplaceTheValueBuffer) {
  SimpleXML x;
  x.addValue("long", "a rather long value");
  x.addValue("s", "b");
  EXPECT_STREQ(x.getValue("long", false), "a rather long value");
  // The second answer is the second value only, not a remnant of the first.
  EXPECT_STREQ(x.getValue("s", false), "b");
  EXPECT_STREQ(x.getValue("long", false), "a rather long value");

  // Copies take their own text; value buffers are never shared, so a
  // lookup on one object leaves the other's answer intact.
  SimpleXML copy(x);
  SimpleXML assigned;
  assigned = x;
  const char* fromX = x.getValue("s", false);
  EXPECT_STREQ(copy.getValue("long", false), "a rather long value");
  EXPECT_STREQ(assigned.getValue("long", false), "a rather long value");
  EXPECT_STREQ(fromX, "b");
  x.addValue("later", "1");
  EXPECT_STREQ(copy.getXML(), "<long>a rather long value</long><s>b</s>");
}

TEST(MessageBodies, PauseJobBody) {
  PauseJobMessageBody body;
  body.setJobID("J-7");
  EXPECT_STREQ(body.toString(), "<jobid>J-7</jobid>");
  EXPECT_STREQ(body.getJobID(), "J-7");

  PauseJobMessageBody bare("J-42");  // a bare identifier without tags
  EXPECT_STREQ(bare.getJobID(), "J-42");
  PauseJobMessageBody copy;
  copy = body;
  EXPECT_STREQ(copy.getJobID(), "J-7");
}

TEST(MessageBodies, KeloCredentials) {
  KeloCredentials k;
  EXPECT_STREQ(k.getKeloPassword(), "") << "no password entry";
  k.setKeloHost("kelo.example");
  k.setKeloUser("ann");
  k.setKeloPassword("secret");
  EXPECT_STREQ(k.toString(), "<hostname>kelo.example</hostname><userid>ann</userid><password>c2VjcmV0</password>");
  EXPECT_STREQ(k.getKeloHost(), "kelo.example");
  EXPECT_STREQ(k.getKeloUser(), "ann");
  EXPECT_STREQ(k.getKeloPassword(), "secret");
  EXPECT_STREQ(k.getKeloUser(), "ann") << "a lookup after the password";

  KeloCredentials bare("kelo.example");  // a bare host name
  EXPECT_STREQ(bare.getKeloHost(), "kelo.example");
  EXPECT_EQ(bare.getKeloUser(), nullptr);
  EXPECT_STREQ(bare.getKeloPassword(), "");
}

TEST(MessageBodies, LongPasswordIsStoredAndReadBackWhole) {
  // 1,000 bytes (1,336 Base64 characters), far beyond 189 bytes, with every
  // non-zero byte value.
  std::string password;
  for (int i = 0; i < 1000; ++i) password += static_cast<char>(1 + i % 255);
  KeloCredentials k;
  k.setKeloUser("ann");
  k.setKeloPassword(password.c_str());

  const std::string text = k.toString();
  const std::size_t open = text.find("<password>") + std::strlen("<password>");
  const std::size_t close = text.find("</password>");
  ASSERT_NE(close, std::string::npos);
  EXPECT_EQ(close - open, 1336u);

  const char* back = k.getKeloPassword();
  ASSERT_EQ(std::strlen(back), 1000u);
  EXPECT_EQ(std::string(back), password);

  KeloCredentials reread(k.toString());
  EXPECT_EQ(std::string(reread.getKeloPassword()), password);
}
