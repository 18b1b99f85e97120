// A session's life as the host sees it: connect, the feature answers, the pane, the end; the board's
// requests of the connect; ends and closes that come twice or too early.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/agdi/board_server.h"

using agditest::BoardServer;
using agditest::LoadedHost;

namespace {

qlbsim::BoardConfig JtagIp401() {
    qlbsim::BoardConfig config;
    config.ipVersion = {1, 0, 4};
    return config;
}

// The driver as the host finds it when it loads it for the first time. The library stays loaded once
// loaded, with the state an earlier session left in it: a copy under another name loads anew.
bool LoadFresh(agdihost::AgdiHost &host, std::string &error) {
    namespace fs = std::filesystem;
    std::string folder = (fs::temp_directory_path() / "vexo-agdi-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        error = "no temporary folder";
        return false;
    }
    const fs::path copy = fs::path(folder) / fs::path(AGDI_DRIVER_LIBRARY).filename();
    std::error_code ec;
    fs::copy_file(AGDI_DRIVER_LIBRARY, copy, ec);
    const bool loaded = !ec && host.load(copy.string(), error);
    if (ec) error = ec.message();
    fs::remove_all(folder, ec); // the loaded library needs its file no more
    return loaded;
}

} // namespace

TEST(DriverLifecycle, ConnectAndEndGiveTheHostExactlyTheseEvents) {
    BoardServer server(JtagIp401());
    auto host = LoadedHost("8051", "-U1 -T1 -F10");
    ASSERT_EQ(host->connect(), 0u);
    std::vector<uint32_t> features;
    for (uint32_t code = AG_INIT_FEATURE_FIRST; code <= AG_INIT_FEATURE_LAST; ++code)
        features.push_back(host->Init(code, nullptr));
    EXPECT_EQ(features, (std::vector<uint32_t>{1, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(host->outputTexts(),
              (std::vector<std::string>{"Initialize target success.\n", "Ip core version: 4.01\n"}));
    EXPECT_EQ(host->commands(), (std::vector<std::string>{"U $\n"}));
    ASSERT_EQ(host->paneRegistrations(), 1u);
    EXPECT_EQ(host->pane()->groupCount, 2u);
    EXPECT_EQ(host->pane()->itemCount, 27u);
    EXPECT_STREQ(host->pane()->items[11].name, "PC  $");
    EXPECT_TRUE(host->posts().empty());
    ASSERT_NE(host->menu(), nullptr);
    EXPECT_STREQ(host->menu()[0].text, "Target Settings");
    EXPECT_EQ(host->menu()[1].kind, -1);

    host->end();
    EXPECT_EQ(host->posts(), (std::vector<uintptr_t>{AG_MSG_ENDED}));
    EXPECT_TRUE(host->boxes().empty());
    EXPECT_EQ(
        std::string(host->descriptor.options),
        "-O0 -T1 -F10 -IR0 -IO0, -DR0, -DO0, -W0 -L0, -U1, -C0 -EE0 -ES0 -ED0 -BE0 -BX0 -BS0 -BK0 -BR0   ");
    // The connect exchange, the version asked again, the reset, the cleared breakpoint block (no JTAG
    // bit before a code breakpoint sets it) and the fast-program close, in order: divider 2 for 10 MHz,
    // JTAG, an 8051 core.
    const std::vector<std::string> requests = server.requests();
    ASSERT_GE(requests.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(requests.begin(), requests.begin() + 9),
              (std::vector<std::string>{"0101000000000200", "14", "2100", "05", "05", "14",
                                        "12000000000000000000000000000000", "210100", "210200"}));

    // While the target is lost every AG_Init posts the end again: a second end, a reset, a feature query
    // and each of the nine hand-overs. The other exports return at once and post nothing. Nothing more
    // reaches the board.
    const size_t before = server.requests().size();
    host->end();
    EXPECT_EQ(host->posts(), (std::vector<uintptr_t>{AG_MSG_ENDED, AG_MSG_ENDED}));
    uint8_t byte = 0;
    EXPECT_EQ(host->read(0xF0000000, &byte, 1), 1u);
    EXPECT_EQ(host->GoStep(2, 1, nullptr), 0u);
    EXPECT_EQ(host->posts().size(), 2u);
    host->Init(AG_INIT_RESET, nullptr);
    host->Init(AG_INIT_FEATURE_FIRST, nullptr);
    EXPECT_EQ(host->posts().size(), 4u);
    host->handOver();
    EXPECT_EQ(host->posts(), std::vector<uintptr_t>(13, AG_MSG_ENDED));
    EXPECT_EQ(server.requests().size(), before);
}

TEST(DriverLifecycle, WyrlLinkPrintsTheMajorByteAlone) {
    qlbsim::BoardConfig config;
    config.ipVersion = {7, 0, 0};
    BoardServer server(config);
    auto host = LoadedHost("8051", "-T0");
    ASSERT_EQ(host->connect(), 0u);
    EXPECT_EQ(host->outputTexts().at(1), "Ip core version: 7\n");
    host->end();
}

TEST(DriverLifecycle, ConnectTwiceClosesTheFirstConnectionWithOnePost) {
    BoardServer server(JtagIp401());
    auto host = LoadedHost();
    ASSERT_EQ(host->connect(), 0u);
    ASSERT_EQ(host->connect(), 0u);
    EXPECT_EQ(host->posts().size(), 1u);
    EXPECT_EQ(host->paneRegistrations(), 2u);
    host->end();
    EXPECT_EQ(host->posts().size(), 2u);
}

TEST(DriverLifecycle, BeforeConnectingReadsAndWritesFailAtOnceButTheCodeImageTakesWrites) {
    BoardServer server(JtagIp401());
    agdihost::AgdiHost host;
    std::string error;
    ASSERT_TRUE(LoadFresh(host, error)) << error;
    // No host window yet: nothing is done and nothing fails.
    uint8_t bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(host.read(0x01000000, bytes, 4), 0u);
    EXPECT_EQ(bytes[0], 0);
    // No descriptor: an 8051 core, and nothing is written back.
    EXPECT_EQ(host.EnumUv351(nullptr, 2), 8051);
    EXPECT_EQ(host.EnumUv351(nullptr, 1), 0);
    host.handOver();
    EXPECT_EQ(host.read(0x01000000, bytes, 4), 2u);
    EXPECT_EQ(host.write(0xF0000010, bytes, 4), 5u);
    EXPECT_EQ(host.write(0xFF000000, bytes, 4, 3), 0u);
    EXPECT_EQ(host.GoStep(4, 0, nullptr), 0u);
    EXPECT_EQ(host.GoStep(1, 0, nullptr), 1u);
    EXPECT_EQ(uint32_t(host.HistFunc(1, 1, 0)), 0xFF000000u) << "an empty entry, in code space";
    host.end();
    EXPECT_EQ(host.posts(), (std::vector<uintptr_t>{AG_MSG_ENDED})) << "an end always ends with the post";
    EXPECT_TRUE(server.requests().empty());
}

TEST(DriverLifecycle, NoBoardMeansConnectFailsWithoutAMessage) {
    ::setenv("VEXO_QLB_SOCKET", "/nonexistent/qlb.sock", 1);
    auto host = LoadedHost();
    EXPECT_EQ(host->connect(), 1u);
    EXPECT_TRUE(host->boxes().empty());
    EXPECT_EQ(host->posts(), (std::vector<uintptr_t>{AG_MSG_ENDED}))
        << "the failed start leaves the target lost";
    uint8_t byte = 0;
    EXPECT_EQ(host->read(0xF0000000, &byte, 1), 1u);
}

TEST(DriverLifecycle, WithoutAGuiTheSetupDialogsChangeNothing) {
    BoardServer server(JtagIp401());
    auto host = LoadedHost();
    char options[AG_OPTIONS_CAP] = "-O2";
    AgCapRecord record{"/tmp", options, sizeof options};
    EXPECT_EQ(host->DllUv3Cap(1, &record), 0);
    EXPECT_EQ(host->DllUv3Cap(110, &record), 0);
    EXPECT_STREQ(options, "-O2");
    EXPECT_EQ(host->DllUv3Cap(2, &record), 8051);
    EXPECT_EQ(host->DllUv3Cap(100, nullptr), 1);
    EXPECT_EQ(host->DllUv3Cap(7, nullptr), 0);
}

TEST(DriverLifecycle, WithoutADescriptorTheCoreIsAn8051AndNothingIsWrittenBack) {
    BoardServer server(JtagIp401());
    agdihost::AgdiHost host;
    std::string error;
    ASSERT_TRUE(host.load(AGDI_DRIVER_LIBRARY, error)) << error;
    EXPECT_EQ(host.EnumUv351(nullptr, 2), 8051);
    host.handOver();
    host.forgetPosts(); // the hand-over's posts, when an earlier test left the driver lost
    ASSERT_EQ(host.connect(), 0u);
    EXPECT_EQ(server.requests().at(0).substr(14, 2), "00") << "identify: not an extended core";
    host.end();
    EXPECT_EQ(host.posts(), (std::vector<uintptr_t>{AG_MSG_ENDED}));
}

TEST(DriverLifecycle, OptionsTooLongForTheDescriptorKeepTheOldText) {
    BoardServer server(JtagIp401());
    std::string options = "-BX255";
    for (int i = 0; i < 255; ++i)
        options += " -B200";
    auto host = LoadedHost("8051", options.substr(0, AG_OPTIONS_CAP - 1));
    ASSERT_EQ(host->connect(), 0u);
    const std::string before = host->descriptor.options;
    host->end();
    EXPECT_EQ(std::string(host->descriptor.options), before);
    EXPECT_EQ(host->outputTexts().back().rfind("*** Error: ", 0), 0u);
}
