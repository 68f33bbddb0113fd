/*
 * Tests the messages passed between a script command and a tray instance already running in the
 * session. One group encodes and decodes requests and rejects malformed bytes, and another checks
 * which script commands RequestFor turns into requests. Replies are round-tripped, including how
 * long texts are cut and how line breaks and NULs are rewritten. OutcomeOf is checked for the text
 * and exit code it derives from an optional reply, where nullopt means no tray answered. The pipe
 * and mutex names are checked to keep users and sessions apart. A fake tray then drives
 * AnswerInstanceRequest through a run of set, status and abort calls, and the calls it recorded
 * are checked afterwards.
 */
#include "core/instance_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds InstanceRequest aggregates in field order (verb, minutes, hour, minute), with unused
// fields zeroed so that equality after a round trip compares cleanly.
InstanceRequest In(int minutes) { return {ScriptVerb::In, minutes, 0, 0}; }
InstanceRequest At(uint16_t hour, uint16_t minute) { return {ScriptVerb::At, 0, hour, minute}; }
InstanceRequest Only(ScriptVerb verb) { return {verb, 0, 0, 0}; }

// 1 and 10080 are the accepted ends of the minutes range; the refused list below rejects 0 and
// 10081. 23:59 is the last accepted time, and 24:00 is refused.
TEST(InstanceRequestTest, EveryRequestSurvivesTheTrip) {
  for (const InstanceRequest& request : {In(1), In(10080), At(0, 0), At(23, 59), At(7, 5),
                                         Only(ScriptVerb::Abort), Only(ScriptVerb::Status)}) {
    EXPECT_EQ(DecodeRequest(EncodeRequest(request)), request) << EncodeRequest(request);
  }
}

TEST(InstanceRequestTest, RefusesWhatTheCommandLineWouldRefuse) {
  // Together these rows define the framing. The header line must be the request header at version
  // 1, and every line, including the last, ends in '\n'. Each further line is key=value with a
  // non-empty key, and no key appears twice. No NUL may appear and the message has an upper size.
  // Only in, at, abort and status travel as verbs. Minutes must parse as a number within range, so
  // 4294967311 is refused rather than wrapped to 15.
  const std::vector<std::string> refused = {
      "",
      "duskwatch-request 1\n",                      // no verb
      "duskwatch-request 1\nverb=in\n",             // no minutes
      "duskwatch-request 1\nverb=in\nminutes=0\n",  // out of range
      "duskwatch-request 1\nverb=in\nminutes=10081\n",
      "duskwatch-request 1\nverb=in\nminutes=-5\n",
      "duskwatch-request 1\nverb=in\nminutes=4294967311\n",  // 2^32 + 15
      "duskwatch-request 1\nverb=in\nminutes=/quiet\n",
      "duskwatch-request 1\nverb=at\nhhmm=24:00\n",
      "duskwatch-request 1\nverb=check\n",     // answered by the command itself
      "duskwatch-request 1\nverb=shutdown\n",  // no power action travels
      "duskwatch-request 1\nverb=quiet\n",
      "duskwatch-request 2\nverb=status\n",              // another version
      "duskwatch-reply 1\nverb=status\n",                // a reply is no request
      "duskwatch-request 1\nverb=status",                // unterminated
      "duskwatch-request 1\nverb=status\nverb=abort\n",  // a key twice
      "duskwatch-request 1\nverb=status\nnoequals\n",
      "duskwatch-request 1\nverb=status\n=x\n",
      std::string("duskwatch-request 1\nverb=status") + '\0' + "\n",           // NUL inside
      "duskwatch-request 1\nverb=status\n" + std::string(4096, 'x') + "=1\n",  // too long
  };
  // Every row must yield nullopt. The bytes are streamed so the failing row is shown.
  for (const std::string& bytes : refused) {
    EXPECT_FALSE(DecodeRequest(bytes).has_value()) << bytes;
  }
}

