// The serial link's frames byte for byte, and what the board's replies become in the target mirror.
#include "app/link/Rs232Session.h"
#include "app/link/Rs232TargetOps.h"
#include "app/model/BreakPoints.h"
#include "tests/link/Rs232Bench.h"

#include <gtest/gtest.h>

using namespace rs232test;
using rs232::Bytes;

namespace {

// The frame head of a space and a one-byte address, as the protocol spells it.
Bytes Head8(uint8_t space, uint8_t a) {
    // The address byte follows a 0x00, as each data byte in these frames does.
    return {0x00, space, 0x18, 0x00, a, 0x0A};
}

// The three address bytes go highest first, each after a 0x00; for 512 they are 0x00,0x00,
// 0x00,0x02, 0x00,0x00.
Bytes Head24(uint8_t space, uint32_t a) {
    return {0x00, space, 0x18, 0x00, uint8_t(a >> 16), 0x00, uint8_t(a >> 8), 0x00, uint8_t(a), 0x0A};
}

// Builds the fetch part of a frame: the same request unit, n times over.
Bytes Repeat(const Bytes &unit, size_t n) {
    Bytes out;
    for (size_t i = 0; i < n; ++i)
        out.insert(out.end(), unit.begin(), unit.end());
    return out;
}

// Joins a head and its body parts into one expected frame.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// variant goes into CoreVariant and ipVersion overrides IpVersion[0]; frame is the single write
// expected for the whole SFR read.
struct SfrCase {
    const char *name;
    uint8_t variant, ipVersion;
    Bytes frame;
};

class ReadSfrs : public testing::TestWithParam<SfrCase> {};

// Each SFR holds its address XOR 0x5C; for example 0x80 holds 0xDC, so no cell can pass by holding
// its own address.
TEST_P(ReadSfrs, FrameAndMirror) {
    const SfrCase &c = GetParam();
    Rs232Bench bench;
    for (unsigned s = 0x80; s <= 0xFF; ++s)
        bench.target.writeSfr(uint8_t(s), uint8_t(s ^ 0x5C));
    ProjectSettings.CoreVariant = c.variant;
    ASSERT_TRUE(bench.Connect());
    // Set after Connect, because the handshake writes IpVersion from the board's answer.
    ProjectSettings.IpVersion[0] = c.ipVersion;
    Rs232ReadSfrs();
    // One write means the whole SFR space is read in a single frame, whatever the form.
    ASSERT_EQ(bench.writes.size(), 1u);
    EXPECT_EQ(bench.writes[0], c.frame);
    for (unsigned s = 0x80; s <= 0xFF; ++s)
        ASSERT_EQ(CpuState.Sfr[s - 0x80].Value, uint8_t(s ^ 0x5C)) << std::hex << s;
    // No protocol errors at the board shows it understood the frame.
    EXPECT_EQ(bench.serial.protocolErrors(), 0u);
}

// A three-byte head, then four bytes for each of the 128 SFRs: 3 + 128 × 4 = 515.
Bytes PerByteSfrs() {
    Bytes out{0x00, 0x08, 0x18};
    for (unsigned s = 0x80; s <= 0xFF; ++s)
        out.insert(out.end(), {uint8_t(s), 0x0A, 0x05, 0x02});
    return out;
}

// Variant 1 asks for each SFR by address. Variant 0 with IP version 3 sends one two-byte unit per
// SFR: 5 + 128 × 2 = 261. Older IP versions send 32 five-byte units of four fetches each: 5 + 32 ×
// 5 = 165.
INSTANTIATE_TEST_SUITE_P(
    ThreeForms, ReadSfrs,
    testing::Values(
        SfrCase{"PerByte515", 1, 4, PerByteSfrs()},
        SfrCase{"IpVersion3Fetch261", 0, 3, Cat({{0x00, 0x08, 0x18, 0x80, 0x0A}, Repeat({0x04, 0x02}, 128)})},
        SfrCase{"OlderIpFetch4_165", 0, 2,
                Cat({{0x00, 0x08, 0x18, 0x80, 0x0A}, Repeat({0x06, 0x02, 0x02, 0x02, 0x02}, 32)})}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Rs232Frames, ReadSfrsLengthsAreThoseOfTheProtocol) {
    EXPECT_EQ(PerByteSfrs().size(), 515u);
}

// Variant 1 sends each of the 256 addresses after a 0x00, giving 3 + 256 × 5 = 1283 bytes. Variant
// 0 sends a Head8 at 0 and 64 five-byte units of four fetches, giving 6 + 64 × 5 = 326.
TEST(Rs232Frames, ReadIdmInBothModes) {
    for (uint8_t variant : {0, 1}) {
        Rs232Bench bench;
        for (unsigned a = 0; a < 256; ++a)
            bench.target.writeIdm(uint8_t(a), uint8_t(255 - a));
        ProjectSettings.CoreVariant = variant;
        ASSERT_TRUE(bench.Connect());
        Rs232ReadIdm();
        ASSERT_EQ(bench.writes.size(), 1u);
        Bytes expected{0x00, 0x01, 0x18};
        if (variant == 1) {
            for (unsigned a = 0; a < 256; ++a)
                expected.insert(expected.end(), {0x00, uint8_t(a), 0x0A, 0x05, 0x02});
            EXPECT_EQ(expected.size(), 1283u);
        } else {
            expected = Cat({Head8(1, 0), Repeat({0x06, 0x02, 0x02, 0x02, 0x02}, 64)});
            EXPECT_EQ(expected.size(), 326u);
        }
        EXPECT_EQ(bench.writes[0], expected) << "variant " << int(variant);
        for (unsigned a = 0; a < 256; ++a)
            ASSERT_EQ(CpuState.Iram[a].Value, 255 - a) << a;
    }
}

// The board's code is first filled with 0x11 up to 519, so any write past the last word would show
// up.
TEST(Rs232Frames, ImageOf513BytesGoesInTwoFramesWithoutReadingPastIt) {
    Rs232Bench bench;
    bench.Image(513, 3);
    for (uint32_t a = 0; a < 520; ++a)
        bench.target.writeCode(a, 0x11);
    ASSERT_TRUE(bench.Connect());
    Rs232WriteCode();
    ASSERT_EQ(bench.writes.size(), 2u);
    const Bytes &first = bench.writes[0];
    // Ten head bytes, 128 words of nine bytes and a two-byte tail: 10 + 1152 + 2 = 1164.
    ASSERT_EQ(first.size(), 1164u);
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 10), Head24(4, 0));
    // The first word goes highest byte first.
    EXPECT_EQ(
        Bytes(first.begin() + 10, first.begin() + 19),
        (Bytes{0x00, CodeMemory[3], 0x00, CodeMemory[2], 0x00, CodeMemory[1], 0x00, CodeMemory[0], 0x09}));
    EXPECT_EQ(Bytes(first.end() - 2, first.end()), (Bytes{0x14, 0x02}));
    // The second frame at 512 holds one word: the image's last byte and the filler after it.
    EXPECT_EQ(
        bench.writes[1],
        Cat({Head24(4, 512), {0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, CodeMemory[512], 0x09, 0x14, 0x02}}));
    // The 513th byte at 512 lands in a second frame, padded to a full word with 0xFF.
    for (uint32_t a = 0; a < 513; ++a)
        ASSERT_EQ(bench.target.readCode(a), CodeMemory[a]) << a;
    EXPECT_EQ(bench.target.readCode(513), 0xFF);
    // The padded word covers 512 to 515, so 516 keeps its 0x11.
    EXPECT_EQ(bench.target.readCode(516), 0x11) << "nothing past the last word";
}

