#include "core/policy_values.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "core/power_action.h"

namespace {

using Values = std::map<std::string, PolicyValue>;

PolicyValue Text(const char* text) { return PolicyValue{std::string(text), std::nullopt}; }
PolicyValue Number(uint32_t number) { return PolicyValue{std::nullopt, number}; }

PolicySettings Read(const Values& values, std::set<std::string>* asked = nullptr) {
  return ReadPolicySettings([&](const char* name) -> std::optional<PolicyValue> {
    if (asked) asked->insert(name);
    const auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  });
}

// What a reading fixed, as one line, so that a row names every field at once.
std::string Fixed(const PolicySettings& policy) {
  std::ostringstream out;
  if (policy.action) out << "action=" << *policy.action << " ";
  if (policy.hour) out << "time=" << *policy.hour << ":" << *policy.minute << " ";
  if (policy.days) out << "days=" << WeekdaysText(*policy.days) << " ";
  if (policy.timerEnabled) out << "timer=" << *policy.timerEnabled << " ";
  if (policy.terminate) out << "terminate=" << *policy.terminate << " ";
  if (policy.warnSeconds) out << "warn=" << *policy.warnSeconds << " ";
  if (policy.noCancel) out << "nocancel ";
  return out.str();
}

TEST(PolicyValues, NoValueFixesNothing) {
  const PolicySettings policy = Read({});
  EXPECT_FALSE(policy.FixesAnything());
  EXPECT_FALSE(policy.RunsCannotBeStopped());
  EXPECT_EQ(Fixed(policy), "");
}

struct PolicyCase {
  const char* name;
  PolicyValue value;
  const char* fixed;  // Fixed() of the reading of this value alone
};

class OneValue : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(OneValue, FixesWhatItNamesOrNothing) {
  EXPECT_EQ(Fixed(Read({{GetParam().name, GetParam().value}})), GetParam().fixed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OneValue,
    ::testing::Values(
        // The action: any letter case, stored as the file spells it.
        PolicyCase{"Action", Text("Hibernate"), "action=Hibernate "},
        PolicyCase{"Action", Text(" poweroff "), "action=Poweroff "},
        PolicyCase{"Action", Text("Power off"), ""}, PolicyCase{"Action", Text(""), ""},
        PolicyCase{"Action", Text("Jibernate"), ""}, PolicyCase{"Action", Number(3), ""},
        // The time: 24-hour HH:MM only, whatever the region.
        PolicyCase{"Time", Text("22:00"), "time=22:0 "},
        PolicyCase{"Time", Text("6:05"), "time=6:5 "}, PolicyCase{"Time", Text("24:00"), ""},
        PolicyCase{"Time", Text("10:00 PM"), ""}, PolicyCase{"Time", Text(":05"), ""},
        PolicyCase{"Time", Text(""), ""},
        // The days: the file's list; one that cannot be read fixes nothing.
        PolicyCase{"Days", Text("mon-fri"), "days=Mon-Fri "},
        PolicyCase{"Days", Text("Mon,Fir"), ""}, PolicyCase{"Days", Text("  "), ""},
        // Switches: Group Policy's 1 and 0 as REG_DWORD, an installer's "1" and "0" as text.
        PolicyCase{"TimerEnable", Number(1), "timer=1 "},
        PolicyCase{"TimerEnable", Number(0), "timer=0 "},
        PolicyCase{"TimerEnable", Text("1"), "timer=1 "}, PolicyCase{"TimerEnable", Text(""), ""},
        PolicyCase{"TimerEnable", Number(2), ""}, PolicyCase{"TimerEnable", Text("Yes"), ""},
        PolicyCase{"Terminate", Number(1), "terminate=1 "},
        PolicyCase{"Terminate", Text("0"), "terminate=0 "},
        // The warning: as the file reads it, but a number past the longest fixes nothing.
        PolicyCase{"WarnSeconds", Number(0), "warn=0 "},
        PolicyCase{"WarnSeconds", Number(300), "warn=300 "},
        PolicyCase{"WarnSeconds", Number(2), "warn=5 "},
        PolicyCase{"WarnSeconds", Number(3600), "warn=3600 "},
        PolicyCase{"WarnSeconds", Number(3601), ""},
        PolicyCase{"WarnSeconds", Number(0xFFFFFFFF), ""},
        PolicyCase{"WarnSeconds", Text("120"), "warn=120 "},
        PolicyCase{"WarnSeconds", Text("90"), "warn=90 "},
        PolicyCase{"WarnSeconds", Text("000000120"), "warn=120 "},
        PolicyCase{"WarnSeconds", Text("-5"), ""},
        PolicyCase{"WarnSeconds", Text("9999999999"), ""},
        // 2^32 + 120: a count that wrapped at 32 bits would read 120.
        PolicyCase{"WarnSeconds", Text("4294967416"), ""},
        PolicyCase{"WarnSeconds", Text("30s"), ""}, PolicyCase{"NoCancel", Number(1), "nocancel "},
        PolicyCase{"NoCancel", Number(0), ""},
        // A name the program does not know is not asked for.
        PolicyCase{"ShowOnClick", Text("Yes"), ""}));

TEST(PolicyValues, NoCancelHoldsOnlyWhileThePolicyFixesTheSchedule) {
  EXPECT_FALSE(Read({{"NoCancel", Number(1)}}).RunsCannotBeStopped());
  EXPECT_FALSE(Read({{"NoCancel", Number(1)}, {"Action", Text("Lock")}}).RunsCannotBeStopped());
  EXPECT_TRUE(Read({{"NoCancel", Number(1)}, {"Time", Text("22:00")}}).RunsCannotBeStopped());
  EXPECT_TRUE(Read({{"NoCancel", Number(1)}, {"TimerEnable", Number(1)}}).RunsCannotBeStopped());
  EXPECT_FALSE(Read({{"NoCancel", Number(0)}, {"TimerEnable", Number(1)}}).RunsCannotBeStopped());
}

// The administrative template and the program name the same values: every value the template
// writes is one the program reads, every value the program reads is one the template offers,
// and each value of an enumeration in the template is one the program takes.
std::string TemplateText() {
  std::ifstream file(POLICY_TEMPLATE_DIR "/Duskwatch.admx");
  EXPECT_TRUE(file) << POLICY_TEMPLATE_DIR "/Duskwatch.admx";
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::set<std::string> Matches(const std::string& text, const char* pattern) {
  std::set<std::string> found;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
       ++it) {
    found.insert((*it)[1]);
  }
  return found;
}

TEST(PolicyTemplate, NamesTheValuesTheProgramReads) {
  const std::string text = TemplateText();
  const std::set<std::string> written = Matches(text, "valueName=\"([^\"]+)\"");
  std::set<std::string> asked;
  Read({}, &asked);
  EXPECT_EQ(written, asked);
  for (const std::string& key : Matches(text, "key=\"([^\"]+)\"")) {
    EXPECT_EQ(key, kPolicyKey);
  }
}

TEST(PolicyTemplate, EveryActionItIsOfferedIsOneTheProgramTakes) {
  const std::set<std::string> actions = Matches(TemplateText(), "<string>([^<]+)</string>");
  EXPECT_EQ(actions.size(), kPowerActionCount);
  for (const std::string& action : actions) {
    EXPECT_EQ(Read({{"Action", Text(action.c_str())}}).action, action);
  }
}

}  // namespace