// A Check command is never sent, and neither is a command carrying a usage error, whatever its
// verb. An At command turns into the same request as At(6, 30) with quiet set, so the quiet flag
// is not part of what travels.
TEST(InstanceRequestTest, OnlyTheCommandsThatTheTrayAnswersTravel) {
  ScriptCommand check;
  check.verb = ScriptVerb::Check;
  EXPECT_FALSE(RequestFor(check).has_value());
  ScriptCommand bad;
  bad.verb = ScriptVerb::In;
  bad.usageError = "x";
  EXPECT_FALSE(RequestFor(bad).has_value());
  ScriptCommand at;
  at.verb = ScriptVerb::At;
  at.hour = 6;
  at.minute = 30;
  at.quiet = true;
  EXPECT_EQ(RequestFor(at), At(6, 30));
}

// "\r\n" comes back as two blanks, keeping the text to one line of the message. The '=' inside the
// condition text survives, so the decoder splits each line at its first '='.
TEST(InstanceReplyTest, FieldsSurviveTheTripAndLineBreaksBecomeBlanks) {
  InstanceReply reply;
  reply.done = true;
  reply.text = "Shutdown at 23:40";
  reply.pending.countdown = "Reboot at 23:00\r\nRuns in 0:42";
  reply.pending.oneShot = "Shutdown at 23:40";
  reply.pending.condition = "When idle=30 min";  // '=' inside a value
  reply.pending.schedule = "Shutdown at 22:00";
  reply.pending.postponed = "Hibernate at 06:10; Lock at 06:12";
  reply.pending.waiting = "Lock at 06:01";
  const std::optional<InstanceReply> back = DecodeReply(EncodeReply(reply));
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(back->done);
  EXPECT_EQ(back->text, "Shutdown at 23:40");
  EXPECT_EQ(back->pending.countdown, "Reboot at 23:00  Runs in 0:42");
  EXPECT_EQ(back->pending.oneShot, "Shutdown at 23:40");
  EXPECT_EQ(back->pending.condition, "When idle=30 min");
  EXPECT_EQ(back->pending.schedule, "Shutdown at 22:00");
  EXPECT_EQ(back->pending.postponed, "Hibernate at 06:10; Lock at 06:12");
  EXPECT_EQ(back->pending.waiting, "Lock at 06:01");
  EXPECT_TRUE(back->refusal.empty());
}

// Texts of 5000 bytes come back as their first 600, and the whole message stays within
// kMaxInstanceMessageBytes.
TEST(InstanceReplyTest, LongTextsAreCutSoTheReplyStaysReadable) {
  InstanceReply reply;
  reply.text = std::string(5000, 'a');
  reply.pending.countdown = reply.pending.oneShot = reply.pending.condition =
      reply.pending.schedule = std::string(5000, 'b');
  reply.refusal = std::string(5000, 'c');
  const std::string bytes = EncodeReply(reply);
  EXPECT_LE(bytes.size(), kMaxInstanceMessageBytes);
  const std::optional<InstanceReply> back = DecodeReply(bytes);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->text, std::string(600, 'a'));
  EXPECT_EQ(back->pending.schedule, std::string(600, 'b'));
}

