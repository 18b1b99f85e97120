// The five libraries: file names, the one exported symbol, loading into a host process.
#include "tests/support/agsihost/agsihost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

namespace {

class Library : public ::testing::TestWithParam<PluginBuild> {};

// Only AgsiEntry is exported; everything else stays inside, so two plug-ins in one process never bind to
// each other's globals.
TEST_P(Library, ExportsOnlyAgsiEntry) {
    const std::string path = AgsiTestHost::PluginPath(GetParam());
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    FILE *nm = popen(("nm -D --defined-only '" + path + "' 2>&1").c_str(), "r");
    ASSERT_NE(nm, nullptr);
    std::set<std::string> symbols;
    char line[512];
    while (std::fgets(line, sizeof line, nm)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        const size_t space = text.rfind(' ');
        symbols.insert(space == std::string::npos ? text : text.substr(space + 1));
    }
    const int status = pclose(nm);
    if (status != 0) GTEST_SKIP() << "nm is not available";
    EXPECT_EQ(symbols, std::set<std::string>{"AgsiEntry"});
}

// The same code in each library, told apart only by its build: all loaded into one process, each keeps
// its own registrations.
TEST_P(Library, LoadsBesideTheOthersAndKeepsItsOwnState) {
    AgsiTestHost host;
    ASSERT_TRUE(host.Load(GetParam())) << host.loadError;
    EXPECT_EQ(host.Check(), 1u);
    EXPECT_EQ(host.Init(""), 1u);
    EXPECT_EQ(host.Reset(), 1u);
    AgsiTestHost other;
    ASSERT_TRUE(other.Load(GetParam() == PluginBuild::Corrin ? PluginBuild::Esker : PluginBuild::Corrin));
    ASSERT_EQ(other.Init("-h"), 1u);
    // The first library still has its own "-h" setting and handles: a second initialisation of it now
    // registers the full menu again.
    AgsiTestHost again;
    ASSERT_TRUE(again.Load(GetParam()));
    ASSERT_EQ(again.Init(""), 1u);
    EXPECT_EQ(again.menu.size(), host.menu.size());
    EXPECT_TRUE(again.violations.empty());
}

INSTANTIATE_TEST_SUITE_P(Builds, Library,
                         ::testing::Values(PluginBuild::Esker, PluginBuild::Brenna, PluginBuild::Arvel,
                                           PluginBuild::Dunmere, PluginBuild::Corrin),
                         [](const auto &info) { return std::string(AgsiTestHost::BuildName(info.param)); });

} // namespace
