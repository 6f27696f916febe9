// The modern interface's values: result codes against the library's own
// constants, job states, typed parameter values, errors, dates.
#include <gtest/gtest.h>

#include <stdexcept>

#include "jex/Client.h"
#include "jex/JexClientLib.h"
#include "jex/client/internal/Convert.h"

namespace jextest {
namespace {

// Walks the codes by number, which relies on their running from 0 to kResultCodeCount - 1 without
// gaps. For each, name, library constant and code must lead back to one another, so a code added
// on one side alone shows up here.
TEST(ClientValues, EveryResultCodeHasTheWireNameOfItsConstant) {
  for (int i = 0; i < jex::kResultCodeCount; ++i) {
    const auto code = static_cast<jex::ResultCode>(i);
    const char* name = jex::resultCodeName(code);
    SCOPED_TRACE(name);
    const JexResult& constant = JexResult::makeFromString(name);
    EXPECT_STREQ(static_cast<const char*>(constant.getJexResult()), name);
    EXPECT_EQ(jex::detail::codeOf(constant), code);
    EXPECT_EQ(jex::resultCodeFromName(name), code);
    EXPECT_STRNE(jex::resultCodeMeaning(code), "");
  }
  EXPECT_STREQ(jex::resultCodeName(jex::ResultCode::None), "NOERR");
  // This wire name has a space where others have underscores. The spelling with an underscore must
  // therefore find nothing below, and neither may a lower-case name: the lookup is exact.
  EXPECT_STREQ(jex::resultCodeName(jex::ResultCode::CantPause), "CANT PAUSE");
  EXPECT_STREQ(jex::resultCodeName(jex::ResultCode::NotifyPopUpHostNotFound), "NOTIFY_POPUP_HOST_NOT_FOUND");
  EXPECT_FALSE(jex::resultCodeFromName("CANT_PAUSE").has_value());
  EXPECT_FALSE(jex::resultCodeFromName("noerr").has_value());
  // A number cast to the type must still give a readable name and no null pointer.
  EXPECT_STREQ(jex::resultCodeName(static_cast<jex::ResultCode>(73)), "UNKNOWN");
}

TEST(ClientValues, JobStatesHaveNamesAndFinalOnes) {
  struct Case {
    jex::JobState state;
    const char* name;
    bool final;
  };
  // Final states are those a job does not leave: done, failed, cancelled and history. Paused is
  // not among them. The number 42 stands for a state the enumeration does not know; it reads as
  // unknown and not final, so a caller waiting for the end keeps waiting.
  const Case cases[] = {
      {jex::JobState::Unknown, "unknown", false}, {jex::JobState::Limbo, "limbo", false},
      {jex::JobState::Queued, "queued", false},   {jex::JobState::Processing, "processing", false},
      {jex::JobState::Done, "done", true},        {jex::JobState::Failed, "failed", true},
      {jex::JobState::Paused, "paused", false},   {jex::JobState::Cancelled, "cancelled", true},
      {jex::JobState::History, "history", true},  {static_cast<jex::JobState>(42), "unknown", false},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(jex::jobStateName(c.state), c.name);
    EXPECT_EQ(jex::isFinal(c.state), c.final) << c.name;
    EXPECT_EQ(jex::toString(c.state), c.name);
  }
}

TEST(ClientValues, TypedValuesWriteAndReadTheirText) {
  EXPECT_EQ(jex::Value::integer("n", -7).text(), "-7");
  EXPECT_EQ(jex::Value::integer("n", -7).asInt(), -7);
  EXPECT_EQ(jex::Value::integer("n", 1).type(), "INT");
  // The lowest value is the hard one to read back, because its magnitude, 2 to the 63rd, does not
  // fit a signed 64-bit integer. Parsing the digits first and negating afterwards would overflow.
  EXPECT_EQ(jex::Value::longInteger("n", INT64_MIN).asLong(), INT64_MIN);
  EXPECT_EQ(jex::Value::longInteger("n", 1).type(), "LONG_INT");
  // Compared without a tolerance: the text must hold enough digits to give back the identical
  // double.
  EXPECT_EQ(jex::Value::real("x", 0.1).asDouble(), 0.1);
  EXPECT_EQ(jex::Value::boolean("b", true).text(), "1");
  EXPECT_EQ(jex::Value::boolean("b", true).kind(), jex::ValueKind::Byte);
  // A boolean is written as 1, but the word TRUE has to be understood on reading too.
  EXPECT_TRUE(jex::Value("b", "BOOLEAN", jex::ValueKind::Byte, "TRUE").asBool());
  EXPECT_FALSE(jex::Value::boolean("b", false).asBool());
  EXPECT_EQ(jex::Value::byte("b", -128).asInt(), -128);
  EXPECT_EQ(jex::Value::character("c", "\xc3\xa9").text(), "\xc3\xa9");
  EXPECT_EQ(jex::Value::string("s", "a").kind(), jex::ValueKind::String);

  // Leading digits are not enough. The whole text must be a number, or 12abc would pass as 12.
  const jex::Value notANumber = jex::Value::string("s", "12abc");
  EXPECT_THROW(notANumber.asInt(), std::invalid_argument);
  EXPECT_THROW(notANumber.asDouble(), std::invalid_argument);
  EXPECT_THROW(notANumber.asBool(), std::invalid_argument);
  // 2 to the 40th is a valid number but too large for an int, hence a different exception from the
  // one for bad text. Cutting it to 32 bits would silently give 0.
  EXPECT_THROW(jex::Value::longInteger("n", 1LL << 40).asInt(), std::out_of_range);

  // Duplicate names are kept in order. Lookup returns the first, so the second a can be seen in
  // the printed form but not through at.
  jex::Inputs inputs{jex::Value::string("a", "1"), jex::Value::integer("a", 2)};
  EXPECT_EQ(inputs.at("a").text(), "1");  // the first of the name
  EXPECT_EQ(inputs.find("b"), nullptr);
  EXPECT_THROW(inputs.at("b"), std::out_of_range);
  EXPECT_EQ(jex::toString(inputs), "{a:STRING=\"1\", a:INT=\"2\"}");
}

TEST(ClientValues, ErrorsSayInOneLineWhatWentWrong) {
  // Without a call failure the message is the operation and the wire name of the code, and
  // failure() reports that nothing failed in the call itself.
  const jex::Error refused(jex::ResultCode::BadUserOrPassword, "Connect");
  EXPECT_STREQ(refused.what(), "Connect: BAD_USER_OR_PASSWORD");
  EXPECT_FALSE(refused.failure().failed());

  jex::CallFailure f;
  f.phase = jex::CallFailure::Phase::Connect;
  f.sysError = 111;
  f.detail = "connect to 127.0.0.1:8080: Connection refused";
  // With a failure its detail takes the place of the code name, since UNKNOWN would tell the
  // reader nothing. Phase and system error stay available as separate fields.
  const jex::Error unreachable(jex::ResultCode::Unknown, "Heartbeat", f);
  EXPECT_STREQ(unreachable.what(), "Heartbeat: connect to 127.0.0.1:8080: Connection refused");
  EXPECT_EQ(unreachable.failure().sysError, 111);
  EXPECT_STREQ(jex::callPhaseName(unreachable.failure().phase), "Connect");
  const std::runtime_error& base = unreachable;
  EXPECT_STREQ(base.what(), unreachable.what());
}

TEST(ClientValues, DatesBecomeTimePointsAndBack) {
  JexDate date;
  date.setDate(JexString("2013-11-04T14:05:09.007Z01:00"));  // local fields, one hour east of UTC
  const jex::Time t = jex::detail::timeOf(date);
  ASSERT_TRUE(t.has_value());
  // The zone is subtracted: 14:05:09.007 at one hour east is 13:05:09.007 UTC. Ignoring it would
  // give a count 3,600,000 higher. The final 007 shows that milliseconds are kept.
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(t->time_since_epoch()).count(),
            1383570309007LL);  // 2013-11-04T13:05:09.007Z
  EXPECT_EQ(jex::detail::timeOf(jex::detail::dateOf(t)), t);
  EXPECT_FALSE(jex::detail::timeOf(jex::detail::dateOf(std::nullopt)).has_value());  // the broker's "no time"
  // A date marked null has no time, whatever its fields hold.
  JexDate null;
  null.setNull(true);
  EXPECT_FALSE(jex::detail::timeOf(null).has_value());
}

}  // namespace
}  // namespace jextest
