// Applying the project's core to the simulated core, and the core descriptions shipped in data/INI.
#include <gtest/gtest.h>

#include "app/model/CoreIni.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "platform/messages.h"
#include "tests/model/project_test_support.h"

namespace {

using project_test::ScratchTest;

// A small core: TCON without bit names, T2CON with 8052 names, a TIMER2 bit override, and
// interrupts that name bits of both.
const char *const kCore =
    "[GENERAL]\nARCHITECTURE=Garret\n"
    "[SFR]\n0x82=DPL0 Data pointer low\n0x88=TCON Timer control\n0x98=SCON0 Serial control\n"
    "0xA8=IE Interrupt enable\n0xC8=T2CON Timer 2 control\n0xB8=IP Priority\n"
    "[BIT]\n0xA8.1=ET0 Enable timer 0\n0xA8.7=EA All\n0xC8.7=TF2 Overflow\n0xC8.6=EXF2 External\n"
    "[SFR_RV]\n0x98=0x55 test value\n"
    "[TIMER2_BITS]\n0xC8.7=CAP Captured\n0xA8.1=ET0 Timer 0 via timer 2\n0xC8.6=\n"
    "[INTERRUPTS]\n"
    "0_NAME=Timer 0\n0_VECTOR=0x0B\n0_REQUEST=tcon.5\n0_ENABLE=et0\n0_PRIORITY=IP.1\n0_AUTOCLR=TRUE\n"
    "1_NAME=Ghost\n1_VECTOR=0x33\n1_REQUEST=NOSUCHBIT\n1_ENABLE=\n1_PRIORITY=\n";

class CoreIniApply : public ScratchTest {
  protected:
    void ReadAndApply(const std::string &cpuName, bool timer2) {
        ASSERT_TRUE(ReadCoreIniFolder(dir() / "INI"));
        ProjectSettings.CpuName = cpuName;
        CpuState.Peripherals[PI_TIMER2].Enabled = timer2 ? 1 : 0;
        ApplyCoreSfrs();
        ApplyCoreInterrupts();
        ApplyCoreVariant();
    }
    const CpuSfrType &Sfr(unsigned address) { return SfrAt(address); }
    platform::MessageRecorder messages;
};

TEST_F(CoreIniApply, NamedSfrsGetTheirBitsOrGeneratedBitNames) {
    Write("INI/small.ini", kCore);
    ReadAndApply("small", false);
    EXPECT_EQ(Sfr(0x88).Name, "TCON");
    for (int b = 0; b < 8; ++b)
        EXPECT_EQ(Sfr(0x88).Bits[b].Name, "TCON." + std::to_string(b));
    EXPECT_EQ(Sfr(0xA8).Bits[1].Name, "ET0");
    EXPECT_EQ(Sfr(0xA8).Bits[1].Note, "Enable timer 0");
    EXPECT_EQ(Sfr(0xA8).Bits[2].Name, "IE.2");
    EXPECT_EQ(Sfr(0x98).ResetValue, 0x55);
    EXPECT_EQ(Sfr(0x80).Name, ""); // undefined SFRs stay nameless, bits too
    EXPECT_EQ(Sfr(0x80).Bits[0].Name, "");
}

TEST_F(CoreIniApply, PeripheralBitNamesApplyOnlyWhileThePeripheralIsEnabled) {
    Write("INI/small.ini", kCore);
    ReadAndApply("SMALL", true);
    EXPECT_EQ(Sfr(0xC8).Bits[7].Name, "CAP");
    EXPECT_EQ(Sfr(0xC8).Bits[7].Note, "Captured");
    EXPECT_EQ(Sfr(0xC8).Bits[6].Name, "EXF2"); // an empty override keeps the name ...
    EXPECT_EQ(Sfr(0xC8).Bits[6].Note, "");     // ... and takes the (empty) note
    EXPECT_EQ(Sfr(0xA8).Bits[1].Note, "Timer 0 via timer 2");

    ReadAndApply("SMALL", false);
    EXPECT_EQ(Sfr(0xC8).Bits[7].Name, "TF2");
    EXPECT_EQ(Sfr(0xC8).Bits[7].Note, "Overflow");
}

TEST_F(CoreIniApply, InterruptBitsResolveByNameAfterTheOverrides) {
    Write("INI/small.ini", kCore);
    ReadAndApply("small", true);
    ASSERT_EQ(CpuState.Interrupts.size(), 2u);
    const CpuInterruptsType &timer0 = CpuState.Interrupts[0];
    EXPECT_EQ(timer0.Vector, 0x0B);
    EXPECT_EQ(timer0.AutoClear, 1);
    EXPECT_EQ(timer0.RequestSfr, 0x88); // a generated name, matched without regard to case
    EXPECT_EQ(timer0.RequestBit, 5);
    EXPECT_EQ(timer0.RequestName, "TCON.5");
    EXPECT_EQ(timer0.EnableSfr, 0xA8);
    EXPECT_EQ(timer0.EnableBit, 1);
    EXPECT_EQ(timer0.EnableName, "ET0");
    EXPECT_EQ(timer0.PrioritySfr, 0xB8);
    EXPECT_EQ(timer0.PriorityBit, 1);

    // A name no bit carries, and empty names, leave the bit unassigned (SFR 0), never some bit.
    const CpuInterruptsType &ghost = CpuState.Interrupts[1];
    EXPECT_EQ(ghost.RequestSfr, 0);
    EXPECT_EQ(ghost.EnableSfr, 0);
    EXPECT_EQ(ghost.PrioritySfr, 0);
    EXPECT_EQ(ghost.RequestName, "");
}

TEST_F(CoreIniApply, SfrAddressVariablesFollowTheCoreAndStartOverForTheNext) {
    Write("INI/small.ini", kCore);
    Write("INI/plain.ini", "[GENERAL]\nARCHITECTURE=Arvel\n[SFR]\n0x81=SP Stack\n");
    ReadAndApply("small", false);
    EXPECT_EQ(SfrAddrDPL, 0x82);
    EXPECT_EQ(SfrAddrSCON, 0x98);

    Write("INI/moved.ini", "[GENERAL]\nARCHITECTURE=Arvel\n[SFR]\n0xC0=SCON0 moved\n0x9A=dpl moved\n"
                           "[SFR_RV]\n0xC0=0x11 x\n");
    ReadAndApply("moved", false);
    EXPECT_EQ(SfrAddrSCON, 0xC0);
    EXPECT_EQ(SfrAddrDPL, 0x9A);

    // The next core starts from the standard addresses and reset values, not from the last core's.
    ReadAndApply("plain", false);
    EXPECT_EQ(SfrAddrSCON, 0x98);
    EXPECT_EQ(SfrAddrDPL, 0x82);
    EXPECT_EQ(Sfr(0xC0).ResetValue, 0);
}

// A core without a description keeps nothing of the previous core: its SFRs are nameless and it
// starts on the standard 8051 values with the standard interrupt sources.
TEST_F(CoreIniApply, UnknownCoreLeavesEverySfrNamelessOnTheStandardValues) {
    Write("INI/small.ini", kCore);
    ReadAndApply("small", false);
    ReadAndApply("nosuchcore", false);
    for (const CpuSfrType &sfr : CpuState.Sfr)
        EXPECT_EQ(sfr.Name, "");
    EXPECT_EQ(Sfr(0x80).ResetValue, 0xFF);
    EXPECT_EQ(Sfr(0x81).ResetValue, 0x07);
    ASSERT_FALSE(CpuState.Interrupts.empty());
    EXPECT_EQ(CpuState.Interrupts[0].Name, "External 0");
    EXPECT_EQ(ProjectSettings.CoreVariant, 0);
}

TEST_F(CoreIniApply, LaterFileOfTheSameCoreNameWinsAndMarksTheVariant) {
    Write("INI/twin.a.ini", "[GENERAL]\nARCHITECTURE=Garret\n[SFR]\n0x80=FIRST one\n");
    Write("INI/twin.b.ini", "[GENERAL]\nARCHITECTURE=Arvel\n_CV001_=TT\n[SFR]\n0x80=SECOND one\n");
    ReadAndApply("TWIN", false);
    EXPECT_EQ(Sfr(0x80).Name, "SECOND");
    EXPECT_EQ(ProjectSettings.CoreVariant, 1);
}

// The shipped core descriptions: every core reads, and with every peripheral enabled each interrupt
// source finds its request, enable and priority bits.
TEST_F(CoreIniApply, ShippedCoresResolveEveryInterruptBit) {
    ASSERT_TRUE(ReadCoreIniFolder(project_test::SourceDir() / "data" / "INI"));
    const std::vector<std::string> expected = {"ARVEL", "BRENNA",  "CORRIN", "DUNMERE",
                                               "ESKER", "FENWICK", "GARRET", "HOLLIN"};
    std::vector<std::string> names;
    for (const ProcessorsType &core : CoreDescriptions)
        names.push_back(core.Name);
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(messages.Texts().empty());

    for (const std::string &name : expected) {
        for (int cc = 0; cc < 2; ++cc) { // the two forms of timer 2 rename T2CON's bits
            for (int j = 0; j < PERIPHERAL_COUNT; ++j)
                CpuState.Peripherals[j].Enabled = 1;
            CpuState.Peripherals[cc ? PI_TIMER2 : PI_TIMER2CC].Enabled = 0;
            ProjectSettings.CpuName = name;
            ApplyCoreSfrs();
            ApplyCoreInterrupts();
            EXPECT_FALSE(CpuState.Interrupts.empty()) << name;
            for (const CpuInterruptsType &source : CpuState.Interrupts) {
                EXPECT_GE(source.RequestSfr, 0x80) << name << " " << source.Name;
                EXPECT_GE(source.EnableSfr, 0x80) << name << " " << source.Name;
                EXPECT_GE(source.PrioritySfr, 0x80) << name << " " << source.Name;
            }
            EXPECT_EQ(SfrAt(0x81).ResetValue, 0x07) << name; // SP
        }
    }

    ProjectSettings.CpuName = "fenwick";
    ApplyCoreSfrs();
    EXPECT_EQ(SfrAddrDPX, 0x93);
    EXPECT_EQ(SfrAddrDPX1, 0x95);
    EXPECT_EQ(SfrAddrMXAX, 0xEA);
    ProjectSettings.CpuName = "Esker";
    CpuState.Peripherals[PI_TIMER2CC].Enabled = 1;
    ApplyCoreSfrs();
    ApplyCoreInterrupts();
    EXPECT_EQ(SfrAddrSCON, 0x98); // named SCON0 in the variant
    EXPECT_EQ(SfrAddrSBUF, 0x99);
    EXPECT_EQ(CpuState.Interrupts.size(), 19u);
    EXPECT_EQ(CpuState.Interrupts[6].Name, "Timer 2");
    EXPECT_EQ(CpuState.Interrupts[6].RequestSfr, 0xC9);
    EXPECT_EQ(CpuState.Interrupts[6].RequestBit, 0);
}

TEST_F(CoreIniApply, ShippedBaseCoresMoveTimer2FlagsWithTheCompareCaptureUnit) {
    ASSERT_TRUE(ReadCoreIniFolder(project_test::SourceDir() / "data" / "INI"));
    ProjectSettings.CpuName = "Garret";
    const auto timer2Request = [&](bool compareCapture) {
        CpuState.Peripherals[PI_TIMER2].Enabled = compareCapture ? 0 : 1;
        CpuState.Peripherals[PI_TIMER2CC].Enabled = compareCapture ? 1 : 0;
        ApplyCoreSfrs();
        ApplyCoreInterrupts();
        for (const CpuInterruptsType &source : CpuState.Interrupts) {
            if (source.Name == "Timer 2") return std::pair<int, int>(source.RequestSfr, source.RequestBit);
        }
        return std::pair<int, int>(-1, -1);
    };
    EXPECT_EQ(timer2Request(false), (std::pair<int, int>(0xC8, 7)));
    EXPECT_EQ(timer2Request(true), (std::pair<int, int>(0xC9, 0)));
}

} // namespace
