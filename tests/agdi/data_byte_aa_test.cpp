// A reply of the one byte 0xAA as the board sends it: a data byte or a write's echo when the confirming
// poll is answered, the debug IP's silence only when the poll's reply is that byte again. Judged by the
// board's transfer log, in every memory space, on both firmware generations, during a run.

#include <algorithm>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/agdi/board_server.h"
#include "tests/agdi/flash_fixture.h"
#include "tests/platform/file_limits.h"
#include "tests/support/qlbsim/core_target.h"
#include "tests/support/soak.h"

using agditest::BoardServer;
using agditest::Firmware;
using agditest::LoadedHost;

// Named, not anonymous: the suite is one unity build with other files' helpers of the same names.
namespace bytes_aa {

const char *const kFirmwares[] = {"3.05", "3.04"};

struct Space {
    const char *name;
    uint32_t address; // as the host names it
    uint8_t (*onBoard)(BoardServer &, uint32_t);
};

const Space kSpaces[] = {
    {"DATA", 0xF0000030, [](BoardServer &s, uint32_t a) { return s.target().readIdm(uint8_t(a)); }},
    {"IDATA", 0xF30000C0, [](BoardServer &s, uint32_t a) { return s.target().readIdm(uint8_t(a)); }},
    {"SFR", 0xF00000F0, [](BoardServer &s, uint32_t a) { return s.target().readSfr(uint8_t(a)); }},
    {"XDATA", 0x01000010, [](BoardServer &s, uint32_t a) { return s.target().readXdm(a & 0xFFFFFF); }},
    {"CODE", 0xFF000020, [](BoardServer &s, uint32_t a) { return s.target().readCode(a & 0xFFFFFF); }},
};

// A session whose code image has gone to the target, so that code writes reach the board at once.
struct Session {
    explicit Session(const char *firmware, std::unique_ptr<qlbsim::BoardTarget> target = nullptr,
                     const std::vector<uint8_t> &program = std::vector<uint8_t>(0x40, 0x00))
        : server(Firmware(firmware), std::move(target)), host(LoadedHost("8051", "-U1 -T1")) {
        // Full reply waits: every reply here comes at once, and a loaded machine must not turn a slow
        // one into a loss.
        agdihost::AgdiHost::setTimeScale(1.0);
        EXPECT_EQ(host->connect(), 0u);
        EXPECT_EQ(host->write(0xFF000000, program.data(), uint32_t(program.size()), 3), 0u);
        uint8_t byte = 0;
        EXPECT_EQ(host->read(0xFF000000, &byte, 1), 0u);
    }
    ~Session() { host->end(); }
    BoardServer server;
    std::unique_ptr<agdihost::AgdiHost> host;
};

// The log from the last line that is `line` on, or empty.
std::vector<std::string> LogFrom(const BoardServer &server, const std::string &line) {
    const std::vector<std::string> log = server.log();
    const auto at = std::find(log.rbegin(), log.rend(), line);
    return at == log.rend() ? std::vector<std::string>{}
                            : std::vector<std::string>(std::prev(at.base()), log.end());
}

std::string LastRequest(const BoardServer &server) {
    const std::vector<std::string> requests = server.requests();
    return requests.empty() ? "" : requests.back();
}

// The board's transcript: the write's echo 0xAA, the confirming poll answered: the write succeeded.
TEST(DriverDataByteAA, AWritesEchoOfAAIsConfirmedByOnePollAndTheWriteStands) {
    Session s("3.05");
    const uint8_t aa = 0xAA;
    ASSERT_EQ(s.host->write(0x01000010, &aa, 1), 0u);
    const std::vector<std::string> transcript = LogFrom(s.server, "P1 0900001001AA");
    ASSERT_GE(transcript.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(transcript.begin(), transcript.begin() + 4),
              (std::vector<std::string>{"P1 0900001001AA", "P0 AA", "P1 06", "P0 00000000"}));
    EXPECT_TRUE(s.host->boxes().empty());
    EXPECT_TRUE(s.host->posts().empty());
}

TEST(DriverDataByteAA, WrittenAndReadBackInEverySpaceOnBothFirmwares) {
    for (const char *firmware : kFirmwares)
        for (const Space &space : kSpaces) {
            SCOPED_TRACE(std::string(firmware) + " " + space.name);
            Session s(firmware);
            for (const uint8_t value : {uint8_t(0xAA), uint8_t(0x55), uint8_t(0xAA)}) {
                ASSERT_EQ(s.host->write(space.address, &value, 1), 0u) << int(value);
                EXPECT_EQ(space.onBoard(s.server, space.address), value);
                uint8_t back = 0;
                ASSERT_EQ(s.host->read(space.address, &back, 1), 0u) << int(value);
                EXPECT_EQ(back, value);
            }
            EXPECT_TRUE(s.host->boxes().empty());
            EXPECT_TRUE(s.host->posts().empty());
        }
}

// A one-byte read whose value is 0xAA: the bank-select port and XDATA, the reply confirmed by a poll.
TEST(DriverDataByteAA, AOneByteReadOfAAIsTheByte) {
    for (const char *firmware : kFirmwares) {
        SCOPED_TRACE(firmware);
        Session s(firmware);
        s.server.target().writeXdm(0x0123, 0xAA);
        uint8_t byte = 0;
        ASSERT_EQ(s.host->read(0x01000123, &byte, 1), 0u);
        EXPECT_EQ(byte, 0xAA);
        const std::vector<std::string> transcript = LogFrom(s.server, "P1 0E00012301");
        ASSERT_GE(transcript.size(), 3u);
        EXPECT_EQ(transcript[1], "P0 AA");
        EXPECT_EQ(transcript[2], "P1 06");
        // The wait states read as 0xAA around a code write, and written back.
        s.server.target().writeSfr(0x92, 0xAA);
        const uint8_t value = 0x12;
        ASSERT_EQ(s.host->write(0xFF000008, &value, 1), 0u);
        const std::vector<std::string> guard = LogFrom(s.server, "P1 0D9201");
        ASSERT_GE(guard.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(guard.begin() + 1, guard.begin() + 4),
                  (std::vector<std::string>{"P0 AA", "P1 06", "P0 00000000"}));
        EXPECT_EQ(s.server.target().readSfr(0x92), 0xAA);
        EXPECT_EQ(s.server.target().readCode(8), 0x12);
        EXPECT_TRUE(s.host->boxes().empty());
    }
}

// The program is nothing but 0xAA (MOV R2,0AAh, two bytes each) up to a SJMP $: opcode breakpoints are
// planted, read back and lifted over 0xAA bytes, the run stops at its breakpoint and the program reads back
// whole.
TEST(DriverDataByteAA, ARunOverAProgramFullOfAA) {
    const testing_support::HangGuard guard(240);
    std::vector<uint8_t> program(0x40, 0xAA);
    program.push_back(0x80), program.push_back(0xFE);
    for (const char *firmware : kFirmwares) {
        SCOPED_TRACE(firmware);
        Session s(firmware, std::make_unique<qlbsim::CoreTarget>(1), program);
        s.host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, 0xFF000000);
        s.host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, 0xFF000020);
        EXPECT_EQ(s.host->GoStep(4, 0, nullptr), 0u);
        EXPECT_EQ(s.host->pc() & 0xFFFF, 0x0020u);
        EXPECT_EQ(s.host->GoStep(2, 5, nullptr), 0u);
        EXPECT_EQ(s.host->pc() & 0xFFFF, 0x002Au);
        std::vector<uint8_t> code(program.size());
        ASSERT_EQ(s.host->read(0xFF000000, code.data(), uint32_t(code.size())), 0u);
        EXPECT_EQ(code, program);
        for (uint32_t a = 0; a < program.size(); ++a)
            ASSERT_EQ(s.server.target().readCode(a), program[a]) << a;
        EXPECT_TRUE(s.host->boxes().empty());
        EXPECT_TRUE(s.host->posts().empty());
    }
}