// The read-back asks for one four-byte unit but stores only the single image byte; CodeMemory
// stays one byte long and the board is left with nothing unsent.
TEST(Rs232Frames, AOneByteImageGoesAsOneWordAndComesBack) {
    Rs232Bench bench;
    bench.Image(1, 0x5A);
    ASSERT_TRUE(bench.Connect());
    Rs232WriteCode();
    EXPECT_EQ(bench.writes,
              (std::vector<Bytes>{
                  Cat({Head24(4, 0), {0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x5A, 0x09, 0x14, 0x02}})}));
    CodeMemory[0] = 0;
    bench.writes.clear();
    Rs232ReadCodeRange(0, 1, 1);
    EXPECT_EQ(bench.writes, (std::vector<Bytes>{Cat({Head24(4, 0), {0x06, 0x02, 0x02, 0x02, 0x02}})}));
    EXPECT_EQ(CodeMemory[0], 0x5A);
    EXPECT_EQ(CodeMemory.size(), 1u);
    EXPECT_EQ(bench.serial.unsent(), 0u);
}

// Variant 1 reads 128 bytes per frame, so 1024 bytes take 8 frames of 10 + 128 × 2 = 266 bytes.
// Variant 0 reads 512 per frame, so 2 frames of 10 + 128 × 5 = 650. writes[1] starts at 128 or
// 512.
TEST(Rs232Frames, ReadFramesOf650And266Bytes) {
    for (uint8_t variant : {0, 1}) {
        Rs232Bench bench;
        bench.Image(1024, 0);
        for (uint32_t a = 0; a < 1024; ++a)
            bench.target.writeCode(a, uint8_t(a * 13 + 1));
        ProjectSettings.CoreVariant = variant;
        ASSERT_TRUE(bench.Connect());
        Rs232ReadCodeRange(0, 1024, 1024);
        const size_t frames = variant == 1 ? 8 : 2;
        ASSERT_EQ(bench.writes.size(), frames);
        const Bytes expected = variant == 1
                                   ? Cat({Head24(4, 128), Repeat({0x04, 0x02}, 128)})
                                   : Cat({Head24(4, 512), Repeat({0x06, 0x02, 0x02, 0x02, 0x02}, 128)});
        EXPECT_EQ(bench.writes[1].size(), variant == 1 ? 266u : 650u);
        EXPECT_EQ(bench.writes[1], expected);
        for (uint32_t a = 0; a < 1024; ++a)
            ASSERT_EQ(CodeMemory[a], uint8_t(a * 13 + 1)) << a;
    }
}

