// The driver's memory paths as the board receives them: piece sizes, the lazy one-block upload by
// firmware generation, PCON's idle bit, the DATA/SFR split and the read-back report.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/agdi/banked_board.h"
#include "tests/agdi/board_server.h"

using agditest::BoardServer;
using agditest::Firmware;
using agditest::LoadedHost;

namespace {

// The requests after `from` whose command byte is `command` (two hex digits).
std::vector<std::string> RequestsOf(const BoardServer &server, size_t from, const std::string &command) {
    std::vector<std::string> out;
    const std::vector<std::string> all = server.requests();
    for (size_t i = from; i < all.size(); ++i)
        if (all[i].rfind(command, 0) == 0) out.push_back(all[i]);
    return out;
}

std::vector<size_t> Pipe2Sizes(const BoardServer &server) {
    std::vector<size_t> sizes;
    for (const std::string &line : server.log())
        if (line.rfind("P2 ", 0) == 0) sizes.push_back((line.size() - 3) / 2);
    return sizes;
}

} // namespace

TEST(DriverMemory, PieceSizesOfXdataAndIdata) {
    BoardServer server;
    auto host = LoadedHost("8051", "-U1");
    ASSERT_EQ(host->connect(), 0u);
    std::vector<uint8_t> bytes(130);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i);

    size_t from = server.requests().size();
    ASSERT_EQ(host->read(0x0101FFC0, bytes.data(), 130), 0u);
    EXPECT_EQ(RequestsOf(server, from, "0E"),
              (std::vector<std::string>{"0E01FFC002", "0E01FFC23E", "0E02000002", "0E02000240"}));

    from = server.requests().size();
    ASSERT_EQ(host->write(0x01000100, bytes.data(), 130), 0u);
    std::vector<size_t> lengths;
    for (const std::string &r : RequestsOf(server, from, "09"))
        lengths.push_back((r.size() - 10) / 2);
    EXPECT_EQ(lengths, (std::vector<size_t>{12, 59, 59}));
    for (uint32_t i = 0; i < 130; ++i)
        ASSERT_EQ(server.target().readXdm(0x100 + i), bytes[i]) << i;

    from = server.requests().size();
    ASSERT_EQ(host->write(0xF3000000, bytes.data(), 130), 0u);
    lengths.clear();
    for (const std::string &r : RequestsOf(server, from, "08"))
        lengths.push_back((r.size() - 6) / 2);
    EXPECT_EQ(lengths, (std::vector<size_t>{8, 61, 61}));
    host->end();
}

TEST(DriverMemory, DataReadRunsIntoTheSfrsAndPconNeverGetsItsIdleBit) {
    BoardServer server;
    auto host = LoadedHost();
    ASSERT_EQ(host->connect(), 0u);
    server.target().writeIdm(0x7F, 0x5A);
    server.target().writeSfr(0x80, 0xA5);
    uint8_t bytes[0x20] = {};
    const size_t from = server.requests().size();
    ASSERT_EQ(host->read(0xF0000070, bytes, 0x20), 0u);
    EXPECT_EQ(bytes[0x0F], 0x5A);
    EXPECT_EQ(bytes[0x10], 0xA5);
    // Each cache is filled once: four DATA reads of 64 and two SFR reads of 64.
    EXPECT_EQ(RequestsOf(server, from, "0C").size(), 4u);
    EXPECT_EQ(RequestsOf(server, from, "0D"), (std::vector<std::string>{"0D8040", "0DC040"}));

    const uint8_t ff = 0xFF;
    ASSERT_EQ(host->write(0xF0000087, &ff, 1), 0u);
    EXPECT_EQ(server.requestsWithoutPolls(0).back(), "0A870"
                                                     "1FE");
    uint8_t across[0x11];
    std::fill(std::begin(across), std::end(across), 0xFF);
    ASSERT_EQ(host->write(0xF0000080, across, sizeof across), 0u);
    EXPECT_EQ(server.requestsWithoutPolls(0).back(), "0A8011FFFFFFFFFFFFFFFEFFFFFFFFFFFFFFFFFF");
    host->end();
}