// The IP falls silent: the request's 0xAA and the poll's 0xAA give the one JTAG message, and nothing
// more is sent.
TEST(DriverDataByteAA, TheSilentIpGivesItsOneMessage) {
    for (const char *firmware : kFirmwares) {
        SCOPED_TRACE(firmware);
        Session s(firmware);
        qlbsim::Faults faults;
        faults.ipSilentFrom = s.server.board().requestCount() + 1;
        s.server.board().setFaults(faults);
        const uint8_t value = 0x55;
        EXPECT_EQ(s.host->write(0x01000010, &value, 1), 5u);
        const std::vector<std::string> transcript = LogFrom(s.server, "P1 090000100155");
        EXPECT_EQ(transcript, (std::vector<std::string>{"P1 090000100155", "P0 AA", "P1 06", "P0 AA"}));
        ASSERT_EQ(s.host->boxes().size(), 1u);
        EXPECT_EQ(s.host->boxes()[0].text,
                  "No connection with debug IP.\nPlease check JTAG connection between QLB and debug IP");
        EXPECT_EQ(s.host->posts(), (std::vector<uintptr_t>{AG_MSG_ENDED}));
        uint8_t byte = 0;
        EXPECT_EQ(s.host->read(0x01000010, &byte, 1), 1u);
        EXPECT_EQ(LastRequest(s.server), "06") << "nothing is sent after the loss";
    }
}

