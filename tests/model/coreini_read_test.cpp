// Reading core-description files into CoreDescriptions.
#include <gtest/gtest.h>

#include "app/model/CoreIni.h"
#include "app/model/vars.h"
#include "platform/messages.h"
#include "tests/model/project_test_support.h"

namespace {

using project_test::ScratchTest;

class CoreIniRead : public ScratchTest {
  protected:
    const ProcessorsType &Core(const std::string &name) {
        for (const ProcessorsType &core : CoreDescriptions) {
            if (core.Name == name) return core;
        }
        ADD_FAILURE() << "no core " << name;
        static ProcessorsType none;
        return none;
    }
    platform::MessageRecorder messages;
};

// Each case rewrites core.ini and reads the folder again. After trimming, the name is the text
// before the first blank and the note is the rest, so "  P0   Port 0  " gives P0 and "Port 0".
TEST_F(CoreIniRead, SfrValuesSplitIntoNameAndNoteAtTheFirstBlank) {
    struct Case {
        const char *value;
        const char *name;
        const char *note;
    };
    const Case cases[] = {
        {"P0 Port 0", "P0", "Port 0"},
        {"P0", "", "P0"}, // one word: no name, so the SFR stays undefined
        {"  P0   Port 0  ", "P0", "Port 0"},
        {"SP Stack pointer (reset 07h)", "SP", "Stack pointer (reset 07h)"},
    };
    for (const Case &c : cases) {
        Write("INI/core.ini", std::string("[GENERAL]\nARCHITECTURE=Garret\n[SFR]\n0x80=") + c.value +
                                  "\n[BIT]\n0x80.3=B3 bit three\n");
        ASSERT_TRUE(ReadCoreIniFolder(dir() / "INI"));
        // The test indexes Sfrs from 0x80, so Sfrs[0] is the SFR at 0x80 and, below, Sfrs[1] is
        // the one at 0x81. The core is looked up as CORE, the upper-cased file stem.
        const SfrsType &sfr = Core("CORE").Sfrs[0];
        EXPECT_EQ(sfr.Name, c.name) << c.value;
        EXPECT_EQ(sfr.Note, c.note) << c.value;
        // The bits of an SFR with a value are read even when its name came out empty.
        EXPECT_EQ(sfr.Bits[3].Name, "B3") << c.value;
    }
}

// Only the number before the first blank counts, and only its low byte is kept: "0x107 wide" gives
// 0x07. Hex ("0x", "$") and decimal forms are accepted.
TEST_F(CoreIniRead, ResetValueIsTheNumberBeforeTheFirstBlank) {
    struct Case {
        const char *value;
        int expected;
    };
    const Case cases[] = {{"0x07 Stack", 7},
                          {"$FF Port latches", 0xFF},
                          {"12 decimal", 12},
                          {"0x07", 0}, // no blank: 0
                          {"0x107 wide", 0x07}};
    for (const Case &c : cases) {
        Write("INI/core.ini",
              std::string("[GENERAL]\nARCHITECTURE=Garret\n[SFR_RV]\n0x81=") + c.value + "\n");
        ASSERT_TRUE(ReadCoreIniFolder(dir() / "INI"));
        EXPECT_EQ(Core("CORE").Sfrs[1].ResetValue, c.expected) << c.value;
    }
}

// Seven files are written and three must survive. A non-.ini extension, a leading dot, or a
// missing or empty ARCHITECTURE each drop a file. The name is the upper-cased stem before the
// first dot, the list comes out sorted by name, and Variant is taken from _CV001_ or else "NONE".
TEST_F(CoreIniRead, FolderListingNamesAndSkipsFiles) {
    Write("INI/Garret.ini", "[GENERAL]\nARCHITECTURE=Garret\n");
    Write("INI/HOLLIN.INI", "\xEF\xBB\xBF[general]\r\narchitecture = Hollin\r\n"); // BOM, CRLF, case
    Write("INI/fenwick.v2.ini", "[GENERAL]\nARCHITECTURE=Fenwick\n_CV001_=TT\n");
    Write("INI/noarch.ini", "[GENERAL]\nNAME=nothing\n");
    Write("INI/empty.ini", "[GENERAL]\nARCHITECTURE=\n");
    Write("INI/.hidden.ini", "[GENERAL]\nARCHITECTURE=Arvel\n");
    Write("INI/readme.txt", "[GENERAL]\nARCHITECTURE=Arvel\n");
    ASSERT_TRUE(ReadCoreIniFolder(dir() / "INI"));
    // FENWICK sorts before GARRET even though its file name is lower case, so the sort is on the
    // upper-cased name.
    ASSERT_EQ(CoreDescriptions.size(), 3u);
    EXPECT_EQ(CoreDescriptions[0].Name, "FENWICK");
    EXPECT_EQ(CoreDescriptions[0].Variant, "TT");
    EXPECT_EQ(CoreDescriptions[1].Name, "GARRET");
    EXPECT_EQ(CoreDescriptions[1].Variant, "NONE");
    EXPECT_EQ(CoreDescriptions[2].Name, "HOLLIN");
    EXPECT_EQ(CoreDescriptions[2].Architecture, "Hollin");
    EXPECT_TRUE(messages.Texts().empty());
}

// The core descriptions come from the INI folder of the installation folder stored in the settings.
TEST_F(CoreIniRead, InstalledFolderComesFromTheSettings) {
    // XDG_CONFIG_HOME is pointed at the scratch folder and restored at the end, or unset if it had
    // no value, so later tests see the original environment.
    const char *saved = std::getenv("XDG_CONFIG_HOME");
    const std::string previous = saved != nullptr ? saved : "";
    setenv("XDG_CONFIG_HOME", (dir() / "config").c_str(), 1);
    // The settings file holds the installation path under the Path key. CoreIniFolder appends INI
    // to it, which the next line checks.
    Write("config/vexo/settings.ini",
          "[Software\\TVN\\VEXO\\Settings]\nPath=" + (dir() / "inst").string() + "\n");
    Write("inst/INI/Corvid.ini", "[GENERAL]\nARCHITECTURE=Arvel\n");
    EXPECT_EQ(CoreIniFolder(), dir() / "inst" / "INI");
    EXPECT_TRUE(ReadCoreIniFiles());
    ASSERT_EQ(CoreDescriptions.size(), 1u);
    EXPECT_EQ(CoreDescriptions[0].Name, "CORVID");
    if (saved != nullptr) {
        setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
}

// A folder with no .ini file and a folder that does not exist both count as a successful read.
// Each gives a single placeholder entry with an empty architecture.
TEST_F(CoreIniRead, FolderWithoutCoreFilesGivesThePlaceholder) {
    Write("INI/notes.txt", "nothing\n");
    for (const auto &folder : {dir() / "INI", dir() / "missing"}) {
        ASSERT_TRUE(ReadCoreIniFolder(folder));
        ASSERT_EQ(CoreDescriptions.size(), 1u);
        EXPECT_EQ(CoreDescriptions[0].Name, "----------");
        EXPECT_EQ(CoreDescriptions[0].Architecture, "");
    }
}

// Section names match without regard to case, so [timer0] fills TIMER0. Numbered keys are taken in
// index order and gaps and empty values are dropped. For example, 0=TL0, 2=TH0 and 5= give {TL0,
// TH0}, and NOTE_1 and NOTE_3 give {first, Timer zero}.
TEST_F(CoreIniRead, SlotListsCloseUpOverGapsAndEmptyValues) {
    Write("INI/core.ini", "[GENERAL]\nARCHITECTURE=Garret\n"
                          "[timer0]\n2=TH0\n0=TL0\n5=\nNOTE_3=Timer zero\nNOTE_1=first\n"
                          "[UART1]\n; only a comment\n"
                          "[DPTR1]\n15=DPS\n");
    ASSERT_TRUE(ReadCoreIniFolder(dir() / "INI"));
    const ProcessorsType &core = Core("CORE");
    EXPECT_EQ(core.Peripherals[PI_TIMER0].Name, "TIMER0");
    EXPECT_EQ(core.Peripherals[PI_TIMER0].SfrNames, (std::vector<std::string>{"TL0", "TH0"}));
    EXPECT_EQ(core.Peripherals[PI_TIMER0].Notes, (std::vector<std::string>{"first", "Timer zero"}));
    EXPECT_EQ(core.Peripherals[PI_UART1].Name, ""); // a section without keys is absent
    EXPECT_EQ(core.Features[FI_DPTR1].SfrNames, (std::vector<std::string>{"DPS"}));
    EXPECT_EQ(core.Features[FI_PRGWTST].Name, "");
}

// Index 1 has a vector but no name, so it is dropped. Indexes 0, 3 and 19 remain, in that order.
// "true" in lower case leaves AutoClear at 0, because only "TRUE" sets it.
TEST_F(CoreIniRead, InterruptsKeepIndexOrderAndAutoClearIsExactlyTrue) {
    Write("INI/core.ini",
          "[GENERAL]\nARCHITECTURE=Garret\n[INTERRUPTS]\n"
          "3_NAME=Timer 0\n3_VECTOR=0x0B\n3_REQUEST=TF0\n3_ENABLE=ET0\n3_PRIORITY=PT0\n3_AUTOCLR=TRUE\n"
          "0_NAME=INT0\n0_VECTOR=$03\n0_AUTOCLR=true\n"
          "1_VECTOR=0x13\n"
          "19_NAME=Last\n19_VECTOR=0x1FF\n");
    ASSERT_TRUE(ReadCoreIniFolder(dir() / "INI"));
    const auto &interrupts = Core("CORE").Interrupts;
    ASSERT_EQ(interrupts.size(), 3u);
    EXPECT_EQ(interrupts[0].Name, "INT0");
    EXPECT_EQ(interrupts[0].Vector, 0x03);
    EXPECT_EQ(interrupts[0].AutoClear, 0);
    EXPECT_EQ(interrupts[1].Name, "Timer 0");
    EXPECT_EQ(interrupts[1].RequestName, "TF0");
    EXPECT_EQ(interrupts[1].AutoClear, 1);
    EXPECT_EQ(interrupts[2].Vector, 0xFF); // the low byte of a wider value
}

// a.ini reads, b.ini fails on its vector, and reading stops before c.ini. The call returns false,
// reports the bad text once, and keeps A in the list.
TEST_F(CoreIniRead, BadNumberStopsReadingWithTheMessageAndKeepsEarlierCores) {
    Write("INI/a.ini", "[GENERAL]\nARCHITECTURE=Garret\n");
    Write("INI/b.ini", "[GENERAL]\nARCHITECTURE=Arvel\n[INTERRUPTS]\n0_NAME=INT0\n0_VECTOR=0xZZ\n");
    Write("INI/c.ini", "[GENERAL]\nARCHITECTURE=Hollin\n");
    EXPECT_FALSE(ReadCoreIniFolder(dir() / "INI"));
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"'0xZZ' is not a valid integer value"});
    ASSERT_GE(CoreDescriptions.size(), 1u);
    EXPECT_EQ(CoreDescriptions[0].Name, "A");
    for (const ProcessorsType &core : CoreDescriptions)
        EXPECT_NE(core.Name, "C");