// Each write frame carries the byte and then a read of the same address, so the board's value is
// checked in the same exchange.
TEST(Rs232Frames, WritesReadBackAndStayAligned) {
    Rs232Bench bench;
    ASSERT_TRUE(bench.Connect());
    CpuState.Iram[0x30].Value = 0xA7;
    Rs232WriteIdmByte(0x30);
    EXPECT_EQ(bench.writes.back(),
              (Bytes{0x00, 0x01, 0x18, 0x00, 0x30, 0x0A, 0x00, 0xA7, 0x07, 0x00, 0x30, 0x0A, 0x04, 0x02}));
    EXPECT_EQ(bench.target.readIdm(0x30), 0xA7);

    CpuState.Sfr[0xA0 - 0x80].Value = 0x3C;
    Rs232WriteSfrByte(0xA0);
    EXPECT_EQ(bench.writes.back(),
              (Bytes{0x00, 0x08, 0x18, 0x00, 0xA0, 0x0A, 0x00, 0x3C, 0x07, 0x00, 0xA0, 0x0A, 0x04, 0x02}));
    EXPECT_EQ(bench.target.readSfr(0xA0), 0x3C);

    XdataMemory.Data.assign(0x20000, 0);
    XdataMemory.Data[0x12345] = 0x99;
    Rs232WriteXdmByte(0x12345);
    EXPECT_EQ(bench.writes.back(), Cat({Head24(2, 0x12345),
                                        {0x00, 0x99, 0x07, 0x14, 0x02},
                                        {0x00, 0x01, 0x00, 0x23, 0x00, 0x45, 0x0A, 0x04, 0x02}}));
    // 10 head bytes, 5 for the data and 9 for the read-back: 24.
    EXPECT_EQ(bench.writes.back().size(), 24u);
    EXPECT_EQ(bench.target.readXdm(0x12345), 0x99);
    // Both reply bytes were taken: the next read gets its own.
    bench.target.writeIdm(0x40, 0x42);
    Rs232ReadIdmByte(0x40);
    EXPECT_EQ(CpuState.Iram[0x40].Value, 0x42);
    EXPECT_TRUE(bench.messages.Messages().empty());
}

