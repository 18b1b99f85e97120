// agsi-probe run as a program: scripts whose output is checked against golden files (the frame lengths of
// the serial channels, a timer 0 overflow, each peripheral model of the builds), the host's answers to the
// watch registrations, and script errors with their line numbers.
#include "tests/support/run_command.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string Slurp(const std::string &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Probe(const std::string &build, const std::string &arguments) {
    return std::string(AGSI_PROBE_EXE) + " " + AGSI_PLUGIN_DIR + "/" + build + ".so " + arguments;
}

struct Golden {
    const char *script, *build;
};

class ProbeGolden : public ::testing::TestWithParam<Golden> {};

// The registration lines before the reset are checked by the registration tests; the golden files hold
// what the script made happen.
TEST_P(ProbeGolden, ScriptOutputMatches) {
    const Golden &g = GetParam();
    const std::string dir = std::string(PROBE_FIXTURES) + "/";
    const auto run = testing_support::RunCommand(Probe(g.build, "--script " + dir + g.script + ".txt"));
    ASSERT_EQ(run.Status, 0) << run.Output;
    const size_t from = run.Output.find("reset_result=");
    ASSERT_NE(from, std::string::npos);
    EXPECT_EQ(run.Output.substr(from), Slurp(dir + g.script + "." + g.build + ".golden"));
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ProbeGolden,
    ::testing::Values(Golden{"mode1_timer1", "Esker"}, Golden{"mode2_clock", "Esker"},
                      Golden{"mode3_timer2", "Brenna"}, Golden{"timer0_overflow", "Esker"},
                      Golden{"ports_pins", "Esker"}, Golden{"timer2cc_compare", "Esker"},
                      Golden{"extint_entry", "Esker"}, Golden{"mdu_watchdog", "Esker"},
                      Golden{"mdu_watchdog_sync", "Esker"}, Golden{"extint_ccen", "Esker"},
                      Golden{"extint_ccen", "Brenna"}, Golden{"extint_ccen", "Corrin"},
                      Golden{"timer2cc_reset", "Esker"}, Golden{"watchdog_timed_reset", "Esker"},
                      Golden{"accelerator_compare", "Esker"}, Golden{"overflow_pulses", "Esker"},
                      Golden{"watchdog_reset_count", "Esker"}, Golden{"ports_write_watch", "Esker"},
                      Golden{"ports_pin_watch", "Esker"}, Golden{"extint_entry_compare", "Esker"},
                      Golden{"extint_entry_capture", "Esker"}),
    [](const auto &info) { return std::string(info.param.script) + "_" + info.param.build; });

// Under "-h" no watch writes a pin VTR: the pin watch's script logs no write, and reads still combine.
TEST(ProbeUnderH, ThePinWatchWritesNoPin) {
    const auto run = testing_support::RunCommand(
        Probe("Esker", "-h --script " + std::string(PROBE_FIXTURES) + "/ports_pin_watch.txt"));
    ASSERT_EQ(run.Status, 0) << run.Output;
    const size_t from = run.Output.find("reset_result=");
    ASSERT_NE(from, std::string::npos);
    EXPECT_EQ(run.Output.substr(from), "reset_result=1\nread.0xA0=0x0F\n");
}

struct WatchAnswer {
    const char *what, *answer;
    int status;
};

class ProbeWatchAnswer : public ::testing::TestWithParam<WatchAnswer> {};

// The answers to the watch registrations are combined bit by bit from 1: the initialisation passes only
// when every answer has bit 0, whatever other bits it has.
TEST_P(ProbeWatchAnswer, InitialisationNeedsBitZeroOfEveryAnswer) {
    const WatchAnswer &a = GetParam();
    const auto run =
        testing_support::RunCommand("printf '# the host\\nwatch-answer " + std::string(a.answer) +
                                    "\\nshow\\n' | " + Probe("Esker", "--script - 2>&1"));
    EXPECT_EQ(run.Status, a.status) << run.Output;
    if (a.status == 0)
        EXPECT_NE(run.Output.find("reset_result=1\nstates=0\n"), std::string::npos) << run.Output;
    else
        EXPECT_EQ(run.Output, "agsi-probe: the library's initialisation failed\n");
}

INSTANTIATE_TEST_SUITE_P(Answers, ProbeWatchAnswer,
                         ::testing::Values(WatchAnswer{"one", "1", 0}, WatchAnswer{"two", "2", 1},
                                           WatchAnswer{"three", "3", 0},
                                           WatchAnswer{"minus_one", "0xFFFFFFFF", 0},
                                           WatchAnswer{"zero", "0", 1}),
                         [](const auto &info) { return std::string(info.param.what); });

struct BadScript {
    const char *what, *script, *message;
};

class ProbeBadScript : public ::testing::TestWithParam<BadScript> {};

TEST_P(ProbeBadScript, ExitsTwoWithTheLineNumber) {
    const BadScript &b = GetParam();
    const auto run = testing_support::RunCommand("printf '" + std::string(b.script) + "' | " +
                                                 Probe("Esker", "--script - 2>&1 >/dev/null"));
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Output, std::string("agsi-probe: ") + b.message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ProbeBadScript,
    ::testing::Values(
        BadScript{"unknown_command", "sfr 0x90 1\\nbogus 1\\n", "line 2: unknown command: bogus"},
        BadScript{"unknown_vtr", "vtr NOPE 1\\n", "line 1: unknown VTR: NOPE"},
        BadScript{"sfr_below_0x80", "# c\\nsfr 0x7F 1\\n", "line 2: SFR address below 0x80: 0x7F"},
        BadScript{"sfr_value", "sfr 0x90 0x100\\n", "line 1: SFR value out of range: 0x100"},
        BadScript{"past_64_bits", "run 18446744073709551616\\n",
                  "line 1: number past 64 bits: 18446744073709551616"},
        BadScript{"watch_answer_late", "sfr 0x90 1\\nwatch-answer 2\\n",
                  "line 2: 'watch-answer' comes before every other command of agsi-probe's script"},
        BadScript{"log_unknown_vtr", "log-vtr NOPE\\n", "line 1: unknown VTR: NOPE"},
        BadScript{"log_sfr_below_0x80", "log-sfr 0x20\\n", "line 1: SFR address below 0x80: 0x20"},
        BadScript{"log_repaints_argument", "log-repaints 1\\n", "line 1: 'log-repaints' takes 0 arguments"}),
    [](const auto &info) { return std::string(info.param.what); });

} // namespace