TEST(DriverMemory, LoadedProgramGoesAsOneBlockOnTheFirstCodeRead) {
    struct Case {
        const char *firmware;
        std::string header;
        std::vector<size_t> pipe2;
        size_t pipe1Pieces;
    };
    const Case cases[] = {{"3.05", "20000000", {4096, 4096, 1808}, 0}, {"3.04", "20000000002710", {}, 5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.firmware);
        BoardServer server(Firmware(c.firmware));
        auto host = LoadedHost("8051", "-U1");
        ASSERT_EQ(host->connect(), 0u);
        std::vector<uint8_t> program(10000);
        for (size_t i = 0; i < program.size(); ++i)
            program[i] = uint8_t(i * 7);
        // The status poll's requests aside, nothing goes to the board while the host loads.
        auto loadTraffic = [&] {
            size_t n = Pipe2Sizes(server).size();
            for (const std::string &r : server.requests())
                n += r != "06";
            return n;
        };
        uint8_t flush = 0; // a round trip: every earlier request has reached the log
        ASSERT_EQ(host->read(0xF0000000, &flush, 1), 0u);
        const size_t before = loadTraffic();
        for (uint32_t at = 0; at < program.size(); at += 16)
            ASSERT_EQ(host->write(0xFF000000 | at, program.data() + at, 16, 3), 0u);
        EXPECT_EQ(loadTraffic(), before) << "writes before the first code read stay in the image";

        uint8_t first[4];
        ASSERT_EQ(host->read(0xFF000000, first, 4), 0u);
        EXPECT_EQ(first[1], program[1]);
        const std::vector<std::string> blocks = RequestsOf(server, 0, "20");
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(blocks[0], c.header);
        EXPECT_EQ(Pipe2Sizes(server), c.pipe2);
        const std::vector<agdihost::ProgressEvent> progress = host->progress();
        ASSERT_GE(progress.size(), 3u);
        EXPECT_EQ(progress.front().job, 1u);
        EXPECT_EQ(progress.front().text, "Code memory upload. Please wait...");
        EXPECT_EQ(progress.back().job, 2u);
        EXPECT_EQ(progress[progress.size() - 2].percent, 100u);
        for (uint32_t i = 0; i < program.size(); ++i)
            ASSERT_EQ(server.target().readCode(i), program[i]) << i;
        host->end();
    }
}

TEST(DriverMemory, ReadBackReportListsEveryDifferingByte) {
    BoardServer server(Firmware("3.05"), nullptr);
    const auto dir = std::filesystem::temp_directory_path() / ("agdi-cmp-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    // ROM at 0x10..0x11: the target keeps its zeros there whatever is uploaded.
    qlbsim::BoardConfig config;
    config.rom = std::make_pair(0x10u, 0x12u);
    server.board().setConfig(config);
    auto host = LoadedHost("8051", "-U1 -L1");
    ASSERT_EQ(host->connect(), 0u);
    std::vector<uint8_t> program(64, 0x11);
    ASSERT_EQ(host->write(0xFF000000, program.data(), 64, 3), 0u);
    uint8_t byte = 0;
    ASSERT_EQ(host->read(0xFF000010, &byte, 1), 0u);
    EXPECT_EQ(byte, 0x00) << "the image takes the target's byte";
    host->end();
    std::ifstream in(dir / "code_cmp.txt");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "Address : 0x000010 : Data is 0x00 but expected is 0x11 \n"
                          "Address : 0x000011 : Data is 0x00 but expected is 0x11 \n"
                          "The test is failed.\n2 differente(s) detected.\n");
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
}

