// SDCC programs in the simulator driven through the register windows as a user drives them: port 1
// pins pulled low by the port window's pin boxes, T0 edges and the gate input clicked in the timer 0
// window, and a data breakpoint on SBUF set in the SFR map window's editor.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/temp_folder.h"
#include "tests/support/run_command.h"

namespace regwin_program_test {

namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;

fs::path SourceDir() {
    return fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
}

std::string Quoted(const fs::path &path) {
    return "'" + path.string() + "'";
}

// An address as winview takes and prints it.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", unsigned(value));
    return text;
}

// A code symbol's address from an SDCC map file, or 0.
uint32_t SymbolAddress(const fs::path &map, const std::string &symbol) {
    std::ifstream in(map);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string space, address, name;
        if (fields >> space >> address >> name && space == "C:" && name == symbol)
            return uint32_t(std::stoul(address, nullptr, 16));
    }
    return 0;
}

// The data records of an Intel hex file as one code image.
std::map<uint32_t, uint8_t> CodeImage(const fs::path &ihx) {
    std::map<uint32_t, uint8_t> code;
    std::ifstream in(ihx);
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 11 || line[0] != ':' || line.substr(7, 2) != "00") continue;
        const unsigned count = std::stoul(line.substr(1, 2), nullptr, 16);
        const uint32_t address = std::stoul(line.substr(3, 4), nullptr, 16);
        for (unsigned i = 0; i < count; ++i)
            code[address + i] = uint8_t(std::stoul(line.substr(9 + 2 * i, 2), nullptr, 16));
    }
    return code;
}

// A byte of winview's IRAM= or SFR= dump (SFR: from 0x80).
uint8_t DumpByte(const std::string &dump, uint32_t index) {
    return uint8_t(std::stoul(dump.substr(2 * index, 2), nullptr, 16));
}

class RegwinProgram : public testing::Test {
  protected:
    // Copies the files of a program and its project into the scratch folder.
    void CopyProgram(const fs::path &from, const std::vector<std::string> &names) {
        for (const std::string &name : names)
            fs::copy_file(from / name, folder / name);
    }

    std::map<std::string, std::string> Run(const std::string &project, const std::string &actions) {
        run = testing_support::RunCommand(std::string(WINVIEW_EXE) + " " + Quoted(folder / project) +
                                          " --core-dir " + Quoted(SourceDir() / "data/INI") + " " + actions +
                                          " --dump 2>&1");
        return testing_support::OutputKeys(run.Output);
    }

    TempFolder folder;
    testing_support::CommandRun run;
};