// With every field at 5000 bytes, the first 600 are not enough to fit. The encoder then cuts the
// later fields further until the message is exactly kMaxInstanceMessageBytes, yet keeps every key.
TEST(InstanceReplyTest, EveryTextLongStillFitsInOneMessageWithEveryField) {
  InstanceReply reply;
  reply.done = true;
  reply.refusal = std::string(5000, 'r');
  reply.text = std::string(5000, 't');
  // The PendingReport aggregate order is countdown, oneShot, condition, schedule, postponed,
  // waiting, as the letters 'c', 'o', 'n', 's', 'p', 'w' mark.
  reply.pending = {std::string(5000, 'c'), std::string(5000, 'o'), std::string(5000, 'n'),
                   std::string(5000, 's'), std::string(5000, 'p'), std::string(5000, 'w')};
  const std::string bytes = EncodeReply(reply);
  // Cut no further than the limit needs.
  EXPECT_EQ(bytes.size(), kMaxInstanceMessageBytes);
  for (const char* key : {"\nrefusal=", "\ndone=1\n", "\ntext=", "\ncountdown=", "\noneshot=",
                          "\ncondition=", "\nschedule=", "\npostponed=", "\nwaiting="}) {
    EXPECT_NE(bytes.find(key), std::string::npos) << key;
  }
  const std::optional<InstanceReply> back = DecodeReply(bytes);
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(back->done);
  // The texts are cut, the later ones first, and otherwise carried as they are.
  EXPECT_EQ(back->refusal, std::string(600, 'r'));
  EXPECT_EQ(back->text, std::string(600, 't'));
  EXPECT_EQ(back->pending.countdown, std::string(600, 'c'));
  // waiting, the last field, is the one cut below 600.
  EXPECT_LT(back->pending.waiting.size(), 600u);
  // What remains of waiting is still only 'w's, so cutting shortens a text without adding or
  // changing bytes.
  EXPECT_EQ(back->pending.waiting, std::string(back->pending.waiting.size(), 'w'));
}

// Each NUL in a text is written as a blank, so the encoded reply has no NUL bytes at all. A text
// that is only a NUL becomes one blank rather than empty.
TEST(InstanceReplyTest, ANulInATextTravelsAsABlank) {
  InstanceReply reply;
  reply.done = true;
  reply.text = std::string("Shutdown") + '\0' + "at 23:40";
  reply.refusal = std::string(1, '\0');
  const std::string bytes = EncodeReply(reply);
  EXPECT_EQ(bytes.find('\0'), std::string::npos);
  const std::optional<InstanceReply> back = DecodeReply(bytes);
  ASSERT_TRUE(back.has_value()) << bytes;
  EXPECT_EQ(back->text, "Shutdown at 23:40");
  EXPECT_EQ(back->refusal, " ");
}

// done=0 is a well-formed reply, not a failure. Its text is not used by Abort and Status, which
// produce fixed sentences instead. The OutcomeCase table expects exit 3 for In when the one-shot
// was not set.
TEST(InstanceReplyTest, DoneZeroIsAnAnswerThatNothingWasDone) {
  const std::optional<InstanceReply> reply =
      DecodeReply("duskwatch-reply 1\ndone=0\ntext=ignored\n");
  ASSERT_TRUE(reply.has_value());
  EXPECT_FALSE(reply->done);
  EXPECT_EQ(OutcomeOf(ScriptVerb::In, reply).exitCode, kExitUnreachable);
  EXPECT_EQ(OutcomeOf(ScriptVerb::Abort, reply).text,
            "Nothing was pending. Nothing was cancelled.");
  EXPECT_EQ(OutcomeOf(ScriptVerb::Status, reply).text, "Nothing is pending.");
}

// The decoder accepts only a reply header, done of 0 or 1, a final '\n', no carriage return, and
// texts of at most 600 bytes.
TEST(InstanceReplyTest, RefusesMalformedReplies) {
  for (const std::string& bytes :
       {std::string(""), std::string("duskwatch-reply 1\n"),
        std::string("duskwatch-reply 1\ndone=2\n"), std::string("duskwatch-request 1\ndone=1\n"),
        std::string("duskwatch-reply 1\ndone=1"),
        // What no encoder writes: a carriage return, a text longer than it cuts them.
        std::string("duskwatch-reply 1\ndone=1\ntext=a\rb\n"),
        "duskwatch-reply 1\ndone=1\ntext=" + std::string(601, 'x') + "\n"}) {
    EXPECT_FALSE(DecodeReply(bytes).has_value()) << bytes;
  }
}

