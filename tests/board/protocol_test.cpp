/*
 * Checks the board protocol's pure functions with fixed tables: the link-clock divider, every
 * request frame builder, transfer splitting, hardware-breakpoint blocks, firmware-version
 * classification and reply decoders. Each test feeds values in and compares the returned bytes or
 * numbers, so no device or socket is involved. The divider also gets an exhaustive check against
 * LiteralDivider, a direct transcription of a countdown loop, for every 16-bit clock in both
 * capped and uncapped modes.
 */
#include "board/protocol.h"

#include <gtest/gtest.h>

using namespace board;

namespace {

// The divider as the loop reads: count down while f / (2n) <= 2.5 in floating point.
unsigned LiteralDivider(unsigned clock, bool capAt635) {
    // Capped, the clock itself is clamped to 635 and the search starts from that value.
    unsigned f = capAt635 ? std::min(clock, 635u) : clock;
    // Uncapped, the clock stays whole but the search starts no higher than 636.
    unsigned n = capAt635 ? f : (clock > 635 ? 636 : clock);
    // The loop halts at the largest n with f > 5n, so n + 1 is the smallest divider d with f <=
    // 5d; clock 24 halts at n = 4 and returns 5. The n > 0 guard keeps n from wrapping and the
    // division off zero, so clock 0 returns 1.
    while (n > 0 && double(f) / (2.0 * n) <= 2.5)
        --n;
    return n + 1;
}

TEST(LinkClockDivider, Table) {
    struct Case {
        unsigned clock;
        bool cap;
        unsigned divider;
    };
    // Uncapped 636 gives 128 because f stays 636 (636 / 5 rounds up to 128), while capped 636 is
    // clamped to 635 and gives 127.
    const Case cases[] = {
        {0, true, 1},
        {1, true, 1},
        {5, true, 1},
        {6, true, 2},
        {10, true, 2},
        {12, true, 3},
        {24, true, 5},
        {25, true, 5},
        {26, true, 6},
        {48, true, 10},
        {50, true, 10},
        {100, true, 20},
        {635, true, 127},
        {636, true, 127},
        {65535, true, 127},
        {0, false, 1},
        {10, false, 2},
        {635, false, 127},
        {636, false, 128},
        {1000, false, 200},
        // The driver's uncapped search starts at 636; a byte cannot carry the rest.
        {1275, false, 255},
        {5000, false, 255},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LinkClockDivider(c.clock, c.cap), c.divider)
            << c.clock << (c.cap ? " capped" : " uncapped");
}

TEST(LinkClockDivider, ClosedFormEqualsTheLoopForEveryClock) {
    // Covers all 65536 clocks; ASSERT stops at the first mismatch instead of flooding the log.
    for (unsigned clock = 0; clock <= 65535; ++clock) {
        ASSERT_EQ(LinkClockDivider(clock, true), LiteralDivider(clock, true)) << clock;
        // The uncapped loop can return up to 637 (for 5000 it halts at once on 636), so the
        // reference is clamped to 255, the most a byte carries.
        ASSERT_EQ(LinkClockDivider(clock, false), std::min(LiteralDivider(clock, false), 255u)) << clock;
    }
}

TEST(Requests, EveryCommandFrame) {
    const uint8_t two[] = {0x12, 0x34};
    struct Case {
        const char *what;
        Bytes built;
        Bytes expected;
    };
    // Each frame starts with its command byte; code, xdata and PC addresses go out as three
    // big-endian bytes, data and SFR addresses as one; writes add a length byte then the payload,
    // reads add a count.
    const Case cases[] = {
        {"identify", IdentifyRequest({LinkType::Jtag, 1, 2, 3, 4, 20, true}), {1, 1, 1, 2, 3, 4, 20, 1}},
        {"identify wyrl", IdentifyRequest({LinkType::Wyrl, 0, 0, 0, 0, 1, false}), {1, 0, 0, 0, 0, 0, 1, 0}},
        {"go", CommandRequest(CMD_GO), {2}},
        {"stop", CommandRequest(CMD_STOP), {3}},
        {"step", CommandRequest(CMD_STEP), {4}},
        {"ip version", CommandRequest(CMD_IP_VERSION), {5}},
        {"poll", CommandRequest(CMD_POLL), {6}},
        {"write code", WriteRequest(CMD_WRITE_CODE, 0x123456, two), {7, 0x12, 0x34, 0x56, 2, 0x12, 0x34}},
        {"write data", WriteRequest(CMD_WRITE_DATA, 0x7F, two), {8, 0x7F, 2, 0x12, 0x34}},
        {"write xdata", WriteRequest(CMD_WRITE_XDATA, 0x010203, two), {9, 1, 2, 3, 2, 0x12, 0x34}},
        {"write sfr", WriteRequest(CMD_WRITE_SFR, 0x90, two), {10, 0x90, 2, 0x12, 0x34}},
        {"read code", ReadRequest(CMD_READ_CODE, 0xABCDEF, 64), {11, 0xAB, 0xCD, 0xEF, 64}},
        {"read data", ReadRequest(CMD_READ_DATA, 0xC0, 64), {12, 0xC0, 64}},
        {"read sfr", ReadRequest(CMD_READ_SFR, 0x80, 64), {13, 0x80, 64}},
        {"read xdata", ReadRequest(CMD_READ_XDATA, 0x01FFC0, 2), {14, 0x01, 0xFF, 0xC0, 2}},
        {"read pc", CommandRequest(CMD_READ_PC), {16}},
        {"write pc", WritePcRequest(0x012345), {17, 0x01, 0x23, 0x45}},
        {"reset debug", CommandRequest(CMD_RESET_DEBUG), {20}},
        {"run to", RunToRequest(0x000100), {21, 0, 1, 0}},
        {"block header current", BlockWriteHeader(Firmware::Current, 0x8000, 5000), {32, 0, 0x80, 0}},
        {"block header older",
         BlockWriteHeader(Firmware::Older, 0x8000, 5000),
         {32, 0, 0x80, 0, 0, 0x13, 0x88}},
        {"stream", StreamCodeRequest(0x10000), {34, 1, 0, 0}},
        {"stream end", CommandRequest(CMD_STREAM_END), {35}},
        {"intel current", IntelSetupRequest(Firmware::Current), {33, 1, 0x80}},
        {"intel older", IntelSetupRequest(Firmware::Older), {33, 9}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.built, c.expected) << c.what;
}

TEST(Requests, CloseFastProgramIsTwoWritesOnCurrentFirmware) {
    // Current firmware closes fast programming with two frames on command 33, older firmware with
    // one.
    EXPECT_EQ(CloseFastProgramRequests(Firmware::Current), (std::vector<Bytes>{{33, 1, 0}, {33, 2, 0}}));
    EXPECT_EQ(CloseFastProgramRequests(Firmware::Older), (std::vector<Bytes>{{33, 0}}));
}

TEST(Requests, ScriptPacketsAndTheirLimit) {
    std::vector<ScriptEntry> entries{{ScriptEntry::BusWrite, 0x015555, 0xAA},
                                     {ScriptEntry::SfrChange, 0x90, 0x08}};
    EXPECT_EQ(*ScriptRequest(ScriptPhase::Head, entries),
              (Bytes{33, 1, 2, 1, 0x01, 0x55, 0x55, 0xAA, 2, 0, 0, 0x90, 0x08}));
    EXPECT_EQ(*ScriptRequest(ScriptPhase::Tail, {}), (Bytes{33, 2, 0}));
    std::vector<ScriptEntry> fifty(50), fiftyOne(51);
    // Three header bytes plus 50 × 5 gives 253; 51 entries would need 258.
    EXPECT_EQ(ScriptRequest(ScriptPhase::Head, fifty)->size(), 253u);
    EXPECT_FALSE(ScriptRequest(ScriptPhase::Head, fiftyOne)) << "an 8-bit packet length would wrap";
}

TEST(Requests, LegacySetupCountsItsEntries) {
    std::vector<LegacySetupEntry> two{{0x5555, 0xAA}, {0x2AAA, 0x55}};
    // Per entry, a two-byte big-endian address then the value, after 33 and the entry count.
    EXPECT_EQ(*LegacySetupRequest(two), (Bytes{33, 2, 0, 0x55, 0x55, 0xAA, 0, 0x2A, 0xAA, 0x55}));
    EXPECT_EQ(LegacySetupRequest({}), std::optional<Bytes>(Bytes{33, 0}))
        << "no fixed-address writes: the count of 0 goes out";
    // 256 entries cannot fit the one-byte count, so nullopt comes back rather than a wrapped
    // count.
    EXPECT_FALSE(LegacySetupRequest(std::vector<LegacySetupEntry>(256)));
}

TEST(Requests, WritePayloadIsCutAt255) {
    std::vector<uint8_t> data(300, 7);
    Bytes r = WriteRequest(CMD_WRITE_XDATA, 0, data);
    // After the command byte and three xdata address bytes, index 4 holds the length; only the
    // first 255 of 300 bytes go out.
    EXPECT_EQ(r[4], 255);
    EXPECT_EQ(r.size(), 5u + 255u);
}

TEST(SplitTransfer, Table) {
    using P = TransferPiece;
    struct Case {
        const char *what;
        std::vector<P> got, expected;
    };
    const Case cases[] = {
        {"driver xdata read across a page",
         SplitTransfer(0x01FFC0, 130, 64, PieceOrder::RemainderFirst, 0x10000),
         {P{0x01FFC0, 2}, P{0x01FFC2, 62}, P{0x020000, 2}, P{0x020002, 64}}},
        {"driver xdata write",
         SplitTransfer(0x100, 130, 59, PieceOrder::RemainderFirst, 0),
         {P{0x100, 12}, P{0x10C, 59}, P{0x147, 59}}},
        {"debugger read",
         SplitTransfer(0x10, 130, 64, PieceOrder::FullFirst, 0),
         {P{0x10, 64}, P{0x50, 64}, P{0x90, 2}}},
        {"debugger read cut at the page",
         SplitTransfer(0xFFF0, 64, 64, PieceOrder::FullFirst, 0x10000),
         {P{0xFFF0, 16}, P{0x10000, 48}}},
        {"nothing", SplitTransfer(0x10, 0, 64, PieceOrder::FullFirst, 0), {}},
        {"exact pieces", SplitTransfer(0, 128, 64, PieceOrder::RemainderFirst, 0), {P{0, 64}, P{64, 64}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(HardBreakpointBlock, GoldenBytes) {
    struct Case {
        const char *what;
        HardBreakpointSet set;
        std::array<uint8_t, 16> bytes;
    };
    HardBreakpointSet pc;
    // The comma operator sets three fields in one statement.
    pc.pcEnabled = true, pc.jtag = true, pc.pcAddress = 0x012345;
    HardBreakpointSet idm;
    idm.idm.read = true, idm.idm.dataRead = true, idm.idm.data = 0x55, idm.idm.address = 0x30;
    HardBreakpointSet sfr;
    sfr.sfr.write = true, sfr.sfr.data = 0x01, sfr.sfr.address = 0x90;
    HardBreakpointSet xdm;
    xdm.xdm.write = true, xdm.xdm.dataWrite = true, xdm.xdm.data = 0xEE, xdm.xdm.address = 0x123456;
    // Sixteen bytes after 18: byte 1 PC flags with bytes 2–4 the PC address; byte 5 IDM flags, 6
    // data, 7 address; byte 8 SFR flags, 9 data, 10 address; byte 11 XDM flags, 12 data, 13–15
    // address.
    const Case cases[] = {
        {"all off", {}, {18, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"pc under jtag", pc, {18, 3, 0x01, 0x23, 0x45, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"idm read with data", idm, {18, 0, 0, 0, 0, 5, 0x55, 0x30, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"sfr write", sfr, {18, 0, 0, 0, 0, 0, 0, 0, 2, 0x01, 0x90, 0, 0, 0, 0, 0}},
        {"xdm write with data", xdm, {18, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0xEE, 0x12, 0x34, 0x56}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(HardBreakpointBlock(c.set), c.bytes) << c.what;
        auto back = DecodeHardBreakpointBlock(c.bytes);
        ASSERT_TRUE(back) << c.what;
        // Decoding then re-encoding must give the same bytes, so no flag is lost on the way back.
        EXPECT_EQ(HardBreakpointBlock(*back), c.bytes) << c.what;
    }
    // A 15-byte block is rejected even though it starts with 18.
    EXPECT_FALSE(DecodeHardBreakpointBlock(Bytes(15, 18)));
}

TEST(Firmware, VersionComparison) {
    struct Case {
        std::string version;
        Firmware byteString;
        Firmware numeric;
    };
    // The cases put the cut between 3.04 and 3.05; empty or NUL text counts as Older under both
    // rules.
    const Case cases[] = {
        {"3.05", Firmware::Current, Firmware::Current},
        {"3.10", Firmware::Current, Firmware::Current},
        {"4.00", Firmware::Current, Firmware::Current},
        {"3.5x", Firmware::Current, Firmware::Current},
        {"3.04", Firmware::Older, Firmware::Older},
        {"2.99", Firmware::Older, Firmware::Older},
        {"", Firmware::Older, Firmware::Older},
        {std::string(4, '\0'), Firmware::Older, Firmware::Older},
        // Exotic text: the two rules part here.
        {"10.0", Firmware::Older, Firmware::Current},
        {"3.0", Firmware::Older, Firmware::Older},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ClassifyFirmware(c.version, VersionRule::ByteString), c.byteString) << c.version;
        EXPECT_EQ(ClassifyFirmware(c.version, VersionRule::Numeric), c.numeric) << c.version;
    }
}

TEST(Replies, PcDecoding) {
    const Bytes stop{0, 0x34, 0x12, 0x56};
    // Bytes are little-endian from the offset: 0x34, 0x12 give 0x1234, and a width of 3 adds 0x56
    // on top.
    EXPECT_EQ(DecodePc(stop, 1, 2), 0x1234u) << "an 8051 PC takes two bytes whatever follows";
    EXPECT_EQ(DecodePc(stop, 1, 3), 0x561234u);
    EXPECT_EQ(DecodePc(Bytes{0, 0x34}, 1, 3), 0x34u) << "missing bytes read as zero";
    EXPECT_EQ(DecodePc(Bytes{}, 1, 3), 0u);
    // From offset 0, the bytes 0x10, 0x00, 0x10 give 0x100010.
    EXPECT_EQ(DecodePc(Bytes{0x10, 0x00, 0x10}, 0, 3), 0x100010u);
}

TEST(Replies, IdentifyAcceptsOnlyTvn) {
    struct Case {
        Bytes reply;
        std::optional<std::string> version;
    };
    // The first three bytes must be exactly 'T','V','N' (case matters); byte 3 is skipped whatever
    // it holds, the next four are the version, NUL-padded when short, and extra bytes are dropped.
    const Case cases[] = {
        {{'T', 'V', 'N', 0, '3', '.', '0', '5'}, std::string("3.05")},
        {{'T', 'V', 'N', 'x', '3', '.', '0', '4', 'z'}, std::string("3.04")},
        {{'T', 'V', 'N', 0, '3', '.'}, std::string("3.\0\0", 4)},
        {{'T', 'V', 'N'}, std::string(4, '\0')},
        {{'T', 'V', 'n', 0, '3', '.', '0', '5'}, std::nullopt},
        {{'X', 'Y', 'Z'}, std::nullopt},
        {{'T', 'V'}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecodeIdentifyReply(c.reply), c.version);
}

TEST(Replies, ResetDebugAndLoneAa) {
    // Connected needs exactly four bytes with the third one 0; a shorter or longer reply is
    // rejected.
    EXPECT_TRUE(ResetDebugConnected(Bytes{0x55, 0, 0, 0}));
    EXPECT_FALSE(ResetDebugConnected(Bytes{0x55, 0, 1, 0}));
    EXPECT_FALSE(ResetDebugConnected(Bytes{0x55, 0, 0}));
    EXPECT_FALSE(ResetDebugConnected(Bytes{0x55, 0, 0, 0, 0}));
    EXPECT_FALSE(ResetDebugConnected(Bytes{0xAA}));
    // Only a reply that is exactly the single byte 0xAA counts.
    EXPECT_TRUE(IsLoneIpSilent(Bytes{0xAA}));
    EXPECT_FALSE(IsLoneIpSilent(Bytes{0xAA, 0}));
    EXPECT_FALSE(IsLoneIpSilent(Bytes{0xAB}));
}

TEST(Replies, IpVersionByLink) {
    const Bytes reply{1, 2, 3};
    // Under JTAG the three bytes come back reversed; under this other link only the first byte is
    // kept.
    EXPECT_EQ(DecodeIpVersion(reply, LinkType::Jtag), (std::array<uint8_t, 3>{3, 2, 1}));
    EXPECT_EQ(DecodeIpVersion(reply, LinkType::Wyrl), (std::array<uint8_t, 3>{1, 0, 0}));
    // A short JTAG reply reads missing bytes as 0, so after the reversal the lone byte lands last.
    EXPECT_EQ(DecodeIpVersion(Bytes{7}, LinkType::Jtag), (std::array<uint8_t, 3>{0, 0, 7}));
}

} // namespace