// The pins program stops in sync() before each change of its inputs. The user changes them through
// the windows only: the pin boxes of port 1 (ticked: high), T0 and the gate input of timer 0.
TEST_F(RegwinProgram, PinsClickedInTheWindowsAreWhatTheProgramReads) {
    const fs::path pins = SourceDir() / "tests/model/fixtures/pins";
    CopyProgram(pins, {"pins.ihx", "pins.cdb"});
    fs::copy_file(SourceDir() / "tests/support/winview/fixtures/pins.vexo", folder / "pins.vexo");
    const uint32_t sync = SymbolAddress(pins / "pins.map", "_sync");
    const uint32_t done = SymbolAddress(pins / "pins.map", "_done");
    ASSERT_NE(sync, 0u);
    ASSERT_NE(done, 0u);

    auto clickPins = [](std::initializer_list<int> pins) {
        std::string clicks;
        for (int pin : pins)
            clicks += " --click TPort1Form.Port1_P" + std::to_string(pin);
        return clicks;
    };
    const std::string next = " --step 1 --run-to " + Hex(sync);
    std::string actions = "--open TPort1Form --open TTimer0Form --run-to " + Hex(sync);
    actions += clickPins({4, 5, 6, 7}); // pins 0x0F
    // The program left latch bits 7 and 0 low: their boxes follow the latch, so pin 7 rises at the
    // next stop, when the latch is 0xFF again.
    actions += next + clickPins({4, 5, 6});       // 0x7F
    actions += next + clickPins({7, 1, 3, 4, 6}); // 0xA5
    actions += next + clickPins({1, 3, 4, 6});    // 0xFF
    for (int edge = 0; edge < 6; ++edge)          // T0 low, high, low, ...
        actions += next + " --click TTimer0Form.T0_pin";
    actions += next + " --click TTimer0Form.GATE0_pin"; // the gate input high (it starts low)
    actions += next + " --click TTimer0Form.GATE0_pin"; // then low
    actions += " --step 1 --run-to " + Hex(done);

    auto keys = Run("pins.vexo", actions);
    ASSERT_EQ(run.Status, 0) << run.Output;
    ASSERT_EQ(keys["stop"], "until") << run.Output;
    const std::string &iram = keys["IRAM"];
    ASSERT_EQ(iram.size(), 512u) << run.Output;
    std::vector<uint8_t> seen, counts;
    for (uint32_t a = 0x30; a < 0x37; ++a)
        seen.push_back(DumpByte(iram, a));
    for (uint32_t a = 0x40; a < 0x46; ++a)
        counts.push_back(DumpByte(iram, a));
    // Moves, a bit test and ANL A read the latch AND the pins; the read-modify-writes keep to the
    // latch (0x7E).
    EXPECT_EQ(seen, (std::vector<uint8_t>{0x0F, 0, 0x0C, 0x7E, 0xA5, 1, 0xFF})) << run.Output;
    EXPECT_EQ(DumpByte(keys["SFR"], 0x90 - 0x80), 0xFF);
    // Each falling edge clicked counts once in counter mode, a rising one never.
    EXPECT_EQ(counts, (std::vector<uint8_t>{1, 1, 2, 2, 3, 3})) << run.Output;
    // The gate input holds timer 0 while high and lets it count once clicked low.
    EXPECT_EQ(DumpByte(iram, 0x48), 0) << run.Output;
    EXPECT_GT(DumpByte(iram, 0x49), 0) << run.Output;
    // The windows show the levels the user left.
    EXPECT_EQ(keys["PortPins"].substr(8, 8), "11111111");
    EXPECT_EQ(keys["TTimer0Form.GATE0_pin"], "0");
}

// The instructions that write a direct address with MOV, as (opcode, length, offset of the address).
struct DirectWrite {
    uint8_t first, last; // opcodes
    unsigned length, at;
};
constexpr DirectWrite DirectWrites[] = {
    {0xF5, 0xF5, 2, 1}, // MOV dir,A
    {0x88, 0x8F, 2, 1}, // MOV dir,Rn
    {0x86, 0x87, 2, 1}, // MOV dir,@Ri
    {0x75, 0x75, 3, 1}, // MOV dir,#data
    {0x85, 0x85, 3, 2}, // MOV dir,dir (source first)
};

// The SFR editor of SBUF, opened from the SFR map window: its write breakpoint stops a run right
// after the first write of SBUF, the MOV in send().
TEST_F(RegwinProgram, BreakpointOnSbufStopsARunAtTheWrite) {
    const fs::path walks = SourceDir() / "tests/main/fixtures";
    CopyProgram(walks, {"walks.ihx", "walks.cdb", "walks.c", "walks.vexo"});
    const std::map<uint32_t, uint8_t> code = CodeImage(walks / "walks.ihx");
    const uint32_t send = SymbolAddress(walks / "walks.map", "Fwalks$send$0$0");
    const uint32_t sendEnd = SymbolAddress(walks / "walks.map", "XFwalks$send$0$0");
    ASSERT_LT(send, sendEnd);
    auto byte = [&code](uint32_t address) { return code.count(address) ? code.at(address) : -1; };
    std::vector<uint32_t> after; // the address after each MOV into SBUF in send()
    for (uint32_t address = send; address < sendEnd; ++address)
        for (const DirectWrite &mov : DirectWrites)
            if (byte(address) >= mov.first && byte(address) <= mov.last && byte(address + mov.at) == 0x99)
                after.push_back(address + mov.length);
    ASSERT_EQ(after.size(), 1u);

    auto keys = Run("walks.vexo", "--open TSfrForm --cell TSfrForm=0x99 --dblclick TSfrForm.grid "
                                  "--click TSfrEditForm.SoftWrite --click TSfrEditForm.OkButton --run");
    ASSERT_EQ(run.Status, 0) << run.Output;
    EXPECT_EQ(keys["SfrBreakpoints"], "0x99:W:0x00") << run.Output;
    EXPECT_EQ(keys["stop"], "break") << run.Output;
    EXPECT_EQ(keys["PC"], Hex(after[0])) << run.Output;
}

} // namespace

} // namespace regwin_program_test
