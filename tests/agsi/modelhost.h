// The plug-in's core compiled into the test, on the test host, reset as a host does: the models' globals
// (CycleCount, ...) stay within the test's reach. Code memory holds NOPs until a test puts code there, so
// one instruction is one host state and one clock period.
#pragma once

#include "agsi/plugin.h"
#include "tests/support/agsihost/agsihost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

template <PluginBuild B> uint32_t EntryOf(uint32_t code, void *arg) {
    return agsi::Entry(B, code, arg);
}

inline uint32_t (*EntryFor(PluginBuild build))(uint32_t, void *) {
    switch (build) {
    case PluginBuild::Esker:
        return EntryOf<PluginBuild::Esker>;
    case PluginBuild::Brenna:
        return EntryOf<PluginBuild::Brenna>;
    case PluginBuild::Arvel:
        return EntryOf<PluginBuild::Arvel>;
    case PluginBuild::Dunmere:
        return EntryOf<PluginBuild::Dunmere>;
    case PluginBuild::Corrin:
        return EntryOf<PluginBuild::Corrin>;
    }
    return nullptr;
}

// Starts the build in the host with the configuration and resets it.
inline void StartModels(AgsiTestHost &host, PluginBuild build, const char *config = "") {
    host.UseEntry(EntryFor(build));
    ASSERT_EQ(host.Check(), 1u);
    ASSERT_EQ(host.Init(config), 1u);
    ASSERT_EQ(host.HostReset(), 1u);
    host.writes.clear();
    host.timerSettings.clear();
}

class ModelTest : public ::testing::Test {
  protected:
    void TearDown() override { EXPECT_EQ(host.violations, std::vector<std::string>{}); }
    AgsiTestHost host;
};