    messages.Clear();
    // A bad reset value fails the same way as a bad vector, with the text before the first blank
    // quoted in the message.
    Write("INI/b.ini", "[GENERAL]\nARCHITECTURE=Arvel\n[SFR_RV]\n0x81=seven Stack\n");
    EXPECT_FALSE(ReadCoreIniFolder(dir() / "INI"));
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"'seven' is not a valid integer value"});
}

// Hostile files end in a result or the message, never in a crash or an out-of-range write.
TEST_F(CoreIniRead, HostileFilesAreSurvived) {
    // 4096 bytes of fixed filler, the same on every run, used as a file that is not an INI at all.
    std::string garbage;
    for (int i = 0; i < 4096; ++i)
        garbage += static_cast<char>((i * 7919) % 256);
    // The cases are a plain byte file, a valid header followed by filler, overlong names with
    // malformed bit keys and a vector of 2^32, and a vector of -1 with an empty request name.
    const std::string cases[] = {
        garbage,
        "[GENERAL]\nARCHITECTURE=Garret\n" + garbage,
        "[GENERAL]\nARCHITECTURE=Garret\n[SFR]\n0x80=" + std::string(300, 'P') +
            " note\n[TIMER0_BITS]\n0xFF.7=" + std::string(300, 'B') +
            "\n0x.7=X y\n0x80.=X y\n.=x y\n[INTERRUPTS]\n0_NAME=x\n0_VECTOR=4294967296\n",
        "[GENERAL]\nARCHITECTURE=Garret\n[INTERRUPTS]\n0_NAME=x\n0_VECTOR=-1\n0_REQUEST=\n",
    };
    for (const std::string &text : cases) {
        Write("INI/hostile.ini", text);
        // The result is ignored because some cases are expected to fail with the message. Only the
        // absence of a crash and the ranges below are checked.
        ReadCoreIniFolder(dir() / "INI");
        ProjectSettings.CpuName = "HOSTILE";
        // Every peripheral is enabled so that every peripheral bit table the reader produced is
        // applied.
        for (auto &peripheral : CpuState.Peripherals)
            peripheral.Enabled = 1;
        ApplyCoreSfrs();
        ApplyCoreInterrupts();
        ApplyCoreVariant();
        for (const CpuInterruptsType &source : CpuState.Interrupts) {
            // A request bit is either unassigned (SFR 0) or in SFR space, and its bit index stays
            // within 0 to 7.
            EXPECT_TRUE(source.RequestSfr == 0 || source.RequestSfr >= 0x80);
            EXPECT_LT(source.RequestBit, 8);
        }
    }
}