// A banked project's code read goes to the board at the 16-bit offset in the bank that the host's address
// names: that bank is selected around the read and the bank-select SFR put back as the target had it; so
// is a later code write. The upload selects each bank for its area, and bank 0 after it. The PC keeps its
// bank bits.
TEST(DriverMemory, BankedCodeGoesToTheBoardInTheBankTheHostsAddressNames) {
    BoardServer server({}, agditest::BankedTarget());
    auto host = LoadedHost("8051", std::string("-U1") + agditest::kFourBanks);
    ASSERT_EQ(host->connect(), 0u);
    const uint8_t bytes[2] = {0x12, 0x34};
    ASSERT_EQ(host->write(0xFF818100, bytes, 2, 3), 0u) << "bank 1";
    ASSERT_EQ(host->write(0xFF010100, bytes, 2, 3), 0u) << "outside the banks: dropped";
    const auto selections = [&](size_t from) {
        std::vector<std::string> seen;
        for (const std::string &r : RequestsOf(server, from, ""))
            if (r.rfind("0A90", 0) == 0 || r.rfind("0D90", 0) == 0 || r.rfind("20", 0) == 0 ||
                r.rfind("22", 0) == 0)
                seen.push_back(r);
        return seen;
    };
    const size_t from = server.requests().size();
    uint8_t back[2] = {};
    ASSERT_EQ(host->read(0xFF818100, back, 2), 0u);
    EXPECT_EQ(agditest::Hex({back[0], back[1]}), "1234");
    // The upload of bank 1's area, bank 0 selected after it; then the read in bank 1, bank 0 put back.
    EXPECT_EQ(selections(from), (std::vector<std::string>{"0A900101", "20008000", "0A900100", "0D9001",
                                                          "0A900101", "22008100", "0A900100"}));
    EXPECT_EQ(server.target().readBankCode(1, 0x8100), 0x12);
    EXPECT_EQ(server.target().readBankCode(0, 0x8100), 0x00);

    const size_t before = server.requests().size();
    ASSERT_EQ(host->write(0xFF818200, bytes, 1, 3), 0u);
    EXPECT_EQ(selections(before), (std::vector<std::string>{"0D9001", "0A900101", "20008200", "0A900100"}));
    EXPECT_EQ(server.target().readBankCode(1, 0x8200), 0x12) << "a later code write in bank 1";
    EXPECT_EQ(server.target().readBankCode(0, 0x8200), 0x00);
    EXPECT_EQ(server.target().readSfr(0x90), 0x00) << "the program's bank";
    uint32_t pc = 0xFF818123;
    ASSERT_EQ(host->RegAcc(2, 0x500, &pc), 0u);
    EXPECT_EQ(server.requestsWithoutPolls(0).back(), "11818123") << "the PC with its bank bits";
    host->end();
}

// A banked read-back selects each bank and reads its area with no wait-state save around it.
TEST(DriverMemory, BankedReadBackLeavesTheWaitStatesAlone) {
    BoardServer server;
    auto host = LoadedHost("8051", "-L1 -BE1 -BX2 -BS32768 -BK65536 -BR144 -B1 -B2");
    ASSERT_EQ(host->connect(), 0u);
    const uint8_t bytes[2] = {0x12, 0x34};
    ASSERT_EQ(host->write(0xFF818100, bytes, 2, 3), 0u);
    const size_t from = server.requests().size();
    uint8_t back[2] = {};
    ASSERT_EQ(host->read(0xFF818100, back, 2), 0u);
    const std::vector<std::string> all = RequestsOf(server, from, "");
    const auto selectBank0 = std::find(all.begin(), all.end(), "0A900101");
    ASSERT_NE(selectBank0, all.end());
    std::vector<std::string> expected{"0A900102"};
    for (uint32_t at = 0x8000; at < 0x10000; at += 0x1000) {
        char stream[16];
        std::snprintf(stream, sizeof stream, "22%06X", at);
        expected.insert(expected.end(), {stream, "23"});
    }
    expected.push_back("0A900101");
    EXPECT_EQ(std::vector<std::string>(all.begin(), selectBank0 + 1), expected);
    host->end();
}

// A code write marks its bytes valid in the attribute cache, as every other write does.
TEST(DriverMemory, CodeWritesMarkTheirBytesValid) {
    BoardServer server;
    auto host = LoadedHost("8051", "-U1");
    ASSERT_EQ(host->connect(), 0u);
    const uint8_t bytes[2] = {0x12, 0x34};
    for (uint32_t code : {2u, 3u}) {
        const uint32_t address = code == 2 ? 0xFF000010 : 0x00000020;
        ASSERT_EQ(host->write(address, bytes, 2, code), 0u);
        AgAddressRecord record{0xFF000000 | ((address & 0xFFFFFF) + 1), 0, 0, nullptr};
        ASSERT_EQ(host->MemAtt(2, 0, &record), 0u);
        ASSERT_NE(record.attribute, nullptr);
        EXPECT_EQ(*record.attribute & 0x8000, 0x8000) << code;
    }
    host->end();
}