struct OutcomeCase {
  const char* name;
  ScriptVerb verb;
  // false makes the case pass nullopt to OutcomeOf, standing for no tray answering in the session.
  bool trayRuns;
  bool done;
  PendingReport pending;
  std::string text;
  std::string refusal;
  std::string expectedText;
  int expectedExit;
};

void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

class OutcomeTest : public testing::TestWithParam<OutcomeCase> {};

TEST_P(OutcomeTest, TextAndExitCode) {
  const OutcomeCase& c = GetParam();
  std::optional<InstanceReply> reply;
  if (c.trayRuns) {
    // The InstanceReply aggregate order is done, text, pending, refusal.
    reply = InstanceReply{c.done, c.text, c.pending, c.refusal};
  }
  const ScriptOutcome outcome = OutcomeOf(c.verb, reply);
  EXPECT_EQ(outcome.text, c.expectedText);
  EXPECT_EQ(outcome.exitCode, c.expectedExit);
}

const PendingReport kNothing{};
const PendingReport kOneShot{"", "Shutdown at 23:40", "", "", "", ""};
const PendingReport kAll{"Reboot at 23:00, runs in 0:42",
                         "Shutdown at 23:40",
                         "When idle 30 min",
                         "Shutdown at 22:00",
                         "",
                         ""};
const PendingReport kPostponedAndWaiting{"", "", "", "", "Hibernate at 06:10", "Lock at 06:01"};

// Status exits 0 when nothing is pending and 1 when anything is, listing only non-empty fields in
// the order countdown, one-shot, condition, next scheduled run, postponed, waiting. Abort exits 0
// only when something was cancelled. In and At exit 0 when set and 3 when not. A refusal gives 3
// whatever the verb, and its text is the refusal itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutcomeTest,
    testing::Values(
        OutcomeCase{"StatusNoTray", ScriptVerb::Status, false, false, kNothing, "", "",
                    "Duskwatch is not running in this session. Nothing is pending.", 0},
        OutcomeCase{"StatusNothing", ScriptVerb::Status, true, false, kNothing, "", "",
                    "Nothing is pending.", 0},
        OutcomeCase{"StatusOneShot", ScriptVerb::Status, true, false, kOneShot, "", "",
                    "One-shot: Shutdown at 23:40", 1},
        OutcomeCase{"StatusEverythingMostUrgentFirst", ScriptVerb::Status, true, false, kAll, "",
                    "",
                    "Countdown: Reboot at 23:00, runs in 0:42\nOne-shot: Shutdown at 23:40\n"
                    "Condition: When idle 30 min\nNext scheduled run: Shutdown at 22:00",
                    1},
        OutcomeCase{"StatusPostponedAndWaitingRuns", ScriptVerb::Status, true, false,
                    kPostponedAndWaiting, "", "",
                    "Postponed: Hibernate at 06:10\nWaiting: Lock at 06:01", 1},
        OutcomeCase{"AbortNoTray", ScriptVerb::Abort, false, false, kNothing, "", "",
                    "Duskwatch is not running in this session. Nothing was cancelled.", 1},
        OutcomeCase{"AbortNothingPending", ScriptVerb::Abort, true, false, kNothing, "", "",
                    "Nothing was pending. Nothing was cancelled.", 1},
        OutcomeCase{"AbortCancelled", ScriptVerb::Abort, true, true, kNothing,
                    "One-shot Shutdown at 23:40", "", "Cancelled: One-shot Shutdown at 23:40", 0},
        OutcomeCase{"InSet", ScriptVerb::In, true, true, kOneShot, "Shutdown at 23:40", "",
                    "One-shot set: Shutdown at 23:40", 0},
        OutcomeCase{"AtSet", ScriptVerb::At, true, true, kOneShot, "Shutdown at 00:10", "",
                    "One-shot set: Shutdown at 00:10", 0},
        OutcomeCase{"InNotSet", ScriptVerb::In, true, false, kNothing, "", "",
                    "Duskwatch did not set the one-shot.", 3},
        OutcomeCase{"Refused", ScriptVerb::Status, true, false, kNothing, "", "not yours",
                    "Duskwatch refused the command: not yours", 3}),
    [](const testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

// The standard SID string form: "S-1-", the authority, then each subauthority joined by '-'. An
// authority of 2^32 or more is written as "0x" and twelve hex digits, while 0xFFFFFFFF still
// prints in decimal.
TEST(SidTextTest, WritesTheStandardForm) {
  EXPECT_EQ(SidText(5, {21, 1004336348, 1177238915, 682003330, 1001}),
            "S-1-5-21-1004336348-1177238915-682003330-1001");
  EXPECT_EQ(SidText(5, {18}), "S-1-5-18");
  EXPECT_EQ(SidText(1, {0}), "S-1-1-0");
  EXPECT_EQ(SidText(0xFFFFFFFFull, {}), "S-1-4294967295");
  EXPECT_EQ(SidText(0x100000000ull, {7}), "S-1-0x000100000000-7");
}

// The name joins the SID and the session id with '-', so a different user or a different session
// gives a different pipe.
TEST(InstancePipeNameTest, KeepsUsersAndSessionsApart) {
  EXPECT_EQ(InstancePipeName("S-1-5-21-1-2-3-1001", 2),
            "\\\\.\\pipe\\Duskwatch-S-1-5-21-1-2-3-1001-2");
  EXPECT_NE(InstancePipeName("S-1-5-21-1-2-3-1001", 1), InstancePipeName("S-1-5-21-1-2-3-1001", 2));
  EXPECT_NE(InstancePipeName("S-1-5-21-1-2-3-1001", 1), InstancePipeName("S-1-5-21-1-2-3-1002", 1));
}

// "Local\\" places the mutex in the session's own kernel namespace, and the SID and session suffix
// further separate users sharing that session.
TEST(TrayMutexNameTest, IsInTheSessionNamespaceAndKeepsUsersAndSessionsApart) {
  EXPECT_EQ(TrayMutexName("S-1-5-21-1-2-3-1001", 2), "Local\\Duskwatch-tray-S-1-5-21-1-2-3-1001-2");
  EXPECT_NE(TrayMutexName("S-1-5-21-1-2-3-1001", 1), TrayMutexName("S-1-5-21-1-2-3-1001", 2));
  EXPECT_NE(TrayMutexName("S-1-5-21-1-2-3-1001", 1), TrayMutexName("S-1-5-21-1-2-3-1002", 1));
}

}  // namespace