// Every byte value in every space, one byte at a time, on both firmwares: no value ends the session.
TEST(DriverDataByteAA, EveryByteValueInEverySpace) {
    const testing_support::HangGuard guard(600);
    for (const char *firmware : kFirmwares)
        for (const Space &space : kSpaces) {
            SCOPED_TRACE(std::string(firmware) + " " + space.name);
            Session s(firmware);
            for (unsigned v = 0; v < 256; ++v) {
                const uint8_t value = uint8_t(v);
                ASSERT_EQ(s.host->write(space.address, &value, 1), 0u) << v;
                uint8_t back = 0;
                ASSERT_EQ(s.host->read(space.address, &back, 1), 0u) << v;
                ASSERT_EQ(back, value);
            }
            // XDATA and code also as one block each way.
            if (space.address >> 24 == 0x01 || space.address >> 24 == 0xFF) {
                std::vector<uint8_t> all(256), back(256);
                for (unsigned v = 0; v < 256; ++v)
                    all[v] = uint8_t(v);
                const uint32_t block = (space.address & 0xFF000000) | 0x0100;
                ASSERT_EQ(s.host->write(block, all.data(), 256), 0u);
                ASSERT_EQ(s.host->read(block, back.data(), 256), 0u);
                EXPECT_EQ(back, all);
            }
            EXPECT_TRUE(s.host->boxes().empty());
            EXPECT_TRUE(s.host->posts().empty());
        }
}

// The IP falls silent at each request of a session that writes and reads 0xAA and steps: always the
// one JTAG message and one post, no hang, and nothing sent after the confirming poll.
TEST(DriverDataByteAA, TheIpSilentAtAnyExchange) {
    const testing_support::HangGuard guard(600);
    const auto session = [](agdihost::AgdiHost &host) {
        const uint8_t aa = 0xAA;
        uint8_t byte = 0;
        host.write(0x01000010, &aa, 1);
        host.read(0x01000010, &byte, 1);
        host.write(0xF0000030, &aa, 1);
        host.read(0xF0000030, &byte, 1);
        host.write(0xFF000004, &aa, 1);
        host.GoStep(2, 2, nullptr);
    };
    for (const char *firmware : kFirmwares) {
        unsigned requests = 0;
        {
            Session s(firmware);
            const unsigned before = s.server.board().requestCount();
            session(*s.host);
            requests = s.server.board().requestCount() - before;
            EXPECT_TRUE(s.host->boxes().empty());
        }
        for (unsigned k = 1; k <= requests; ++k) {
            SCOPED_TRACE(std::string(firmware) + " from request " + std::to_string(k));
            Session s(firmware);
            qlbsim::Faults faults;
            faults.ipSilentFrom = s.server.board().requestCount() + k;
            s.server.board().setFaults(faults);
            session(*s.host);
            ASSERT_EQ(s.host->boxes().size(), 1u);
            EXPECT_EQ(s.host->boxes()[0].text.rfind("No connection with debug IP.", 0), 0u);
            EXPECT_EQ(s.host->posts(), (std::vector<uintptr_t>{AG_MSG_ENDED}));
            EXPECT_EQ(LastRequest(s.server), "06");
        }
    }
}

// The IP falls silent at each request of a code upload and its read-back (firmware 3.05's stream, the
// older firmware's 64-byte reads): the one JTAG message, one post, and no 0xAA handed to the host as code.
TEST(DriverDataByteAA, TheIpSilentAtEveryRequestOfAnUploadAndItsReadBack) {
    const testing_support::HangGuard guard(600);
    std::vector<uint8_t> program(0x180);
    for (size_t i = 0; i < program.size(); ++i)
        program[i] = uint8_t(0x10 + i % 0x61); // never 0xAA
    const auto transfer = [&](agdihost::AgdiHost &host, std::vector<uint8_t> &back) {
        host.write(0xFF000000, program.data(), uint32_t(program.size()), 3);
        host.read(0xFF000000, back.data(), uint32_t(back.size()));
    };
    for (const char *firmware : {"3.05", "3.04", "3.03"}) {
        unsigned requests = 0;
        {
            Session s(firmware, nullptr, program);
            const unsigned before = s.server.board().requestCount();
            std::vector<uint8_t> back(program.size());
            transfer(*s.host, back);
            requests = s.server.board().requestCount() - before;
            ASSERT_EQ(back, program);
            ASSERT_TRUE(s.host->boxes().empty());
        }
        for (unsigned k = 1; k <= requests; ++k) {
            SCOPED_TRACE(std::string(firmware) + " from request " + std::to_string(k));
            Session s(firmware, nullptr, program);
            qlbsim::Faults faults;
            faults.ipSilentFrom = s.server.board().requestCount() + k;
            s.server.board().setFaults(faults);
            std::vector<uint8_t> back(program.size(), 0x11);
            transfer(*s.host, back);
            ASSERT_EQ(s.host->boxes().size(), 1u);
            EXPECT_EQ(s.host->boxes()[0].text.rfind("No connection with debug IP.", 0), 0u);
            EXPECT_EQ(s.host->posts(), (std::vector<uintptr_t>{AG_MSG_ENDED}));
            EXPECT_EQ(std::count(back.begin(), back.end(), 0xAA), 0) << "no 0xAA taken for code";
            // After the confirming poll only the stream's end.
            std::vector<std::string> sent = s.server.requests();
            while (!sent.empty() && sent.back() == "23")
                sent.pop_back();
            ASSERT_FALSE(sent.empty());
            EXPECT_EQ(sent.back(), "06");
        }
    }
}