// The bank area comes from the stored project and may hold anything: it is clipped to the 64 KB bank
// image, so an area past its end or a negative one moves no bank, and one that runs past it stops at its
// end. The code outside the clipped area is the common code: it goes from 0 up to the host's last byte
// there, in a block of its own. (Before, -BS70000 -BK80000 read far past the bank image.)
TEST(DriverMemory, BankAreaIsClippedToTheBankImage) {
    struct Case {
        const char *area;
        std::vector<std::string> blocks;
        std::vector<size_t> pipe2;
    };
    const std::vector<size_t> k64 = {4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096,
                                     4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096};
    std::vector<size_t> below = k64;
    below.back() = 4095, below.push_back(1);
    const Case cases[] = {
        {"-BS70000 -BK80000", {"20000000"}, k64},
        {"-BS-2 -BK-1", {"20000000"}, k64},
        {"-BS65535 -BK4294967295", {"20000000", "2000FFFF"}, below},
        {"-BS0 -BK99999999999", {"20000000"}, k64},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.area);
        BoardServer server;
        auto host = LoadedHost("8051", std::string("-U1 -L1 -BE1 -BX1 -BR144 -B0 ") + c.area);
        ASSERT_EQ(host->connect(), 0u);
        const uint8_t bytes[2] = {0x80, 0xFE};
        ASSERT_EQ(host->write(0xFF80FFFE, bytes, 2, 3), 0u);
        uint8_t back[2] = {};
        ASSERT_EQ(host->read(0xFF80FFFE, back, 2), 0u);
        EXPECT_EQ(RequestsOf(server, 0, "20"), c.blocks);
        EXPECT_EQ(Pipe2Sizes(server), c.pipe2);
        EXPECT_EQ(server.target().readCode(0xFFFE), 0x80);
        EXPECT_EQ(server.target().readCode(0xFFFF), 0xFE);
        EXPECT_TRUE(host->boxes().empty());
        host->end();
    }
}

TEST(DriverMemory, CachedXdataIsReadOnceAndAgainAfterAStep) {
    BoardServer server;
    auto host = LoadedHost("8051", "-U1 -O2");
    ASSERT_EQ(host->connect(), 0u);
    for (uint32_t address : {0x01000010u, 0x01030010u}) {
        uint8_t bytes[16];
        size_t from = server.requests().size();
        ASSERT_EQ(host->read(address, bytes, 16), 0u);
        ASSERT_EQ(host->read(address, bytes, 16), 0u);
        EXPECT_EQ(RequestsOf(server, from, "0E").size(), 1u);
        host->GoStep(2, 1, nullptr);
        from = server.requests().size();
        ASSERT_EQ(host->read(address, bytes, 16), 0u);
        EXPECT_EQ(RequestsOf(server, from, "0E").size(), 1u) << std::hex << address;
    }
    host->end();
}

// XDATA reads and writes that cross from one 64 KB page into the next, cached or not: each page's bytes
// live in that page's cache, so a read of either page shows what the board holds, never a byte the
// crossing write left stale.
TEST(DriverMemory, XdataAcrossA64KbPageReadsAsTheBoardHoldsIt) {
    for (const char *options : {"-U1", "-U1 -O2"}) {
        SCOPED_TRACE(options);
        BoardServer server;
        auto host = LoadedHost("8051", options);
        ASSERT_EQ(host->connect(), 0u);
        std::vector<uint8_t> board(64), bytes(64);
        for (uint32_t i = 0; i < 64; ++i)
            server.target().writeXdm(0xFFE0 + i, board[i] = uint8_t(0x40 + i));
        const auto read = [&](uint32_t from, uint32_t n) {
            std::vector<uint8_t> out(n, 0xEE);
            EXPECT_EQ(host->read(0x01000000 | from, out.data(), n), 0u);
            return agditest::Hex(out);
        };
        const auto held = [&](uint32_t from, uint32_t n) {
            return agditest::Hex(
                std::vector<uint8_t>(board.begin() + (from - 0xFFE0), board.begin() + (from - 0xFFE0 + n)));
        };
        EXPECT_EQ(read(0x10000, 32), held(0x10000, 32)) << "page 1";
        EXPECT_EQ(read(0xFFE0, 64), held(0xFFE0, 64)) << "across";
        for (uint32_t i = 0; i < 16; ++i)
            bytes[i] = board[0x18 + i] = uint8_t(0xC0 + i);
        ASSERT_EQ(host->write(0x0100FFF8, bytes.data(), 16), 0u);
        EXPECT_EQ(read(0x10000, 32), held(0x10000, 32)) << "page 1 after the write across";
        EXPECT_EQ(read(0xFFE0, 32), held(0xFFE0, 32)) << "page 0 after the write across";
        EXPECT_EQ(read(0xFFE0, 64), held(0xFFE0, 64)) << "across after the write across";
        host->end();
    }
}