// In variant 1 the register group reads SFRs one at a time: only the first frame has the
// three-byte head, the rest send the address bare, in the listed order.
TEST(Rs232Frames, RegisterGroupsSendTheSfrAddressBare) {
    Rs232Bench bench;
    ProjectSettings.CoreVariant = 1;
    bench.target.writeSfr(0x85, 0x12);
    bench.target.writeSfr(0x95, 0x34);
    ASSERT_TRUE(bench.Connect());
    Rs232ReadCpuRegs();
    const Bytes order{0x81, 0x82, 0x83, 0x93, 0x84, 0x85, 0x95, 0xEA, 0xD0};
    ASSERT_EQ(bench.writes.size(), order.size());
    EXPECT_EQ(bench.writes[0], (Bytes{0x00, 0x08, 0x18, 0x81, 0x0A, 0x05, 0x02}));
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_EQ(bench.writes[i], (Bytes{order[i], 0x0A, 0x05, 0x02}));
    EXPECT_EQ(CpuState.Sfr[0x85 - 0x80].Value, 0x12);
    EXPECT_EQ(CpuState.Sfr[0x95 - 0x80].Value, 0x34);

    // Port 1 is read in per-byte mode like the other ports.
    bench.writes.clear();
    // Port 1 is SFR 0x90; it is read alone, with its own head.
    Rs232ReadPort(1);
    EXPECT_EQ(bench.writes, (std::vector<Bytes>{{0x00, 0x08, 0x18, 0x90, 0x0A, 0x05, 0x02}}));
}

// Eight SFRs from 0xF8 take two four-fetch units; IRAM must keep its zeros, so nothing was stored
// there.
TEST(Rs232Frames, SfrBlockStoresIntoTheSfrMirrorOnly) {
    Rs232Bench bench;
    for (unsigned s = 0xF0; s <= 0xFF; ++s)
        bench.target.writeSfr(uint8_t(s), uint8_t(s));
    ASSERT_TRUE(bench.Connect());
    Rs232ReadSfrBlock(0xF8, 8);
    EXPECT_EQ(bench.writes.back(), Cat({Head8(8, 0xF8), Repeat({0x06, 0x02, 0x02, 0x02, 0x02}, 2)}));
    for (unsigned s = 0xF8; s <= 0xFF; ++s)
        EXPECT_EQ(CpuState.Sfr[s - 0x80].Value, s);
    for (unsigned a = 0; a < 256; ++a)
        ASSERT_EQ(CpuState.Iram[a].Value, 0) << a;
}

// From 0xFFFFF8 only 8 of the 0x20 bytes lie below the top of the space, so the frame asks for two
// units, and the mirror grows to the full 0x1000000 bytes.
TEST(Rs232Frames, XdmBlockAcrossTheTopOfTheSpaceStopsThere) {
    Rs232Bench bench;
    for (uint32_t a = 0xFFFFF0; a <= 0xFFFFFF; ++a)
        bench.target.writeXdm(a, uint8_t(a));
    ASSERT_TRUE(bench.Connect());
    Rs232ReadXdmBlock(0xFFFFF8, 0x20);
    ASSERT_EQ(bench.writes.size(), 1u);
    EXPECT_EQ(bench.writes[0], Cat({Head24(2, 0xFFFFF8), Repeat({0x06, 0x02, 0x02, 0x02, 0x02}, 2)}));
    ASSERT_EQ(XdataMemory.Data.size(), 0x1000000u);
    EXPECT_EQ(XdataMemory.Data[0xFFFFFF], 0xFF);
}

// ---- breakpoints ----