// A flash download (chip erase, blank check, program, verify; the checks streamed on 3.05) with the IP
// silent from a request on: the one JTAG message, one post, nothing sent after the confirming poll but a
// stream's end. The default run takes a dozen requests spread over the download, VEXO_SOAK more.
TEST(DriverDataByteAA, TheIpSilentInAFlashDownload) {
    const testing_support::HangGuard guard(900);
    const agditest::ConfigHome config;
    const agditest::TempFolder folder;
    folder.write("SST.ini", agditest::kJedecDevice);
    std::vector<uint8_t> bytes(0x20);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(0x10 + i); // never 0xAA
    const std::string options = agditest::Options(
        agditest::kChipErase | agditest::kBlankCheck | agditest::kProgram | agditest::kVerify, folder);
    const auto download = [&](agdihost::AgdiHost &host) {
        host.setFlashImage({{0x0100, bytes}});
        host.Init(AG_INIT_FLASH_ERASE, nullptr);
        host.Init(AG_INIT_FLASH_PROGRAM, nullptr);
    };
    for (const char *firmware : {"3.05", "3.04", "3.03"}) {
        unsigned requests = 0;
        {
            BoardServer server(agditest::ChipBoard(firmware));
            agdihost::AgdiHost::setTimeScale(1.0); // full reply waits, as in a session above
            auto host = LoadedHost("8051", options);
            ASSERT_EQ(host->connect(), 0u);
            const unsigned before = server.board().requestCount();
            download(*host);
            requests = server.board().requestCount() - before;
            ASSERT_TRUE(host->boxes().empty()) << firmware;
            ASSERT_TRUE(
                std::equal(bytes.begin(), bytes.end(), server.board().flash()->cells().begin() + 0x100));
            host->end();
        }
        const unsigned stride = std::max(1u, requests / testing_support::SoakCount(12u, 80u));
        for (unsigned k = 1; k <= requests; k += stride) {
            SCOPED_TRACE(std::string(firmware) + " from request " + std::to_string(k) + " of " +
                         std::to_string(requests));
            BoardServer server(agditest::ChipBoard(firmware));
            agdihost::AgdiHost::setTimeScale(1.0);
            auto host = LoadedHost("8051", options);
            ASSERT_EQ(host->connect(), 0u);
            qlbsim::Faults faults;
            faults.ipSilentFrom = server.board().requestCount() + k;
            server.board().setFaults(faults);
            download(*host);
            if (host->boxes().empty()) { // only requests without a reply came from then on
                EXPECT_TRUE(host->posts().empty());
                EXPECT_TRUE(
                    std::equal(bytes.begin(), bytes.end(), server.board().flash()->cells().begin() + 0x100));
                host->end();
                continue;
            }
            ASSERT_EQ(host->boxes().size(), 1u);
            EXPECT_EQ(host->boxes()[0].text.rfind("No connection with debug IP.", 0), 0u)
                << host->boxes()[0].text;
            // Each phase made while lost posts the end again.
            EXPECT_FALSE(host->posts().empty());
            for (const uintptr_t post : host->posts())
                EXPECT_EQ(post, uintptr_t(AG_MSG_ENDED));
            std::vector<std::string> sent = server.requests();
            while (!sent.empty() && sent.back() == "23")
                sent.pop_back();
            ASSERT_FALSE(sent.empty());
            EXPECT_EQ(sent.back(), "06");
            host->end();
        }
    }
}

} // namespace bytes_aa