TEST_F(CoreIniRead, ParseSfrBitKeyAcceptsOnlySfrBitsZeroToSeven) {
    struct Case {
        const char *key;
        bool ok;
        int address;
        int bit;
    };
    const Case cases[] = {
        {"0xC8.7", true, 0xC8, 7},  {"0x88.0", true, 0x88, 0},
        {"$C8.1", false, 0, 0},     // the address is the four characters "0xAA"
        {"0xC8.8", false, 0xC8, 0}, // no bit 8 in a record
        {"0xC8.9", false, 0xC8, 0}, {"0xC8.x", false, 0xC8, 0},
        {"0xC8", false, 0xC8, 0},   {"0xZZ.1", false, 0, 0},
        {"0x20.1", false, 0x20, 0}, // no SFR below 0x80
        {"", false, 0, 0},
    };
    for (const Case &c : cases) {
        // 0xEE is a sentinel. Every case expects both outputs to be overwritten, so it never
        // survives. A bad bit still leaves the parsed address, as 0xC8.8 gives 0xC8 and bit 0.
        uint8_t address = 0xEE;
        uint8_t bit = 0xEE;
        EXPECT_EQ(ParseSfrBitKey(c.key, address, bit), c.ok) << c.key;
        EXPECT_EQ(address, c.address) << c.key;
        EXPECT_EQ(bit, c.bit) << c.key;
    }
}