struct BreakCase {
    const char *name;
    uint8_t read, write, dataRead, dataWrite;
    uint8_t condition; // the byte m of the IDM frame
    // The read-back fields list write before read, the opposite order from the loaded fields.
    uint8_t readBackWrite, readBackRead, readBackDataRead, readBackDataWrite;
};

class IdmBreak : public testing::TestWithParam<BreakCase> {};

// One load writes four frames in a fixed order: code breakpoint off, the IDM breakpoint loaded,
// then SFR and XDM off. Clearing the mirror and reading the status back must restore the IDM
// breakpoint's fields.
TEST_P(IdmBreak, ConditionByteAndItsReadBack) {
    const BreakCase &c = GetParam();
    Rs232Bench bench;
    ASSERT_TRUE(bench.Connect());
    IdmHardBreakpoint = {0x41, 0x7E, c.read, c.write, c.dataRead, c.dataWrite};
    Rs232SetHardBreakpoints();
    const std::vector<Bytes> frames = bench.writes;
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0], (Bytes{0x00, 0x01, 0x1E, 0x14, 0x02})) << "code breakpoint off";
    EXPECT_EQ(frames[1], (Bytes{0x00, 0x41, 0x00, 0x7E, 0x00, c.condition, 0x1D, 0x14, 0x02}));
    EXPECT_EQ(frames[2], (Bytes{0x00, 0x08, 0x1E, 0x14, 0x02})) << "SFR breakpoint off";
    EXPECT_EQ(frames[3], (Bytes{0x00, 0x04, 0x1E, 0x14, 0x02})) << "XDM breakpoint off";

    IdmHardBreakpoint = {};
    Rs232ReadBreakStatus();
    EXPECT_EQ(IdmHardBreakpoint.Address, 0x41);
    EXPECT_EQ(IdmHardBreakpoint.Data, 0x7E);
    EXPECT_EQ(IdmHardBreakpoint.Read, c.readBackRead);
    EXPECT_EQ(IdmHardBreakpoint.Write, c.readBackWrite);
    EXPECT_EQ(IdmHardBreakpoint.DataRead, c.readBackDataRead);
    EXPECT_EQ(IdmHardBreakpoint.DataWrite, c.readBackDataWrite);
}