namespace {

// A tray with one pending one-shot at most, recording what it was asked.
class FakeScriptableTray : public ScriptableTray {
 public:
  // The one-shot text that StartOneShotIn and StartOneShotAt last set. CancelPending clears it.
  std::string oneShot;
  std::string countdown;
  // When non-empty, the fake refuses aborts with this text.
  std::string abortRefusal;
  // Records only set and cancel calls. Pending and AbortRefusal add nothing, so a status request
  // leaves no entry.
  std::vector<std::string> asked;

  std::string StartOneShotIn(int minutes) override {
    asked.push_back("in " + std::to_string(minutes));
    // Stores the description as the pending one-shot and returns the same text, which the reply
    // carries back as its text.
    return oneShot = "Shutdown in " + std::to_string(minutes);
  }
  std::string StartOneShotAt(uint16_t hour, uint16_t minute) override {
    asked.push_back("at " + std::to_string(hour) + ":" + std::to_string(minute));
    return oneShot = "Shutdown at " + std::to_string(hour) + ":" + std::to_string(minute);
  }
  // Returns what it cleared, countdown first, and empties both fields, so a second call returns an
  // empty list.
  std::vector<std::string> CancelPending() override {
    asked.push_back("cancel");
    std::vector<std::string> cancelled;
    if (!countdown.empty()) cancelled.push_back("Countdown " + countdown);
    if (!oneShot.empty()) cancelled.push_back("One-shot " + oneShot);
    countdown.clear();
    oneShot.clear();
    return cancelled;
  }
  // Only countdown and oneShot can be pending in this fake. The other four fields are always
  // empty.
  PendingReport Pending() override { return {countdown, oneShot, "", "", "", ""}; }
  std::string AbortRefusal() override { return abortRefusal; }
};

// The steps depend on one another. The In call leaves a one-shot pending, so the Status request
// reports kExitNotDone. The Abort then cancels the countdown and the one-shot, joined with "; " in
// CancelPending's order. The second Abort finds nothing left, so done is false. Status adds
// nothing to asked, which is why it holds four entries.
TEST(AnswerInstanceRequestTest, SetsCancelsAndReportsWhatIsPending) {
  FakeScriptableTray tray;

  InstanceReply reply = AnswerInstanceRequest(tray, {ScriptVerb::In, 1, 0, 0});
  EXPECT_TRUE(reply.done);
  EXPECT_EQ(reply.text, "Shutdown in 1");
  EXPECT_EQ(reply.pending.oneShot, "Shutdown in 1");

  reply = AnswerInstanceRequest(tray, {ScriptVerb::Status, 0, 0, 0});
  EXPECT_EQ(OutcomeOf(ScriptVerb::Status, reply).exitCode, kExitNotDone);

  tray.countdown = "Shutdown at 23:00";
  reply = AnswerInstanceRequest(tray, {ScriptVerb::Abort, 0, 0, 0});
  EXPECT_TRUE(reply.done);
  EXPECT_EQ(reply.text, "Countdown Shutdown at 23:00; One-shot Shutdown in 1");
  EXPECT_FALSE(reply.pending.Any());
  EXPECT_EQ(OutcomeOf(ScriptVerb::Abort, reply).exitCode, kExitDone);

  reply = AnswerInstanceRequest(tray, {ScriptVerb::Abort, 0, 0, 0});
  EXPECT_FALSE(reply.done);
  EXPECT_EQ(OutcomeOf(ScriptVerb::Abort, reply).exitCode, kExitNotDone);

  reply = AnswerInstanceRequest(tray, {ScriptVerb::At, 0, 0, 10});
  EXPECT_TRUE(reply.done);
  EXPECT_EQ(reply.text, "Shutdown at 0:10");
  EXPECT_EQ(tray.asked, (std::vector<std::string>{"in 1", "cancel", "cancel", "at 0:10"}));
}

// With a refusal set, the abort never reaches CancelPending, so asked stays empty, yet the
// countdown is still reported as pending. The refusal survives the encode and decode round trip,
// and OutcomeOf turns it into the refusal sentence with kExitUnreachable.
TEST(AnswerInstanceRequestTest, AnAbortTheTrayRefusesCancelsNothingAndSaysWhy) {
  FakeScriptableTray tray;
  tray.countdown = "Shutdown at 23:00";
  tray.abortRefusal = "the daily action is fixed by policy and cannot be cancelled";

  const InstanceReply reply = AnswerInstanceRequest(tray, {ScriptVerb::Abort, 0, 0, 0});
  EXPECT_TRUE(tray.asked.empty());
  EXPECT_EQ(reply.pending.countdown, "Shutdown at 23:00");
  // The refusal travels: what the script sees is the decoded reply's.
  const std::optional<InstanceReply> decoded = DecodeReply(EncodeReply(reply));
  ASSERT_TRUE(decoded.has_value());
  const ScriptOutcome outcome = OutcomeOf(ScriptVerb::Abort, decoded);
  EXPECT_EQ(outcome.text,
            "Duskwatch refused the command: the daily action is fixed by policy and cannot be "
            "cancelled");
  EXPECT_EQ(outcome.exitCode, kExitUnreachable);

  // Status is not refused.
  EXPECT_EQ(AnswerInstanceRequest(tray, {ScriptVerb::Status, 0, 0, 0}).refusal, "");
}

}  // namespace
