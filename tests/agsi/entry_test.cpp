// The entry point: check, initialise and reset, and how initialisation fails.
#include "agsi/plugin.h"
#include "tests/support/agsihost/agsihost.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>

namespace {

TEST(Check, AcceptsOnlyThe8051Family) {
    AgsiTestHost host;
    ASSERT_TRUE(host.Load(PluginBuild::Esker)) << host.loadError;
    EXPECT_EQ(host.Check(8051), 1u);
    for (uint32_t family : {0u, 8052u, 80390u, 0x8051u, 0xFFFFFFFFu})
        EXPECT_EQ(host.Check(family), 0u) << family;
    EXPECT_EQ(host.Entry(AGSI_CHECK, nullptr), 0u);
    EXPECT_TRUE(host.calls.empty());
}

TEST(Entry, OtherCodesDoNothingAndSucceed) {
    AgsiTestHost host;
    ASSERT_TRUE(host.Load(PluginBuild::Brenna));
    ASSERT_EQ(host.Init(""), 1u);
    host.calls.clear();
    for (uint32_t code : {2u, 4u, 17u, 0xFFFFFFFFu})
        EXPECT_EQ(host.Entry(code, nullptr), 1u) << code;
    EXPECT_TRUE(host.calls.empty());
}

TEST(Init, WithoutARecordFails) {
    AgsiTestHost host;
    ASSERT_TRUE(host.Load(PluginBuild::Arvel));
    EXPECT_EQ(host.Entry(AGSI_INIT, nullptr), 0u);
    EXPECT_TRUE(host.calls.empty());
}

// Option "-h": a minus directly followed by a lower-case h anywhere in the configuration string.
TEST(OptionH, IsFoundAnywhereAndOnlyAsMinusH) {
    const struct {
        const char *config;
        bool optionH;
    } cases[] = {
        {"-h", true},       {"x-hy", true}, {"a--h", true}, {"C:\\my-home\\uv", true},
        {"-s -h -d", true}, {"-H", false},  {"- h", false}, {"", false},
        {"h-", false},      {"-", false},   {"--", false},  {"\xff\xfe-\x01h", false},
        {nullptr, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.config ? c.config : "(null)");
        EXPECT_EQ(agsi::ConfigHasOptionH(c.config), c.optionH);
        // The library reads it the same way: the main clock's entry is left out.
        AgsiTestHost host;
        ASSERT_TRUE(host.Load(PluginBuild::Corrin));
        ASSERT_EQ(host.Init(c.config), 1u);
        EXPECT_EQ(host.menu.size(), c.optionH ? 2u : 3u);
    }
}

TEST(OptionH, AVeryLongConfigurationIsReadToItsEnd) {
    std::string config(100000, 'x');
    config += "-h";
    EXPECT_TRUE(agsi::ConfigHasOptionH(config.c_str()));
}

TEST(Init, AHostLackingOneFunctionIsRefusedBeforeAnythingIsRegistered) {
    AgsiTestHost host(AgsiTestHost::Exports::WithoutGetSymbolByValue);
    ASSERT_TRUE(host.violations.empty()) << host.violations.front();
    ASSERT_TRUE(host.Load(PluginBuild::Esker));
    EXPECT_EQ(host.Init(""), 0u);
    EXPECT_TRUE(host.calls.empty());
    // Nor does a reset write anything with the functions it could not find.
    EXPECT_EQ(host.Reset(), 0u);
    EXPECT_TRUE(host.calls.empty());
}

// Each of the 35 names, missing alone, makes initialisation fail (the core library in-process, with a
// lookup that hides one name).
const char *HiddenName = nullptr;
void *LookupHiding(void *module, const char *name) {
    return std::strcmp(name, HiddenName) == 0 ? nullptr : dlsym(module, name);
}

TEST(Init, EachMissingHostFunctionFailsIt) {
    for (const char *name : AgsiHostFunctionNames) {
        SCOPED_TRACE(name);
        AgsiTestHost host;
        HiddenName = name;
        AgsiInitRecord record{host.exportsModule(), 0, 0, "", 0};
        EXPECT_EQ(agsi::Entry(PluginBuild::Esker, AGSI_INIT, &record, LookupHiding), 0u);
        EXPECT_TRUE(host.calls.empty());
    }
    AgsiTestHost host;
    AgsiInitRecord record{host.exportsModule(), 0, 0, "", 0};
    EXPECT_EQ(agsi::Entry(PluginBuild::Esker, AGSI_INIT, &record), 1u);
}

TEST(Reset, BeforeInitialisationWritesNothing) {
    AgsiTestHost host;
    AgsiInitRecord record{nullptr, 0, 0, "", 0}; // no host module: nothing can be found
    EXPECT_EQ(agsi::Entry(PluginBuild::Dunmere, AGSI_INIT, &record), 0u);
    EXPECT_EQ(agsi::Entry(PluginBuild::Dunmere, AGSI_RESET, nullptr), 0u);
    EXPECT_TRUE(host.calls.empty());
}

// One refusal per step, and how far each step goes after it.
struct Refusal {
    const char *function;
    int nth;
    int sfrAttempts, vtrAttempts, interruptAttempts, timerAttempts, sfrWatchAttempts, menuAttempts;
};

class InitFailure : public ::testing::TestWithParam<Refusal> {};

TEST_P(InitFailure, StopsWhereTheStepSays) {
    const Refusal &r = GetParam();
    AgsiTestHost host;
    ASSERT_TRUE(host.Load(PluginBuild::Esker));
    host.Refuse(r.function, r.nth);
    EXPECT_EQ(host.Init(""), 0u);
    EXPECT_EQ(host.Attempts("AgsiDefineSFR"), r.sfrAttempts);
    EXPECT_EQ(host.Attempts("AgsiDefineVTR"), r.vtrAttempts);
    EXPECT_EQ(host.Attempts("AgsiDeclareInterrupt"), r.interruptAttempts);
    EXPECT_EQ(host.Attempts("AgsiCreateTimer"), r.timerAttempts);
    EXPECT_EQ(host.Attempts("AgsiSetWatchOnSFR"), r.sfrWatchAttempts);
    EXPECT_EQ(host.Attempts("AgsiDefineMenuItem"), r.menuAttempts);
    EXPECT_TRUE(host.violations.empty());
}

INSTANTIATE_TEST_SUITE_P(Steps, InitFailure,
                         ::testing::Values(
                             // Every definition is still attempted; nothing after the step runs.
                             Refusal{"AgsiDefineSFR", 100, 261, 0, 0, 0, 0, 0},
                             Refusal{"AgsiDefineSFR", 261, 261, 0, 0, 0, 0, 0},
                             Refusal{"AgsiDefineVTR", 1, 261, 18, 0, 0, 0, 0},
                             // The declaration stops at the refusal.
                             Refusal{"AgsiDeclareInterrupt", 3, 261, 18, 3, 0, 0, 0},
                             // A timer that cannot be created ends the step at once: only the clock timer was
                             // made before; the port and timer 0 watches set before it stay set.
                             Refusal{"AgsiCreateTimer", 2, 261, 18, 19, 2, 13, 0},
                             // A refused watch: every other watch and timer is still set.
                             Refusal{"AgsiSetWatchOnSFR", 5, 261, 18, 19, 8, 60, 0},
                             Refusal{"AgsiSetWatchOnVTR", 12, 261, 18, 19, 8, 60, 0},
                             // The menu stops at the refusal.
                             Refusal{"AgsiDefineMenuItem", 4, 261, 18, 19, 8, 60, 4}),
                         [](const auto &info) {
                             return std::string(info.param.function) + "_" + std::to_string(info.param.nth);
                         });

// The watch answers are combined bit by bit from 1: an answer without bit 0 fails the step after every
// watch and timer was still set; one with bit 0 (and others) passes.
TEST(Init, WatchAnswersAreCombinedBitByBit) {
    struct Case {
        int answer;
        uint32_t result;
    };
    for (const Case c : {Case{1, 1}, Case{2, 0}, Case{3, 1}, Case{-1, 1}}) {
        SCOPED_TRACE(c.answer);
        AgsiTestHost host;
        ASSERT_TRUE(host.Load(PluginBuild::Esker));
        host.watchAnswer = c.answer;
        EXPECT_EQ(host.Init(""), c.result);
        EXPECT_EQ(host.Attempts("AgsiSetWatchOnSFR"), 60);
        EXPECT_EQ(host.Attempts("AgsiSetWatchOnVTR"), 12);
        EXPECT_EQ(host.Attempts("AgsiCreateTimer"), 8);
        EXPECT_EQ(host.Attempts("AgsiDefineMenuItem"), c.result ? 18 : 0)
            << "the menu comes after the watches";
    }
}

// A second initialisation starts afresh: handles of the first one are not reused.
TEST(Init, TwiceRegistersEverythingAgain) {
    AgsiTestHost first;
    ASSERT_TRUE(first.Load(PluginBuild::Arvel));
    ASSERT_EQ(first.Init("-h"), 1u);
    AgsiTestHost second;
    ASSERT_TRUE(second.Load(PluginBuild::Arvel));
    second.vtrs.push_back({"other", AGSI_VTR_PIN, 0}); // the new host's handles differ from the old ones
    ASSERT_EQ(second.Init(""), 1u);
    EXPECT_EQ(second.menu.size(), 12u); // "-h" is read again
    EXPECT_EQ(second.Reset(), 1u);
    EXPECT_TRUE(second.violations.empty());
    EXPECT_EQ(second.Vtr("S0IN"), 0xFFFFu);
}

} // namespace