// Each case gives the flags to load, the condition byte m expected in the frame and the flags
// expected back.
INSTANTIATE_TEST_SUITE_P(Conditions, IdmBreak,
                         testing::Values(BreakCase{"Read", 1, 0, 0, 0, 0x12, 0, 1, 0, 0},
                                         BreakCase{"Write", 0, 1, 0, 0, 0x22, 1, 0, 0, 0},
                                         BreakCase{"ReadWithData", 1, 0, 1, 0, 0x42, 0, 1, 1, 0},
                                         BreakCase{"WriteWithData", 0, 1, 0, 1, 0x82, 1, 0, 0, 1},
                                         // Both set loads as a write condition and reads back so.
                                         BreakCase{"ReadAndWrite", 1, 1, 0, 0, 0x22, 1, 0, 0, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

// For ARCH_HOLLIN, the code breakpoint carries a three-byte address, and the SFR and XDM
// breakpoints are loaded in frames 2 and 3. Clearing all three and reading the status must bring
// their fields back.
TEST(Rs232Frames, CodeAndXdmBreakpointFramesAndStatusFor80390) {
    Rs232Bench bench(ARCH_HOLLIN);
    ASSERT_TRUE(bench.Connect());
    PcBreakpoint = {1, 0x123456};
    XdmHardBreakpoint = {0xABCDEF, 0x55, 0, 1, 0, 1};
    SfrHardBreakpoint = {0x99, 0x66, 1, 0, 0, 0};
    Rs232SetHardBreakpoints();
    ASSERT_EQ(bench.writes.size(), 4u);
    EXPECT_EQ(bench.writes[0], (Bytes{0x00, 0x12, 0x00, 0x34, 0x00, 0x56, 0x00, 0x01, 0x1D, 0x14, 0x02}));
    EXPECT_EQ(bench.writes[2], (Bytes{0x00, 0x99, 0x00, 0x66, 0x00, 0x18, 0x1D, 0x14, 0x02}));
    EXPECT_EQ(bench.writes[3],
              (Bytes{0x00, 0xAB, 0x00, 0xCD, 0x00, 0xEF, 0x00, 0x55, 0x00, 0x84, 0x1D, 0x14, 0x02}));

    PcBreakpoint = {};
    XdmHardBreakpoint = {};
    SfrHardBreakpoint = {};
    bench.writes.clear();
    Rs232ReadBreakStatus();
    ASSERT_EQ(bench.writes.size(), 4u);
    EXPECT_EQ(bench.writes[0], (Bytes{0x00, 0x01, 0x1F, 0x02, 0x02, 0x02, 0x02}));
    EXPECT_EQ(bench.writes[2], (Bytes{0x00, 0x04, 0x1F, 0x02, 0x02, 0x02, 0x02, 0x02}));
    EXPECT_EQ(PcBreakpoint.Enabled, 1);
    EXPECT_EQ(PcBreakpoint.Address, 0x123456u);
    EXPECT_EQ(XdmHardBreakpoint.Address, 0xABCDEFu);
    EXPECT_EQ(XdmHardBreakpoint.Data, 0x55);
    EXPECT_EQ(XdmHardBreakpoint.Write, 1);
    EXPECT_EQ(XdmHardBreakpoint.DataWrite, 1);
    EXPECT_EQ(SfrHardBreakpoint.Address, 0x99);
    EXPECT_EQ(SfrHardBreakpoint.Read, 1);
    EXPECT_EQ(SfrHardBreakpoint.DataRead, 0);
}

// ---- the PC ----

struct PcCase {
    // boardPc is set on the board; stored is what CpuState.Pc must hold after the read.
    const char *name;
    uint8_t architecture;
    uint32_t boardPc, stored;
};

class ReadPc : public testing::TestWithParam<PcCase> {};

// Architectures at or above ARCH_HOLLIN fetch three PC bytes, the others two; this relies on the
// order of the ARCH_ constants.
TEST_P(ReadPc, BytesAndTheRuleAbove0x100000) {
    const PcCase &c = GetParam();
    Rs232Bench bench(c.architecture);
    ASSERT_TRUE(bench.Connect());
    bench.target.setPc(c.boardPc);
    Rs232ReadPc();
    const bool wide = c.architecture >= ARCH_HOLLIN;
    EXPECT_EQ(bench.writes.back(), (wide ? Bytes{0x10, 0x02, 0x02, 0x02} : Bytes{0x10, 0x02, 0x02}));
    EXPECT_EQ(CpuState.Pc, c.stored);
}

// ARCH_ARVEL keeps the low 16 bits, 0x12345 becoming 0x2345. In the table, only ARCH_HOLLIN at
// 0x100010 reads as zero, while ARCH_FENWICK keeps 0x100000 and values below it stay as they are.
INSTANTIATE_TEST_SUITE_P(Table, ReadPc,
                         testing::Values(PcCase{"Garret", ARCH_GARRET, 0x1234, 0x1234},
                                         PcCase{"ArvelDropsTheThirdByte", ARCH_ARVEL, 0x12345, 0x2345},
                                         PcCase{"HollinBytes10_00_10GiveZero", ARCH_HOLLIN, 0x100010, 0},
                                         PcCase{"Fenwick0x100000Stays", ARCH_FENWICK, 0x100000, 0x100000},
                                         PcCase{"HollinBelow", ARCH_HOLLIN, 0x0FFFFF, 0x0FFFFF}),
                         [](const auto &info) { return std::string(info.param.name); });

// Every operation's frame asks for exactly the bytes it fetches, and the board understands it.
TEST(Rs232Frames, EveryOperationSendsForEachFetchAndNoMore) {
    // Operations that take arguments are wrapped in captureless lambdas, which convert to the
    // plain function pointer.
    const std::pair<const char *, void (*)()> ops[] = {
        {"ReadStatus", Rs232ReadStatus},
        {"ReadPc", Rs232ReadPc},
        {"WritePc", Rs232WritePc},
        {"Step", Rs232Step},
        {"Go", Rs232Go},
        {"Halt", Rs232Halt},
        {"RunTo", [] { Rs232RunTo(0x80); }},
        {"Reset", Rs232Reset},
        {"ReadIdm", Rs232ReadIdm},
        {"ReadIdmByte", [] { Rs232ReadIdmByte(0x7F); }},
        {"ReadIdmBlock", [] { Rs232ReadIdmBlock(0xF0, 0x20); }},
        {"ReadBank3", [] { Rs232ReadBank(3); }},
        {"ReadSfrs", Rs232ReadSfrs},
        {"ReadSfrByte", [] { Rs232ReadSfrByte(0xD0); }},
        {"ReadSfrBlock", [] { Rs232ReadSfrBlock(0x81, 7); }},
        {"ReadCpuRegs", Rs232ReadCpuRegs},
        {"ReadAluRegs", Rs232ReadAluRegs},
        {"ReadPort1", [] { Rs232ReadPort(1); }},
        {"ReadTimer0", Rs232ReadTimer0},
        {"ReadUart0", Rs232ReadUart0},
        {"ReadXdmByte", [] { Rs232ReadXdmByte(0x1234); }},
        {"ReadXdmBlock", [] { Rs232ReadXdmBlock(0x100, 301); }},
        {"ReadXdmWindow", [] { Rs232ReadXdmWindow(0, 0x200); }},
        {"WriteIdmByte", [] { Rs232WriteIdmByte(0x20); }},
        {"WriteSfrByte", [] { Rs232WriteSfrByte(0xA0); }},
        {"WriteXdmByte", [] { Rs232WriteXdmByte(0x55); }},
        {"SetHardBreakpoints", Rs232SetHardBreakpoints},
        {"ReadBreakStatus", Rs232ReadBreakStatus},
        {"ReadCodeRange", [] { Rs232ReadCodeRange(0, 301, 301); }},
        {"WriteCodeRange", [] { Rs232WriteCodeRange(2, 301, 301); }},
    };
    // Each operation runs on a fresh bench for both architectures and both variants. The
    // breakpoints are set non-zero so the breakpoint frames are loaded. unsent at zero means every
    // byte the board sent back was fetched.
    for (uint8_t architecture : {ARCH_ARVEL, ARCH_FENWICK}) {
        for (uint8_t variant : {0, 1}) {
            for (const auto &[name, op] : ops) {
                Rs232Bench bench(architecture);
                bench.Image(400);
                ProjectSettings.CoreVariant = variant;
                ASSERT_TRUE(bench.Connect());
                IdmHardBreakpoint = {0x30, 1, 1, 0, 0, 0};
                XdmHardBreakpoint = {0x300, 1, 0, 1, 0, 1};
                op();
                EXPECT_EQ(bench.serial.unsent(), 0u)
                    << name << " arch " << int(architecture) << " variant " << int(variant);
                EXPECT_EQ(bench.serial.protocolErrors(), 0u) << name;
                EXPECT_TRUE(bench.messages.Messages().empty()) << name;
            }
        }
    }
}

// ---- the clock divider after a resynchronisation ----

TEST(Rs232Frames, ClockDividerNeverWrapsToTheFastest) {
    // The expected dividers are clk minus one, held between 1 and 255; clk 0 must give 255, not a
    // wrapped-around value.
    const std::pair<uint16_t, uint8_t> table[] = {{0, 255},   {1, 1},     {2, 1},     {10, 9},
                                                  {255, 254}, {256, 255}, {257, 255}, {65535, 255}};
    for (auto [clk, divider] : table) {
        Rs232Bench bench;
        ProjectSettings.ClkFreq = clk;
        ASSERT_TRUE(bench.Connect());
        EXPECT_EQ(bench.serial.clockDivider(), divider) << clk;
    }
}

} // namespace