// A code read that crosses a 64 KB end: an 8051's goes on in the next bank (bits 16..23 one higher), in a
// read of its own; a 24-bit core reads on across the page in one read. Every byte is the board's.
TEST(DriverMemory, ACodeReadAcrossA64KbEndReadsEveryByteFromTheBoard) {
    const struct {
        const char *device;
        std::vector<std::string> reads;
    } cases[] = {{"8051", {"2200FFF0", "22010000"}}, {"80390", {"2200FFF0"}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.device);
        BoardServer server;
        std::vector<uint8_t> board(32);
        for (uint32_t i = 0; i < 32; ++i)
            server.target().writeCode(0xFFF0 + i, board[i] = uint8_t(0x40 + i));
        auto host = LoadedHost(c.device, "-U1");
        ASSERT_EQ(host->connect(), 0u);
        std::vector<uint8_t> bytes(32, 0xEE);
        const size_t from = server.requests().size();
        ASSERT_EQ(host->read(0xFF00FFF0, bytes.data(), 32), 0u);
        EXPECT_EQ(RequestsOf(server, from, "22"), c.reads);
        EXPECT_EQ(agditest::Hex(bytes), agditest::Hex(board));
        host->end();
    }
}

TEST(DriverMemory, BankAreaEndingBeforeItsStartMeansNoBanking) {
    BoardServer server;
    auto host = LoadedHost("8051", "-U1 -BE1 -BX2 -BS32768 -BK32768 -BR144 -B1 -B2");
    ASSERT_EQ(host->connect(), 0u);
    const uint8_t bytes[2] = {0x12, 0x34};
    ASSERT_EQ(host->write(0xFF000100, bytes, 2, 3), 0u);
    uint8_t back = 0;
    ASSERT_EQ(host->read(0xFF000100, &back, 1), 0u);
    EXPECT_EQ(back, 0x12);
    EXPECT_EQ(RequestsOf(server, 0, "0A90"), std::vector<std::string>{});
    EXPECT_EQ(RequestsOf(server, 0, "20"), (std::vector<std::string>{"20000000"}));
    host->end();
}

TEST(DriverMemory, ExcludeWindowIsReadAfterAStepAndCappedAt2048Bytes) {
    BoardServer server(Firmware("3.04"));
    auto host = LoadedHost("8051", "-U1 -C1 -EE1 -ES0 -ED65536");
    ASSERT_EQ(host->connect(), 0u);
    std::vector<uint8_t> program(64, 0);
    ASSERT_EQ(host->write(0xFF000000, program.data(), 64, 3), 0u);
    uint8_t bytes[16];
    ASSERT_EQ(host->read(0xFF000000, bytes, 16), 0u);
    host->GoStep(2, 1, nullptr);
    size_t from = server.requests().size();
    ASSERT_EQ(host->read(0xFF000000, bytes, 16), 0u);
    EXPECT_EQ(RequestsOf(server, from, "0B").size(), 2048u / 64);
    from = server.requests().size();
    ASSERT_EQ(host->read(0xFF000000, bytes, 16), 0u);
    EXPECT_TRUE(RequestsOf(server, from, "0B").empty()) << "once per step";
    host->end();
}
