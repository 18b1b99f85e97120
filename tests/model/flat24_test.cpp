// An assembled 24-bit program run to its end on both 80390-style cores; the expected state is what
// s51 (-t DS390F) shows for the same image.
#include <cstdlib>
#include <filesystem>

#include "app/model/BuiltinCore.h"
#include "app/model/hexfile.h"
#include "tests/model/sim_fixture.h"

namespace {

class Flat24Program : public SimFixture, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(Flat24Program, RunsToItsEndWithTheReferenceState) {
    const char *source = std::getenv("VEXO_SOURCE_DIR");
    const std::filesystem::path image =
        std::filesystem::path(source ? source : ".") / "tests/model/fixtures/flat24/flat24.ihx";
    ASSERT_TRUE(ReadHexImage(image.string(), CodeMemory).Ok) << image;
    ProjectSettings.Architecture = GetParam();
    ApplyBuiltinCore();
    SimReset();

    constexpr uint32_t kDone = 0x10007;
    for (int step = 0; step < 1000 && CpuState.Pc != kDone; ++step)
        SimStep();
    ASSERT_EQ(CpuState.Pc, kDone);
    EXPECT_EQ(InstructionCycles, 37u);

    const uint8_t low[8] = {0x30, 0x22, 0x33, 0x00, 0x00, 0x00, 0x84, 0x04}; // R0..R7
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Ram(i), low[i]) << "R" << i;
    const uint8_t data[6] = {0x77, 0x99, 0x00, 0x40, 0x44, 0x43}; // 0x30..0x35
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Ram(0x30 + i), data[i]) << std::hex << 0x30 + i;
    // The last call's return address, pushed low, middle, high.
    EXPECT_EQ(Ram(0x41), 0x07);
    EXPECT_EQ(Ram(0x42), 0x00);
    EXPECT_EQ(Ram(0x43), 0x01);
    EXPECT_EQ(Sfr(SfrAddrDPL), 0x30);
    EXPECT_EQ(Sfr(SfrAddrDPH), 0x01);
    EXPECT_EQ(Sfr(SfrAddrDPX), 0x00);
    ASSERT_GE(XdataMemory.Data.size(), 0x20001u);
    EXPECT_EQ(XdataMemory.Data[0x1FFFE], 0x5A);
    EXPECT_EQ(XdataMemory.Data[0x1FFFF], 0x00);
    EXPECT_EQ(XdataMemory.Data[0x20000], 0x11);
}

INSTANTIATE_TEST_SUITE_P(Cores, Flat24Program, ::testing::Values(ARCH_HOLLIN, ARCH_FENWICK));

} // namespace