// Records are made one per SFR address, in order of first appearance. Keys with bit 9 or an
// address below 0x80 are dropped, and 0xC8.6= leaves bit 6 with an empty name.
TEST_F(CoreIniRead, PeripheralBitSectionsBuildOneRecordPerSfr) {
    Write("INI/core.ini", "[GENERAL]\nARCHITECTURE=Garret\n[TIMER2_BITS]\n"
                          "0xC8.7=TF2 Timer 2 overflow\n0xC8.9=BAD bit nine\n0x20.1=LOW not an SFR\n0xC8.6=\n"
                          "0xC9.0=DCEN Down count\n0xC8.0=CP Capture\n");
    ASSERT_TRUE(ReadCoreIniFolder(dir() / "INI"));
    const PeripheralsBitsTableType &table = Core("CORE").PeripheralBits[PI_TIMER2];
    ASSERT_EQ(table.size(), 2u);
    // FindBitRecord returns the index of the record for an address, or -1 when no record has it.
    EXPECT_EQ(FindBitRecord(0xC8, table), 0);
    EXPECT_EQ(FindBitRecord(0xC9, table), 1);
    EXPECT_EQ(FindBitRecord(0x20, table), -1);
    EXPECT_EQ(table[0].Bits[7].Name, "TF2");
    EXPECT_EQ(table[0].Bits[7].Note, "Timer 2 overflow");
    EXPECT_EQ(table[0].Bits[0].Name, "CP");
    EXPECT_EQ(table[0].Bits[6].Name, "");
    EXPECT_EQ(table[1].Bits[0].Name, "DCEN");
}

} // namespace
