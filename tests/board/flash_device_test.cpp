// Flash-device files: the command language, the reader under both profiles, bad files, the table and
// the writer, and the sample devices of data/FLASH against the simulated flash chip.
#include "board/flash_device.h"
#include "platform/ini_values.h"
#include "tests/platform/file_limits.h"
#include "tests/support/qlbsim/flash_chip.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

using namespace board;
namespace fs = std::filesystem;

namespace {

// Makes a fresh directory under /tmp for each test and removes it, with everything in it, when the
// folder goes out of scope. Each case therefore loads only the files it wrote itself.
class TempFolder {
  public:
    TempFolder() {
        // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable array
        // and not a string literal.
        char pattern[] = "/tmp/flashdev-XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    // remove_all also deletes fifos and symbolic links put in the folder. For a link it removes
    // the link, not the file it points to.
    ~TempFolder() { fs::remove_all(path_); }
    const fs::path &path() const { return path_; }
    // Binary mode keeps "\r\n" exactly as given. The returned full path is what ReadFlashDeviceIni
    // takes.
    fs::path write(const std::string &name, const std::string &text) const {
        std::ofstream(path_ / name, std::ios::binary) << text;
        return path_ / name;
    }
    // Reads the whole file byte for byte so that saved text, line ends included, can be compared
    // exactly.
    std::string read(const std::string &name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

  private:
    fs::path path_;
};

// Keeps the case tables short. Fields go in the order address, data, kind, with the kind as the
// plain number the parser stores.
FlashStepType Step(uint32_t address, uint8_t data, uint8_t kind) {
    return {address, data, kind};
}

// Returns the message of the InvalidIntegerError the parser throws, or an empty string if the text
// parses. Any other exception escapes and fails the test.
std::string CommandError(std::string_view text, const FlashFileProfile &p = kVexoFlashProfile) {
    try {
        ParseFlashCommand(text, p);
    } catch (const platform::InvalidIntegerError &e) {
        return e.what();
    }
    return {};
}

// A data token ("-#") closes a step with the last address seen, so an address with no data after
// it makes no step. After "-ADDR -#WR" the step keeps the earlier address and data, 0x2AAA and
// 0x55, and only its kind changes. Data 0x1FF keeps its low byte, 0xFF.
TEST(ParseFlashCommand, Table) {
    struct Case {
        const char *text;
        SequenceTableType steps;
    };
    const Case cases[] = {
        {"-0x5555 -#0xAA -0x2AAA -#0x55 -ADDR -#WR",
         {Step(0x5555, 0xAA, 0), Step(0x2AAA, 0x55, 0), Step(0x2AAA, 0x55, 5)}},
        {"-ADDR -#RD", {Step(0, 0, 3)}},
        {"-S2", {Step(0, 0, 8)}},
        {"-S0 -S8", {Step(0, 0, 6), Step(0, 0, 14)}},
        {"-0x1000", {}},
        {"no dash at all", {}},
        {"", {}},
        {"-0x5555 -#0x1FF", {Step(0x5555, 0xFF, 0)}},
        {"-0x10 -#RD -ADDR -#7 -#8", {Step(0x10, 0, 4), Step(0x10, 7, 2), Step(0x10, 8, 0)}},
        {"-ADDR -0x20 -#1", {Step(0x20, 1, 2)}}, // a number after ADDR moves the address, ADDR stays
        {"text -$1F -#x10 -X2 -#+7", {Step(0x1F, 0x10, 0), Step(2, 7, 0)}},
        {"\t-0x10\t-#1 - -", {Step(0x10, 1, 0)}}, // lone dashes read nothing
        {"-0xFFFFFFFF -#RD", {Step(0xFFFFFFFF, 0, 4)}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ParseFlashCommand(c.text), c.steps) << c.text;
}

// Each message quotes the token without its "-" or "-#" prefix. "1F" fails because it has no hex
// prefix, and 4294967296 is one past the largest 32-bit value.
TEST(ParseFlashCommand, BadNumbersGetTheSystemMessage) {
    struct Case {
        const char *text;
        const char *message;
    };
    const Case cases[] = {
        {"-addr -#RD", "'addr' is not a valid integer value"},
        {"-S9", "'S9' is not a valid integer value"},
        {"-0x10 -#WR", "'WR' is not a valid integer value"},
        {"-1F", "'1F' is not a valid integer value"},
        {"-0x", "'0x' is not a valid integer value"},
        {"-4294967296", "'4294967296' is not a valid integer value"},
        {"-ADDR -#zz", "'zz' is not a valid integer value"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CommandError(c.text), c.message) << c.text;
}

// The driver profile accepts S9 (kind 15) and any token starting with A as ADDR. It reads hex with
// a trailing h and turns data of 256 into 0, where the default profile keeps 0x1FF's low byte. It
// never throws on a bad number.
TEST(ParseFlashCommand, DriverProfile) {
    const FlashFileProfile &d = kDriverFlashProfile;
    EXPECT_EQ(ParseFlashCommand("-S9", d), (SequenceTableType{Step(0, 0, 15)}));
    EXPECT_EQ(ParseFlashCommand("-A -#RD", d), (SequenceTableType{Step(0, 0, 3)}))
        << "a token starting with A is ADDR";
    EXPECT_EQ(ParseFlashCommand("-5555h -#0AAh -0x10 -#256", d),
              (SequenceTableType{Step(0x5555, 0xAA, 0), Step(0x10, 0, 0)}))
        << "hex with a trailing h; data of 256 or more reads 0";
    EXPECT_EQ(CommandError("-zz -#1", d), "") << "the driver never stops on a number";
    // Twenty "-#1" tokens make one step each. The default profile keeps all 20, and the driver
    // stops at 15.
    std::string long_;
    for (int i = 0; i < 20; ++i)
        long_ += "-#1 ";
    EXPECT_EQ(ParseFlashCommand(long_, d).size(), 15u);
    EXPECT_EQ(ParseFlashCommand(long_).size(), 20u);
}

// Tokens end at a space or a tab, and end is the index just past the token. Starting at or beyond
// the end of the text gives an empty token instead of an error.
TEST(ReadFlashToken, Bounds) {
    EXPECT_EQ(ReadFlashToken("ab cd", 0).text, "ab");
    EXPECT_EQ(ReadFlashToken("ab cd", 0).end, 2u);
    EXPECT_EQ(ReadFlashToken("ab\tcd", 3).text, "cd");
    EXPECT_EQ(ReadFlashToken("ab", 2).text, "");
    EXPECT_EQ(ReadFlashToken("ab", 9).text, "");
}

// The debugger's profile reads typed numbers; decimal stays within 32 signed bits, hexadecimal uses
// all 32; anything else takes the range's default end.
TEST(ValueForms, StrictNumbersKeepTheirRange) {
    struct Case {
        const char *high;
        uint32_t value;
    };
    // "2147483648" is beyond signed 32-bit decimal, so it falls back to 0xFFFFFF. "-1" reads as
    // 0xFFFFFFFF. A trailing space, a bare "0x" and an "h" suffix are rejected, while a leading
    // space or "+" is accepted.
    const Case cases[] = {
        {"0x10", 0x10},
        {"x10", 0x10},
        {"$10", 0x10},
        {" 16", 16},
        {"+16", 16},
        {"0xFFFFFFFF", 0xFFFFFFFFu},
        {"2147483647", 0x7FFFFFFFu},
        {"2147483648", 0xFFFFFFu},
        {"-1", 0xFFFFFFFFu},
        {"16 ", 0xFFFFFFu},
        {"0x", 0xFFFFFFu},
        {"10h", 0xFFFFFFu},
    };
    // Every value is put after "0-" so that only the high end of the range changes from case to
    // case.
    for (const Case &c : cases)
        EXPECT_EQ(ParseRangeHigh(std::string("0-") + c.high), c.value) << c.high;
}

TEST(ValueForms, RangeControlsAndSequences) {
    // With no dash, the single value is the high end and the low end is 0. A bad low end reads 0,
    // and a bad high end reads 0xFFFFFF.
    EXPECT_EQ(ParseRangeLow("0x8000"), 0u);
    EXPECT_EQ(ParseRangeHigh("0x8000"), 0x8000u);
    EXPECT_EQ(ParseRangeLow("zz-0x7FFF"), 0u);
    EXPECT_EQ(ParseRangeHigh("zz-0x7FFF"), 0x7FFFu);
    EXPECT_EQ(ParseRangeHigh("0x100-zz"), 0xFFFFFFu);
    EXPECT_EQ(ParseRangeLow("0x100-0x200"), 0x100u);

    EXPECT_EQ(ParseControlBit("0x90.3", "P1_3"), (FlashControlType{"P1_3", 0x90, 3}));
    // The bit is the first character after the dot, so ".75" gives bit 7.
    EXPECT_EQ(ParseControlBit("$A0.75", "X"), (FlashControlType{"X", 0xA0, 7})) << "one bit character";

    // The name A appears twice, at index 0 and index 2. A lookup by name must return index 2.
    const std::vector<FlashControlType> controls{{"A", 0x90, 0}, {"B", 0x90, 1}, {"A", 0xA0, 2}};
    // The previous step, used by the case whose key and control name are both unknown.
    const ControlSequenceType prev{SEQ_ABOVE, 1, 1};
    EXPECT_EQ(ParseSequenceStep("B=1", "RANGE", controls, {}), (ControlSequenceType{SEQ_RANGE, 1, 1}));
    EXPECT_EQ(ParseSequenceStep("A=0", "ALWAYS", controls, {}), (ControlSequenceType{SEQ_ALWAYS, 2, 0}))
        << "the last control of a name counts";
    // Lower-case "always" is not a key and Z is not a control, so the kind SEQ_ABOVE and control 1
    // come from prev. Only the value 0 comes from the text.
    EXPECT_EQ(ParseSequenceStep("Z=0", "always", controls, prev), (ControlSequenceType{SEQ_ABOVE, 1, 0}))
        << "unknown key and name keep the previous values";
    // A value that is not a number, "x", gives 1 here.
    EXPECT_EQ(ParseSequenceStep("B=x", "ABOVE", controls, {}).Value, 1);
}

const char *kRichFile =
    "; a device with everything\r\n"
    "[GENERAL]\r\nMANUFACTURE=0x01\r\nDEVICE=0xA4\r\nNAME=ABCDEFGHIJKLMNOPQRSTUVWXY\r\nTIMEOUT=70000\r\n"
    "[GEOMETRY]\r\nSIZE=19 ; 512 KB\r\nERASE_BLOCK=2\r\n"
    "[ERASE_BLOCK_0]\r\nREGION_SIZE=64\r\nREGION_NUMBER=8 ; eight sectors\r\n"
    "[ERASE_BLOCK_1]\r\nREGION_SIZE=256\r\nREGION_NUMBER=7\r\n"
    "[IN_SYSTEM]\r\nRANGE=0x0000-0x7FFF\r\nOFFSET=0x10000\r\nRSTTIME=250\r\nSEQUENCES=2\r\n"
    "[CONTROLS]\r\nFLASH_EN=0x90.3\r\nBANK=0xA0.0\r\n"
    "[SEQUENCE0]\r\nRANGE=FLASH_EN=1\r\n"
    "[SEQUENCE1]\r\nABOVE=BANK=0\r\n"
    "[COMMANDS]\r\nRESET=-0x0000 -#0xF0\r\nPROGRAM=-S0 -0x5555 -#0xAA -0x2AAA -#0x55 -0x5555 -#0xA0 -ADDR "
    "-#WR -S1\r\n"
    "CHIP_ERASE=\r\nDEVICE_ID=-0x0001 -#RD\r\n"
    "[STATUS]\r\nREADY_SEQ=-ADDR -#RD\r\nREADY_OPR=or\r\nREADY_VAL=0x40\r\n";

// TIMEOUT keeps 16 bits: 70000 & 0xFFFF = 4464. Region sizes are read in units of 256, so 64 gives
// 16384 and 256 gives 65536. SectorCount is 8 + 7 = 15. Commands are indexed in file order without
// CHIP_ERASE, so DEVICE_ID is at 2. -S0 and -S1 give the first and last kinds of PROGRAM, 6 and 7.
TEST(ReadFlashDeviceIni, RichFileFieldByField) {
    TempFolder dir;
    FlashDeviceType d;
    std::string error;
    ASSERT_TRUE(ReadFlashDeviceIni(dir.write("rich.ini", kRichFile), kVexoFlashProfile, d, error)) << error;
    EXPECT_EQ(d.FileName, "rich.ini");
    EXPECT_EQ(d.ManufacturerId, 0x01);
    EXPECT_EQ(d.ManufacturerName, "AMD");
    EXPECT_EQ(d.DeviceId, 0xA4);
    EXPECT_EQ(d.Name, "ABCDEFGHIJKLMNOPQRST") << "first 20 characters";
    EXPECT_EQ(d.Timeout, 70000u & 0xFFFF);
    EXPECT_EQ(d.Size, 19u);
    EXPECT_EQ(d.EraseRegions, (std::vector<EraseRegionType>{{16384, 8}, {65536, 7}}));
    EXPECT_EQ(d.SectorCount, 15);
    EXPECT_EQ(d.InSystem.Enabled, 1);
    EXPECT_EQ(d.InSystem.RangeLow, 0u);
    EXPECT_EQ(d.InSystem.RangeHigh, 0x7FFFu);
    EXPECT_EQ(d.InSystem.Offset, 0x10000u);
    EXPECT_EQ(d.InSystem.RstTime, 250u);
    EXPECT_EQ(d.InSystem.Controls, (std::vector<FlashControlType>{{"FLASH_EN", 0x90, 3}, {"BANK", 0xA0, 0}}));
    EXPECT_EQ(d.InSystem.Sequences, (std::vector<ControlSequenceType>{{SEQ_RANGE, 0, 1}, {SEQ_ABOVE, 1, 0}}));
    ASSERT_EQ(d.Commands.size(), 3u) << "the empty CHIP_ERASE defines no command";
    EXPECT_EQ(d.Commands[0].Id, FC_RESET);
    EXPECT_EQ(d.Commands[1].Id, FC_PROGRAM);
    EXPECT_EQ(d.Commands[1].Steps.front(), Step(0, 0, 6));
    EXPECT_EQ(d.Commands[1].Steps.back().Kind, 7);
    EXPECT_EQ(d.Commands[2].Id, FC_DEVICE_ID);
    EXPECT_EQ(d.FindCommand(FC_DEVICE_ID), 2);
    EXPECT_EQ(d.FindCommand(FC_CHIP_ERASE), FC_ABSENT);
    EXPECT_EQ(d.Status.Steps, (SequenceTableType{Step(0, 0, 3)}));
    EXPECT_EQ(d.Status.OrOperation, 0) << "\"or\" in lower case is exclusive-or";
    EXPECT_EQ(d.Status.ReadyValue, 0x40);
}

// An empty file still reads under both profiles, and the defaults differ by profile. TIMEOUT is
// 3000 or 5000, SIZE is 0 or 8, and OrOperation is 0 or 1. Both profiles give one region of 256 ×
// 1.
TEST(ReadFlashDeviceIni, DefaultsOfEachProfile) {
    TempFolder dir;
    const fs::path empty = dir.write("empty.ini", "");
    FlashDeviceType v, d;
    std::string error;
    ASSERT_TRUE(ReadFlashDeviceIni(empty, kVexoFlashProfile, v, error));
    ASSERT_TRUE(ReadFlashDeviceIni(empty, kDriverFlashProfile, d, error));
    EXPECT_EQ(v.Timeout, 3000u);
    EXPECT_EQ(d.Timeout, 5000u);
    EXPECT_EQ(v.Size, 0u);
    EXPECT_EQ(d.Size, 8u);
    EXPECT_EQ(v.EraseRegions, (std::vector<EraseRegionType>{{256, 1}}));
    EXPECT_EQ(d.EraseRegions, v.EraseRegions);
    EXPECT_EQ(v.Status.OrOperation, 0);
    EXPECT_EQ(d.Status.OrOperation, 1);
    EXPECT_EQ(v.ManufacturerName, "Unknown");
    EXPECT_EQ(v.InSystem.Enabled, 0);
    EXPECT_TRUE(v.Commands.empty());

    // Under this file the profiles part ways. The debugger keeps an unknown maker id, a
    // 20-character name, a 16-bit timeout and 12 regions. The driver stores 0 as the id, keeps 19
    // characters, keeps the full timeout and caps the regions at 8.
    const fs::path more = dir.write(
        "more.ini", "[GENERAL]\nMANUFACTURE=0x37\nNAME=ABCDEFGHIJKLMNOPQRSTUVWXY\nTIMEOUT=70000\n"
                    "[GEOMETRY]\nERASE_BLOCK=12\n[STATUS]\nREADY_OPR=xor\n"
                    "[IN_SYSTEM]\nRANGE=0x8000\nOFFSET=0x100\n"
                    "[CONTROLS]\nA_VERY_LONG_NAME=0x90.1\n"
                    "[SEQUENCE0]\nBOGUS=A=1\n[SEQUENCE1]\nRANGE=NOPE=1\n[SEQUENCE2]\nABOVE=A_VERY_LO=1\n");
    ASSERT_TRUE(ReadFlashDeviceIni(more, kVexoFlashProfile, v, error)) << error;
    ASSERT_TRUE(ReadFlashDeviceIni(more, kDriverFlashProfile, d, error)) << error;
    EXPECT_EQ(v.ManufacturerId, 0x37) << "the debugger keeps an unknown maker's id as written";
    EXPECT_EQ(d.ManufacturerId, 0x00) << "the driver stores an unknown maker as 0";
    EXPECT_EQ(d.ManufacturerName, "Unknown");
    EXPECT_EQ(v.Name.size(), 20u);
    EXPECT_EQ(d.Name.size(), 19u);
    EXPECT_EQ(v.Timeout, 4464u);
    EXPECT_EQ(d.Timeout, 70000u);
    EXPECT_EQ(v.EraseRegions.size(), 12u);
    EXPECT_EQ(d.EraseRegions.size(), 8u);
    EXPECT_EQ(v.Status.OrOperation, 0);
    // Lower-case "xor" is not exactly "XOR", so the driver keeps its default of 1.
    EXPECT_EQ(d.Status.OrOperation, 1) << "only \"XOR\" exactly selects exclusive-or for the driver";
    EXPECT_EQ(v.InSystem.Enabled, 1);
    EXPECT_EQ(v.InSystem.RangeHigh, 0x8000u);
    // RSTTIME is not in the file, so each profile fills in its own value, 600 or 0.
    EXPECT_EQ(v.InSystem.RstTime, 600u);
    EXPECT_EQ(d.InSystem.RstTime, 0u);
    // Without a SEQUENCES key the debugger reads no [SEQUENCEn] section at all.
    EXPECT_TRUE(v.InSystem.Sequences.empty()) << "no SEQUENCES key: none";
    // The driver keeps 9 characters of a control name, so [SEQUENCE2]'s "A_VERY_LO" matches the
    // control A_VERY_LONG_NAME.
    EXPECT_EQ(d.InSystem.Controls, (std::vector<FlashControlType>{{"A_VERY_LO", 0x90, 1}}));
    // A section without a known key and a control that is not among [CONTROLS] make no entry: the one
    // that does, [SEQUENCE2], is entry 0.
    EXPECT_EQ(d.InSystem.Sequences, (std::vector<ControlSequenceType>{{SEQ_ABOVE, 0, 1}}));

    // With [IN_SYSTEM] and RANGE but no [CONTROLS], the debugger leaves in-system access off and
    // the range high at 0. The driver turns it on.
    const fs::path noControls = dir.write("nc.ini", "[IN_SYSTEM]\nRANGE=0x8000\n");
    ASSERT_TRUE(ReadFlashDeviceIni(noControls, kVexoFlashProfile, v, error));
    ASSERT_TRUE(ReadFlashDeviceIni(noControls, kDriverFlashProfile, d, error));
    EXPECT_EQ(v.InSystem.Enabled, 0) << "[IN_SYSTEM] without [CONTROLS]";
    EXPECT_EQ(v.InSystem.RangeHigh, 0u);
    EXPECT_EQ(d.InSystem.Enabled, 1) << "the driver needs RANGE only";
}

// Each bad file lies between two good ones in the same folder. Load must name only b.ini, carry
// the reader's message, and still load a.ini and c.ini in that order.
TEST(FlashDeviceList, BadFilesAreReportedAndTheRestStillLoads) {
    struct Case {
        const char *text;
        const char *message;
    };
    const Case cases[] = {
        {"[GENERAL]\nMANUFACTURE=BF\n", "'BF' is not a valid integer value"},
        {"[GENERAL]\nDEVICE=0xZZ\n", "'0xZZ' is not a valid integer value"},
        {"[GEOMETRY]\nSIZE=seventeen\n", "'seventeen' is not a valid integer value"},
        {"[GEOMETRY]\nSIZE=40\n", "'40' is not a valid address width (at most 24)"},
        {"[GEOMETRY]\nERASE_BLOCK=\n", "'' is not a valid integer value"},
        {"[ERASE_BLOCK_0]\nREGION_SIZE=0x1000000\n", "'0x1000000' is not a valid region size"},
        {"[ERASE_BLOCK_0]\nREGION_NUMBER=many\n", "'many' is not a valid integer value"},
        {"[IN_SYSTEM]\nOFFSET=far\n[CONTROLS]\nA=0x90.1\n", "'far' is not a valid integer value"},
        {"[IN_SYSTEM]\n[CONTROLS]\nA=0x20.1\n", "'0x20.1' is not a valid SFR bit"},
        {"[IN_SYSTEM]\n[CONTROLS]\nA=0x90.8\n", "'0x90.8' is not a valid SFR bit"},
        {"[IN_SYSTEM]\n[CONTROLS]\nA=0x90\n", "'' is not a valid integer value"},
        {"[COMMANDS]\nPROGRAM=-0x5555 -#AA\n", "'AA' is not a valid integer value"},
        {"[STATUS]\nREADY_SEQ=-ADDR -#RD -S9\n", "'S9' is not a valid integer value"},
    };
    for (const Case &c : cases) {
        TempFolder dir;
        dir.write("a.ini", "[GENERAL]\nNAME=first\n");
        dir.write("b.ini", c.text);
        dir.write("c.ini", "[GENERAL]\nNAME=last\n");
        FlashDeviceList list;
        auto errors = list.Load(dir.path());
        ASSERT_EQ(errors.size(), 1u) << c.text;
        EXPECT_EQ(errors[0].fileName, "b.ini");
        EXPECT_EQ(errors[0].message, c.message) << c.text;
        ASSERT_EQ(list.Devices.size(), 2u) << c.text;
        EXPECT_EQ(list.Devices[0].Name, "first");
        EXPECT_EQ(list.Devices[1].Name, "last");
    }
}

// A file that gives none of the keys that make a device (a NAME, or an identity: MANUFACTURE, DEVICE) is
// reported and left out as a bad file is; any one of them makes a device.
TEST(FlashDeviceList, FilesWithoutTheKeysOfADeviceAreReportedAndLeftOut) {
    // 4096 bytes from a fixed formula. Any '[' is replaced by a zero byte so that no section
    // header can appear by chance.
    std::string binary;
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>((i * 37 + 11) % 256 == '[' ? 0 : (i * 37 + 11) % 256);
    const std::string sst =
        "[GENERAL]\nMANUFACTURE=0xBF\nDEVICE=0xB5\nNAME=SST39SF010A\n[GEOMETRY]\nSIZE=17\n"
        "[COMMANDS]\nPROGRAM=-0x5555 -#0xAA -ADDR -#WR\n";
    struct Case {
        const char *what;
        std::string text;
    };
    // The sample device from [GEOMETRY] on, with no [GENERAL] section.
    const std::string rest = sst.substr(sst.find("[GEOMETRY]"));
    // The first 14 characters of sst end in the middle of the key "MANUFACTURE", so no key is
    // complete. In the empty_values case, an empty NAME and zero ids count as not given.
    const Case cases[] = {
        {"empty", ""},
        {"text_garbage", "this is no device\n==\n;;\n"},
        {"binary_garbage", binary},
        {"truncated_in_general", sst.substr(0, 14)},
        {"no_general_section", rest},
        {"general_without_the_keys", "[GENERAL]\nTIMEOUT=3000\n" + rest},
        {"empty_values", "[GENERAL]\nNAME=\nMANUFACTURE=0x00\nDEVICE=0\n" + rest},
        {"keys_in_another_section", "[GEOMETRY]\nNAME=SST39SF010A\nMANUFACTURE=0xBF\nDEVICE=0xB5\n"},
    };
    // Every case runs under both profiles, which must report it with the same message.
    for (const FlashFileProfile *profile : {&kVexoFlashProfile, &kDriverFlashProfile})
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            TempFolder dir;
            dir.write("a.ini", sst);
            dir.write("b.ini", c.text);
            dir.write("c.ini", "[GENERAL]\nNAME=last\n");
            FlashDeviceList list(*profile);
            const auto errors = list.Load(dir.path());
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].fileName, "b.ini");
            EXPECT_EQ(errors[0].message,
                      "'b.ini' is no flash device file: [GENERAL] gives no NAME, MANUFACTURE or DEVICE");
            ASSERT_EQ(list.Devices.size(), 2u);
            EXPECT_EQ(list.Devices[0].Name, "SST39SF010A");
            EXPECT_EQ(list.Devices[1].Name, "last");
        }
    // Any one of the three keys on its own is enough to make a device, with no report.
    for (const char *general : {"NAME=only", "MANUFACTURE=0xBF", "DEVICE=0xB5"}) {
        SCOPED_TRACE(general);
        TempFolder dir;
        dir.write("b.ini", std::string("[GENERAL]\n") + general + "\n");
        FlashDeviceList list(kDriverFlashProfile);
        EXPECT_TRUE(list.Load(dir.path()).empty());
        EXPECT_EQ(list.Devices.size(), 1u);
    }
}

// A thousand files of 64 to 263 bytes each, made by another formula with the same '[' scrub. Load
// must report each file once and still find the one real device.
TEST(FlashDeviceList, AFolderOfAThousandGarbageFilesEndsInOneReportEach) {
    TempFolder dir;
    for (int i = 0; i < 1000; ++i) {
        std::string garbage(64 + i % 200, '\0');
        for (size_t k = 0; k < garbage.size(); ++k)
            garbage[k] = static_cast<char>((i * 131 + k * 7) % 251 == '[' ? 0 : (i * 131 + k * 7) % 251);
        // Four zero-padded digits keep the files in numeric order and before zz.ini.
        char name[32];
        std::snprintf(name, sizeof name, "junk%04d.ini", i);
        dir.write(name, garbage);
    }
    dir.write("zz.ini", "[GENERAL]\nNAME=real\n");
    FlashDeviceList list;
    std::vector<FlashFileError> errors;
    {
        // The guard's scope covers only the Load call, not the writing of the thousand files.
        const testing_support::HangGuard guard(60);
        errors = list.Load(dir.path());
    }
    EXPECT_EQ(errors.size(), 1000u);
    ASSERT_EQ(list.Devices.size(), 1u);
    EXPECT_EQ(list.Devices[0].Name, "real");
}

// The driver packs its sequences from the first entry: numbers skipped in the file shift the later ones
// down, a repeated section counts once (the first), and numbers past 14 are not read. A file numbered
// without gaps, as the tools write it, keeps entry n at [SEQUENCEn].
TEST(ReadFlashDeviceIni, DriverSequencesWithGapsAndRepeatsArePacked) {
    // Control A is index 0 and control B is index 1 in every case below.
    const std::string head =
        "[GENERAL]\nNAME=ISP\n[IN_SYSTEM]\nRANGE=0x0000-0x7FFF\n[CONTROLS]\nA=0x90.1\nB=0xA0.2\n";
    struct Case {
        const char *what;
        std::string sequences;
        std::vector<ControlSequenceType> entries;
    };
    // In the gaps case, SEQUENCE1, 4 and 14 become entries 0, 1 and 2. The second [SEQUENCE2] is
    // ignored and SEQUENCE15 is never read. A step naming the unknown control C is skipped, so
    // [SEQUENCE1] becomes entry 0.
    const Case cases[] = {
        {"numbered_without_gaps",
         "[SEQUENCE0]\nALWAYS=A=1\n[SEQUENCE1]\nRANGE=B=0\n[SEQUENCE2]\nABOVE=A=0\n",
         {{SEQ_ALWAYS, 0, 1}, {SEQ_RANGE, 1, 0}, {SEQ_ABOVE, 0, 0}}},
        {"gaps",
         "[SEQUENCE1]\nALWAYS=A=1\n[SEQUENCE4]\nRANGE=B=0\n[SEQUENCE14]\nABOVE=B=1\n",
         {{SEQ_ALWAYS, 0, 1}, {SEQ_RANGE, 1, 0}, {SEQ_ABOVE, 1, 1}}},
        {"repeat_and_past_14",
         "[SEQUENCE0]\nALWAYS=A=1\n[SEQUENCE2]\nRANGE=B=1\n[SEQUENCE2]\nABOVE=A=0\n[SEQUENCE15]\nALWAYS=B="
         "1\n",
         {{SEQ_ALWAYS, 0, 1}, {SEQ_RANGE, 1, 1}}},
        {"unknown_control_skipped", "[SEQUENCE0]\nALWAYS=C=1\n[SEQUENCE1]\nABOVE=B=1\n", {{SEQ_ABOVE, 1, 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        FlashDeviceType d;
        std::string error;
        ASSERT_TRUE(
            ReadFlashDeviceIni(dir.write("isp.ini", head + c.sequences), kDriverFlashProfile, d, error))
            << error;
        EXPECT_EQ(d.InSystem.Sequences, c.entries);
    }
}

// A fifo and a link to /dev/zero would block or never end if they were read as files. Load must
// skip them with no error, while a link to a regular device file is loaded.
TEST(FlashDeviceList, EntriesThatAreNoRegularFileAreSkipped) {
    TempFolder dir;
    ASSERT_EQ(::mkfifo((dir.path() / "a.ini").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", dir.path() / "b.ini");
    dir.write("c.ini", "[GENERAL]\nNAME=last\n");
    fs::create_symlink("c.ini", dir.path() / "d.ini"); // a link to a device file is one
    FlashDeviceList list;
    std::vector<FlashFileError> errors;
    {
        const testing_support::HangGuard guard;
        errors = list.Load(dir.path());
    }
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(list.Devices.size(), 2u);
    EXPECT_EQ(list.Devices[0].FileName, "c.ini");
    EXPECT_EQ(list.Devices[1].FileName, "d.ini");
}

TEST(FlashDeviceList, OrderCaseAndLookup) {
    TempFolder dir;
    dir.write("b.INI", "[GENERAL]\nNAME=b\n");
    dir.write("a.ini", "[GENERAL]\nNAME=a\n");
    dir.write("C.Ini", "[GENERAL]\nNAME=Dev\n");
    dir.write("x.txt", "[GENERAL]\nNAME=x\n");
    fs::create_directory(dir.path() / "d.ini");
    FlashDeviceList list;
    list.Current = 5;
    list.Clear();
    EXPECT_EQ(list.Current, -1);
    EXPECT_TRUE(list.Load(dir.path()).empty());
    ASSERT_EQ(list.Devices.size(), 3u);
    EXPECT_EQ(list.Devices[0].FileName, "C.Ini");
    EXPECT_EQ(list.Devices[1].FileName, "a.ini");
    EXPECT_EQ(list.Devices[2].FileName, "b.INI");
    EXPECT_EQ(list.FindByName("Dev"), 0);
    EXPECT_EQ(list.FindByName("dev"), -1) << "names compare case-sensitively";
    list.Load(dir.path());
    // Load does not clear the list: a second load of the same three files gives 3 + 3 = 6 devices.
    EXPECT_EQ(list.Devices.size(), 6u) << "loading appends";
    EXPECT_TRUE(FlashDeviceList().Load(dir.path() / "missing").empty());
}

// Saving over an existing file rewrites only the keys that changed and keeps comments, unknown
// keys and CR LF. The single region 4096 × 32 is written as REGION_SIZE=16 (4096 / 256) with
// ERASE_BLOCK=1. The [ERASE_BLOCK_1] section stays as it was.
TEST(SaveFlashDeviceIni, KeepsEverythingElseAndCopiesOnRename) {
    TempFolder dir;
    const std::string original =
        "; my device\r\n[GENERAL]\r\nNAME=Old\r\nEXTRA=keep me\r\n[GEOMETRY]\r\nSIZE=16\r\nERASE_BLOCK=2\r\n"
        "[ERASE_BLOCK_0]\r\nREGION_NUMBER=1\r\nREGION_SIZE=1\r\n[ERASE_BLOCK_1]\r\nREGION_NUMBER=3\r\nREGION_"
        "SIZE=4\r\n"
        "[COMMANDS]\r\nRESET=-0x0 -#0xF0\r\n";
    dir.write("old.ini", original);
    FlashDeviceList list;
    ASSERT_TRUE(list.Load(dir.path()).empty());
    FlashDeviceType edit = list.Devices[0];
    edit.Size = 17;
    edit.EraseRegions = {{4096, 32}};
    ASSERT_EQ(SaveFlashDeviceIni(dir.path(), list.Devices[0], edit), "");
    EXPECT_EQ(
        dir.read("old.ini"),
        "; my device\r\n[GENERAL]\r\nNAME=Old\r\nEXTRA=keep me\r\n[GEOMETRY]\r\nSIZE=17\r\nERASE_BLOCK=1\r\n"
        "[ERASE_BLOCK_0]\r\nREGION_NUMBER=32\r\nREGION_SIZE=16\r\n[ERASE_BLOCK_1]\r\nREGION_NUMBER=3\r\n"
        "REGION_SIZE=4\r\n[COMMANDS]\r\nRESET=-0x0 -#0xF0\r\n");

    // A new name writes a new file, "<Name>.INI", copied from the old one, and stores that file
    // name in the edited device. The old file is left unchanged, so reloading the folder finds two
    // devices.
    const std::string before = dir.read("old.ini");
    FlashDeviceType renamed = edit;
    renamed.Name = "New";
    ASSERT_EQ(SaveFlashDeviceIni(dir.path(), edit, renamed), "");
    EXPECT_EQ(renamed.FileName, "New.INI");
    EXPECT_EQ(dir.read("old.ini"), before) << "the old file stays as it was";
    FlashDeviceList again;
    ASSERT_TRUE(again.Load(dir.path()).empty());
    ASSERT_EQ(again.Devices.size(), 2u);
    EXPECT_EQ(again.Devices[again.FindByName("New")].EraseRegions, edit.EraseRegions);
    EXPECT_NE(dir.read("New.INI").find("EXTRA=keep me"), std::string::npos);
}

TEST(SaveFlashDeviceIni, RefusesUnsafeNamesAndOtherDevicesFiles) {
    TempFolder dir;
    dir.write("a.ini", "[GENERAL]\nNAME=A\n");
    dir.write("B.INI", "[GENERAL]\nNAME=B\n");
    FlashDeviceList list;
    list.Load(dir.path());
    const std::string bBefore = dir.read("B.INI");
    const FlashDeviceType &a = list.Devices[list.FindByName("A")];
    // An empty name, dot names, path separators and a tab must each be refused with a message,
    // before any file is written.
    for (const char *name : {"", ".", "..", "../evil", "a/b", "a\\b", "tab\tname"}) {
        FlashDeviceType edit = a;
        edit.Name = name;
        EXPECT_NE(SaveFlashDeviceIni(dir.path(), a, edit), "") << name;
    }
    FlashDeviceType edit = a;
    edit.Name = "B";
    // B.INI already holds device B, so saving A under the name B is refused and B's file stays
    // byte for byte the same.
    EXPECT_EQ(SaveFlashDeviceIni(dir.path(), a, edit), "The file B.INI belongs to another flash device.");
    EXPECT_EQ(dir.read("B.INI"), bBefore);
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "evil.INI"));
}

// A copy saved under a new name reads back under the driver profile with the same commands,
// status, geometry, ids, in-system settings and timeout.
TEST(SaveFlashDeviceIni, DriverWritesAFullNewFileThatReadsBack) {
    TempFolder dir;
    FlashDeviceType d;
    std::string error;
    ASSERT_TRUE(ReadFlashDeviceIni(dir.write("src.ini", kRichFile), kDriverFlashProfile, d, error)) << error;
    FlashDeviceType copy = d;
    copy.Name = "Copy";
    ASSERT_EQ(SaveFlashDeviceIni(dir.path(), d, copy, kDriverFlashProfile), "");
    FlashDeviceType back;
    ASSERT_TRUE(ReadFlashDeviceIni(dir.path() / "Copy.INI", kDriverFlashProfile, back, error)) << error;
    EXPECT_EQ(back.Commands, d.Commands) << "control steps are written back too";
    EXPECT_EQ(back.Status, d.Status);
    EXPECT_EQ(back.EraseRegions, d.EraseRegions);
    EXPECT_EQ(back.ManufacturerId, d.ManufacturerId);
    EXPECT_EQ(back.DeviceId, d.DeviceId);
    EXPECT_EQ(back.InSystem, d.InSystem) << "a new name starts from a copy of the device's file";
    EXPECT_EQ(back.Timeout, d.Timeout);

    // A device that has no file yet: a header, its commands and its ready test.
    FlashDeviceType orphan = d;
    // With no file name there is no file to copy from. The writer must build a full file, starting
    // with its header, that reads back with the same commands and ready test.
    orphan.FileName.clear();
    FlashDeviceType fresh = orphan;
    fresh.Name = "Fresh";
    ASSERT_EQ(SaveFlashDeviceIni(dir.path(), orphan, fresh, kDriverFlashProfile), "");
    ASSERT_TRUE(ReadFlashDeviceIni(dir.path() / "Fresh.INI", kDriverFlashProfile, back, error)) << error;
    EXPECT_EQ(back.Commands, d.Commands) << "control steps are written back too";
    EXPECT_EQ(back.Status, d.Status);
    EXPECT_EQ(dir.read("Fresh.INI").rfind("; Flash device", 0), 0u) << "a new file starts with its header";
}

// Runs a command's bus cycles on the chip the way the flash engine does (reads collected).
std::vector<uint8_t> RunSteps(qlbsim::FlashChip &chip, const SequenceTableType &steps, uint32_t target,
                              uint8_t data) {
    // Runs each step kind on the chip as a bus cycle. The address comes from the step or from
    // target, and the data from the step or from data. Kinds not listed do nothing here.
    std::vector<uint8_t> reads;
    for (const FlashStepType &s : steps) {
        switch (s.Kind) {
        case FS_WRITE_CONST:
            chip.write(s.Address, s.Data);
            break;
        case FS_WRITE_CONST_TARGET:
            chip.write(target, s.Data);
            break;
        case FS_WRITE_DATA:
            chip.write(target, data);
            break;
        case FS_READ_FIXED:
            reads.push_back(chip.read(s.Address));
            break;
        case FS_READ_TARGET:
            reads.push_back(chip.read(target));
            break;
        }
    }
    return reads;
}

TEST(SampleFlashDevices, LoadUnderBothProfilesAndDriveTheChipModel) {
    // Every sample file must load without a report under both profiles, and at least four devices
    // must be found.
    const fs::path folder = fs::path(VEXO_SOURCE_DATA_DIR) / "FLASH";
    for (const FlashFileProfile *profile : {&kVexoFlashProfile, &kDriverFlashProfile}) {
        FlashDeviceList list(*profile);
        EXPECT_TRUE(list.Load(folder).empty());
        EXPECT_GE(list.Devices.size(), 4u);
    }
    FlashDeviceList list;
    list.Load(folder);
    for (const FlashDeviceType &d : list.Devices) {
        SCOPED_TRACE(d.Name);
        std::vector<uint32_t> sectors;
        // Each region adds Number sectors of Size bytes, so sectors lists every sector in address
        // order.
        for (const EraseRegionType &r : d.EraseRegions)
            sectors.insert(sectors.end(), r.Number, r.Size);
        uint64_t total = 0;
        for (uint32_t s : sectors)
            total += s;
        // The sectors must add up to exactly 2^Size bytes.
        EXPECT_EQ(total, uint64_t(1) << d.Size) << "the sectors cover the device";
        qlbsim::FlashChipConfig config{d.ManufacturerId, d.DeviceId, d.Size, sectors, 2};
        if (d.ManufacturerName == "INTEL") config.kind = qlbsim::FlashChipConfig::Kind::Intel;
        qlbsim::FlashChip chip(config);
        // Looks up a command by id and returns its steps. If the command is absent, a failure is
        // recorded and at() throws.
        auto command = [&](FlashCommandId id) -> const SequenceTableType & {
            uint8_t i = d.FindCommand(id);
            EXPECT_NE(i, FC_ABSENT);
            return d.Commands.at(i).Steps;
        };
        EXPECT_EQ(RunSteps(chip, command(FC_MANUFACTURE_ID), 0, 0), std::vector<uint8_t>{d.ManufacturerId});
        RunSteps(chip, command(FC_RESET), 0, 0);
        EXPECT_EQ(RunSteps(chip, command(FC_DEVICE_ID), 0, 0), std::vector<uint8_t>{d.DeviceId});
        RunSteps(chip, command(FC_RESET), 0, 0);
        // Five bytes into the second sector, so the sector erase at sectors[0] below must clear
        // it.
        const uint32_t a = sectors[0] + 5;
        RunSteps(chip, command(FC_PROGRAM), a, 0x3C);
        // Ready once two consecutive status reads agree.
        int reads = 0;
        // Polls the ready test until two reads in a row agree, allowing at most 10 pairs that
        // differ.
        while (RunSteps(chip, d.Status.Steps, a, 0)[0] != RunSteps(chip, d.Status.Steps, a, 0)[0])
            ASSERT_LT(++reads, 10);
        EXPECT_EQ(chip.cells()[a], 0x3C);
        RunSteps(chip, command(FC_SECTOR_ERASE), sectors[0], 0);
        // Completes the erase the chip still has pending, so the cell can be checked afterwards.
        chip.finish();
        EXPECT_EQ(chip.cells()[a], 0xFF);
        // Writes 0 at address 0 so that the following erase has a programmed cell to clear.
        RunSteps(chip, command(FC_PROGRAM), 0, 0x00);
        chip.finish();
        // A device without CHIP_ERASE is reset and then has its first sector erased at address 0,
        // which still covers cell 0.
        if (d.FindCommand(FC_CHIP_ERASE) == FC_ABSENT) { // the Intel part erases block by block
            RunSteps(chip, command(FC_RESET), 0, 0);
            RunSteps(chip, command(FC_SECTOR_ERASE), 0, 0);
        } else {
            RunSteps(chip, command(FC_CHIP_ERASE), 0, 0);
        }
        chip.finish();
        EXPECT_EQ(chip.cells()[0], 0xFF);
        // One sector erase plus one chip or first-sector erase makes two.
        EXPECT_EQ(chip.eraseCount(), 2u);
    }
}

} // namespace
