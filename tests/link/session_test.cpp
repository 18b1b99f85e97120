// The session start and a lost link: what reaches the board, the messages, and the close that follows.
#include <fstream>
#include <sstream>

#include "app/link/UsbSession.h"
#include "app/link/UsbTargetOps.h"
#include "app/link/emul.h"
#include "app/windows/EditorHooks.h"
#include "app/windows/MduWindow.h"
#include "tests/link/LinkBench.h"

#include <gtest/gtest.h>

using namespace linktest;

namespace {

std::string Hex(const board::Bytes &bytes) {
    std::string text;
    char cell[4];
    for (uint8_t b : bytes) {
        std::snprintf(cell, sizeof cell, "%02X", b);
        text += cell;
    }
    return text;
}

// One line per write: "P1 " or "P2 " and the bytes in hex.
std::string Transcript(const std::vector<PipeWrite> &writes) {
    std::string text;
    for (const PipeWrite &w : writes)
        text += "P" + std::to_string(w.pipe) + " " + Hex(w.bytes) + "\n";
    return text;
}

std::string ReadFile(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Requests of current firmware that wait for a reply (or stream data).
bool AwaitsReply(const PipeWrite &w) {
    using namespace board;
    return w.pipe == 1 && w.bytes[0] != CMD_WRITE_CODE && w.bytes[0] != CMD_WRITE_CODE_BLOCK &&
           w.bytes[0] != CMD_FLASH_CONTROL && w.bytes[0] != CMD_STREAM_END;
}

void UploadProject(Bench &bench) {
    bench.Image(0x1400, 0x00);
    for (size_t i = 0; i < CodeMemory.size(); ++i)
        CodeMemory[i] = uint8_t(i * 7);
    ProjectSettings.Upload = 1;
    ProjectSettings.Download = 1;
    OpcodeBreakpoints[0x20] = 1;
    PcBreakpoint.Enabled = 1, PcBreakpoint.Address = 0x40;
}

// The whole session start, request by request, from the identify to the breakpoints: golden files
// reviewed against the protocol for both firmware generations.
TEST(Session, GoldenTranscripts) {
    for (const char *version : {"3.05", "3.04"}) {
        SCOPED_TRACE(version);
        qlbsim::BoardConfig config;
        config.version = version;
        BoardBench bench(config);
        UploadProject(bench);
        LinkHooks.LoadBreakpoints = [] { UsbSetHardBreakpoints(); };
        ASSERT_TRUE(UsbStartSession());
        const std::string golden = std::string(LINK_FIXTURES) + "/session_" + version + ".txt";
        if (std::getenv("LINK_WRITE_GOLDEN"))
            std::ofstream(golden, std::ios::binary) << Transcript(bench.writes);
        EXPECT_EQ(Transcript(bench.writes), ReadFile(golden));
        EXPECT_EQ(bench.qlb.protocolErrors(), 0u);
        for (uint32_t a = 0; a < CodeMemory.size(); ++a)
            ASSERT_EQ(bench.target.readCode(a), uint8_t(a * 7)) << "address " << a;
        EXPECT_TRUE(bench.messages.Texts().empty());
    }
}

// The board falls silent after n requests, at each step of the session start: one message, one close,
// and nothing more is sent but the end of a stream that was open.
TEST(Session, SilenceAtEachStepEndsItOnce) {
    for (unsigned n = 2; n < 17; ++n) { // the session start makes 17 requests
        SCOPED_TRACE(n);
        qlbsim::Faults faults;
        faults.silentAfter = n;
        BoardBench bench({}, faults);
        UploadProject(bench);
        EXPECT_FALSE(UsbStartSession());
        EXPECT_EQ(bench.messages.Texts(), std::vector<std::string>{CableMessage});
        EXPECT_FALSE(UsbIpConnected);
        EXPECT_FALSE(StatusPollEnabled);
        EXPECT_EQ(bench.pump.RunPosted(), 1u);
        EXPECT_EQ(PostedCloses(), 1);
        // The board fell silent at request n + 1; the first request after it that waits for a reply is the
        // last one sent, but for the end of a stream that was open.
        size_t requests = 0, i = 0;
        while (i < bench.writes.size() && !(bench.writes[i].pipe == 1 && ++requests == n + 1))
            ++i;
        while (i < bench.writes.size() && !AwaitsReply(bench.writes[i]))
            ++i;
        ASSERT_LT(i, bench.writes.size());
        for (++i; i < bench.writes.size(); ++i)
            EXPECT_EQ(bench.writes[i].bytes, board::Bytes{board::CMD_STREAM_END});
    }
}

// A rejected MD3 entry in a hardware project whose board has gone: the MDU window writes the value it
// brought back, the link says the board is lost once and posts the close; nothing hangs.
TEST(Session, RejectedMduEntryToAGoneBoardGivesTheLinksMessage) {
    BoardBench bench;
    ASSERT_TRUE(UsbConnect());
    EditorHooks.TargetWriteSfr = [](uint8_t address) { TargetWriteSfr(address); };
    EditorHooks.TargetReadSfrByte = [](uint8_t address) { TargetReadSfrByte(address); };
    CpuState.Sfr[SfrAddresses.SfrAddrMD3 - 0x80].Value = 0x07;
    MduWindow mdu;
    mdu.ResetUpdate();
    qlbsim::Faults gone;
    gone.disconnectAfter = 0;
    bench.qlb.setFaults(gone);
    const size_t before = bench.writes.size();
    const size_t md3 = 3; // MD0_Edit .. MD5_Edit, ARCON_Edit
    ASSERT_EQ(mdu.Edits[md3].Name, "MD3_Edit");
    mdu.DoubleClickEdit(md3);
    mdu.TypeEdit(md3, "300");
    mdu.LeaveEdit(md3);
    EXPECT_EQ(mdu.Edits[md3].Edit.Text(), "0x07");
    EXPECT_EQ(CpuState.Sfr[SfrAddresses.SfrAddrMD3 - 0x80].Value, 0x07);
    ASSERT_GT(bench.writes.size(), before);
    EXPECT_EQ(bench.writes[before].bytes[0], board::CMD_WRITE_SFR);
    EXPECT_EQ(bench.messages.Texts(), std::vector<std::string>{CableMessage});
    EXPECT_EQ(bench.pump.RunPosted(), 1u);
    EXPECT_EQ(PostedCloses(), 1);
}

TEST(Session, LoneAaThenAPollReplyIsNoFailure) {
    BoardBench bench;
    ASSERT_TRUE(UsbConnect());
    // Port 0 holds 0xAA: its one-byte reply is the lone 0xAA, and the confirming poll is answered.
    bench.target.writeSfr(0x80, 0xAA);
    board::Reply reply;
    UsbTransact(board::ReadRequest(board::CMD_READ_SFR, 0x80, 1), reply);
    EXPECT_EQ(reply.length, 1u);
    EXPECT_EQ(reply.bytes[0], 0xAA);
    EXPECT_TRUE(UsbIpConnected);
    EXPECT_TRUE(bench.messages.Texts().empty());
    EXPECT_EQ(bench.pump.PostedWaiting(), 0u);
    EXPECT_EQ(bench.writes.back().bytes, board::Bytes{board::CMD_POLL});
}

TEST(Session, LoneAaConfirmedClosesWithTheIpMessage) {
    BoardBench bench;
    ASSERT_TRUE(UsbConnect());
    bench.qlb.setConfig([] {
        qlbsim::BoardConfig config;
        config.ipPresent = false;
        return config;
    }());
    UsbReadPc();
    EXPECT_EQ(bench.messages.Texts(), std::vector<std::string>{JtagMessage});
    EXPECT_FALSE(UsbIpConnected);
    EXPECT_EQ(bench.pump.RunPosted(), 1u);
}

TEST(Session, NothingIsSentWhileTheIpIsNotConnected) {
    BoardBench bench;
    board::Reply reply;
    reply.bytes[0] = 0x42;
    UsbTransact(board::CommandRequest(board::CMD_POLL), reply);
    UsbStep();
    UsbReadIdm();
    EXPECT_TRUE(bench.writes.empty());
    EXPECT_EQ(reply.bytes[0], 0x42) << "the caller's buffer is left alone";
}

TEST(Session, CancelAtTheFirstMessageShowsNoProgressAndStartsNoThread) {
    qlbsim::Faults faults;
    faults.disconnectAfter = 0;
    BoardBench bench({}, faults);
    static int progressBoxes = 0;
    progressBoxes = 0;
    LinkHooks.CreateProgress = []() -> std::unique_ptr<ProgressView> {
        ++progressBoxes;
        return nullptr;
    };
    EXPECT_FALSE(UsbStartSession());
    EXPECT_EQ(progressBoxes, 0);
    EXPECT_FALSE(CheckThreadEnabled);
}

} // namespace
