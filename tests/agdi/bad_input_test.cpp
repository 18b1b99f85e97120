// Whatever the host passes, the driver answers and goes on: null pointers, odd lengths and codes, and a
// stop without a go.

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/agdi/board_server.h"
#include "tests/support/soak.h"

using agditest::BoardServer;
using agditest::LoadedHost;

TEST(DriverBadInput, NullsOddLengthsAndUnknownCodesAreAnsweredAndTheSessionGoesOn) {
    BoardServer server;
    auto host = LoadedHost();
    ASSERT_EQ(host->connect(), 0u);
    uint8_t bytes[8] = {};
    AgAddressRecord record{0x01000000, 0, 0, nullptr};
    EXPECT_EQ(host->MemAcc(1, bytes, nullptr, 8), 2u);
    EXPECT_EQ(host->MemAcc(2, bytes, nullptr, 8), 5u);
    EXPECT_EQ(host->MemAcc(1, nullptr, &record, 8), 2u);
    EXPECT_EQ(record.errorAddress, 0x01000000u);
    EXPECT_EQ(host->MemAcc(1, bytes, &record, 0), 0u);
    EXPECT_EQ(host->MemAcc(1, bytes, &record, 0x1000000), 2u);
    EXPECT_EQ(host->MemAcc(9, bytes, &record, 8), 3u);
    record.address = 0x42000000; // an unknown space is code
    EXPECT_EQ(host->MemAcc(1, bytes, &record, 8), 0u);
    record.address = 0xF00000FC; // a byte space ends at 0xFF
    EXPECT_EQ(host->MemAcc(1, bytes, &record, 8), 2u);
    EXPECT_EQ(host->MemAtt(1, 0, nullptr), 0u);
    EXPECT_EQ(host->MemAtt(9, 0, &record), 0u);
    record.address = 0x77000000;
    EXPECT_EQ(host->MemAtt(2, 0, &record), 0u);
    EXPECT_EQ(host->AllReg(9, nullptr), 3u);
    EXPECT_EQ(host->RegAcc(1, 0x500, nullptr), 0u);
    EXPECT_EQ(host->RegAcc(1, 999, bytes), 0u);
    EXPECT_EQ(host->BpInfo(1, nullptr), 0x80000000u);
    EXPECT_EQ(host->BreakFunc(1, 0, nullptr, nullptr), nullptr);
    uint32_t address = 0xFF000010;
    EXPECT_EQ(host->BreakFunc(1, 0, &address, nullptr), nullptr);
    EXPECT_EQ(host->BreakFunc(7, 0, &address, nullptr), nullptr);
    EXPECT_EQ(host->Serial(1, 0, 0, nullptr), 0u);
    EXPECT_EQ(host->HistFunc(7, 0, 0), 0);
    EXPECT_EQ(host->Init(0x0777, nullptr), 0u);
    EXPECT_EQ(host->Init(AG_INIT_MENU, nullptr), 0u);
    EXPECT_EQ(host->Init(AG_INIT_ACON_QUERY, nullptr), 0u);
    // A stop without a go does not cancel the next go; a go-until without an address is a go.
    EXPECT_EQ(host->GoStep(1, 0, nullptr), 1u);
    host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, 0xFF000004);
    EXPECT_EQ(host->GoStep(3, 0, nullptr), 0u);
    EXPECT_EQ(host->pc() & 0xFFFF, 4u);
    EXPECT_EQ(host->GoStep(2, 0, nullptr), 0u);
    EXPECT_EQ(host->GoStep(99, 0, nullptr), 0u);
    // The session still works.
    record.address = 0xF0000000;
    EXPECT_EQ(host->MemAcc(1, bytes, &record, 8), 0u);
    EXPECT_TRUE(host->posts().empty());
    EXPECT_TRUE(host->boxes().empty());
    host->end();
}

namespace {

// One option from the keys the driver parses, with a number of the kinds that break bounds: negative,
// zero, the edges of 16 and 32 bits, past 32 bits, or anything.
std::string RandomOption(std::mt19937 &random) {
    static const char *const keys[] = {"-BE", "-BX", "-BS", "-BK", "-BR", "-B", "-U", "-L", "-C",
                                       "-EE", "-ES", "-ED", "-O",  "-F",  "-T", "-W", "-",  "-X"};
    static const char *const numbers[] = {
        "-2147483648", "-65536",      "-2",    "-1",    "0",     "1",     "2",     "255",
        "256",         "32767",       "32768", "65535", "65536", "65537", "70000", "2147483647",
        "4294967295",  "99999999999", "",      "x",     "-",     "0x10"};
    const auto any = [&random](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    std::string option = keys[any(std::size(keys))];
    option += any(4) == 0 ? std::to_string(random()) : numbers[any(std::size(numbers))];
    return option;
}

// A bank area as the option parser stores it (clamped to 32 bits, negative numbers as their bits),
// start below end so that banking stays on: "-BS... -BK...".
std::string RandomBankArea(std::mt19937 &random) {
    static const int64_t edges[] = {-2147483648LL, -65536,     -2,           -1,       0,     1,
                                    0x7FFF,        0x8000,     0xFFFF,       65536,    65537, 70000,
                                    80000,         0x7FFFFFFF, 0xFFFFFFFFLL, 1LL << 40};
    const auto pick = [&random]() -> int64_t {
        if (random() % 4 == 0) return int64_t(random());
        return edges[random() % std::size(edges)];
    };
    const auto stored = [](int64_t v) { return uint32_t(std::clamp<int64_t>(v, INT32_MIN, UINT32_MAX)); };
    int64_t start = pick(), end = pick();
    if (stored(start) > stored(end)) std::swap(start, end);
    if (stored(start) == stored(end)) {
        if (stored(end) == UINT32_MAX)
            start = 0;
        else
            end = int64_t(stored(end)) + 1;
    }
    return "-BS" + std::to_string(start) + " -BK" + std::to_string(end);
}

} // namespace

// Option strings as a stored project may hold them, with banking on (any bank area, count, select
// register and values, any other key) and a program loaded into two banks: the driver uploads, reads
// back and reads code without reading or writing past its images (the sanitizer build holds it to
// that) and stays connected. A read of a bank that the board cannot select (past the count, a value that
// a lower bank has, no SFR) answers a read error.
TEST(DriverBadInput, RandomOptionStringsWithBankingOn) {
    std::mt19937 random(49);
    const int rounds = testing_support::SoakCount(100, 10000);
    BoardServer server;
    for (int round = 0; round < rounds; ++round) {
        std::string options = "-U1 -L1";
        for (int n = std::uniform_int_distribution<int>(1, 10)(random); n > 0; --n) {
            const std::string option = RandomOption(random);
            // Banking is held on below: the keys that switch it off are left to the area's own rule.
            if (option.rfind("-BE", 0) == 0 || option.rfind("-BS", 0) == 0 || option.rfind("-BK", 0) == 0)
                continue;
            options += " " + option;
        }
        options += " " + RandomBankArea(random) + " -BE1";
        SCOPED_TRACE(options);
        auto host = LoadedHost("8051", options);
        ASSERT_EQ(host->connect(), 0u);
        const uint8_t program[4] = {0x80, 0xFE, 0x12, 0x34};
        for (uint32_t address : {0xFF800000u, 0xFF80FFFCu, 0xFF81FFFEu, 0xFF000100u})
            EXPECT_EQ(host->write(address, program, 4, 3), 0u);
        uint8_t back[4] = {};
        for (uint32_t address : {0xFF800000u, 0xFF80FFFCu, 0xFF81FFFEu}) {
            const uint32_t result = host->read(address, back, 4);
            EXPECT_TRUE(result == 0 || result == 2) << result;
        }
        EXPECT_TRUE(host->boxes().empty());
        host->end();
    }
}

// The link cut at every request of an upload with read-back: whatever the cut, one message, and the
// compare report never says "passed" for a read-back that the board did not answer in full.
TEST(DriverBadInput, LinkCutAtEveryRequestOfAReadBack) {
    const auto dir = std::filesystem::temp_directory_path() / ("agdi-cut-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    std::vector<uint8_t> program(testing_support::SoakCount(600, 9000));
    for (std::size_t i = 0; i < program.size(); ++i)
        program[i] = uint8_t(i * 13);
    const auto report = [&dir] {
        std::ifstream in(dir / "code_cmp.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    for (const char *firmware : {"3.05", "3.04"}) {
        SCOPED_TRACE(firmware);
        qlbsim::BoardConfig config;
        config.version = firmware;
        // The reads of the read-back (CMD_READ_CODE, or the code stream) among the requests after `from`;
        // with the code cache on, the host's own read after the transfer is served from the image.
        const auto reads = [](const BoardServer &server, std::size_t from) {
            const std::vector<std::string> all = server.requests();
            std::size_t n = 0;
            for (std::size_t i = from; i < all.size(); ++i)
                n += all[i].rfind("0B", 0) == 0 || all[i].rfind("22", 0) == 0;
            return n;
        };
        std::size_t transferRequests = 0, transferReads = 0;
        {
            BoardServer server(config);
            auto host = LoadedHost("8051", "-U1 -L1 -C1");
            ASSERT_EQ(host->connect(), 0u);
            ASSERT_EQ(host->write(0xFF000000, program.data(), uint32_t(program.size()), 3), 0u);
            const std::size_t from = server.requests().size();
            const unsigned before = server.board().requestCount();
            uint8_t byte = 0;
            ASSERT_EQ(host->read(0xFF000000, &byte, 1), 0u);
            transferRequests = server.board().requestCount() - before;
            transferReads = reads(server, from);
            host->end();
            EXPECT_EQ(report(), "The test is passed.\n");
        }
        ASSERT_GT(transferReads, 0u);
        for (std::size_t cut = 0; cut <= transferRequests; ++cut) {
            SCOPED_TRACE(cut);
            std::filesystem::remove(dir / "code_cmp.txt");
            BoardServer server(config);
            auto host = LoadedHost("8051", "-U1 -L1 -C1");
            ASSERT_EQ(host->connect(), 0u);
            ASSERT_EQ(host->write(0xFF000000, program.data(), uint32_t(program.size()), 3), 0u);
            const std::size_t from = server.requests().size();
            qlbsim::Faults faults;
            faults.disconnectAfter = unsigned(server.board().requestCount() + cut);
            server.board().setFaults(faults);
            uint8_t byte = 0;
            host->read(0xFF000000, &byte, 1);
            EXPECT_LE(host->boxes().size(), 1u);
            // The board logs only the requests it answered.
            if (reads(server, from) < transferReads) {
                EXPECT_EQ(report().find("passed"), std::string::npos) << report();
            }
            host->end();
        }
    }
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
}
