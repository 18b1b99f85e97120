/*
 * Helpers for the debug-information tests build fixture paths under DEBUGINFO_FIXTURES, read Intel
 * HEX images, run simrun through the shell and find tagged stop lines in sources. DebugInfoTest
 * resets the global model before and after each test and gives each test its own scratch folder
 * under the temp directory. ClearReaderTables empties only what the loaders fill.
 * ExpectDebugSymbols checks DebugSymbols against expected rows in order.
 */
#include "test_support.h"

#include <fstream>

#include <unistd.h>

#include "app/debuginfo/DebugInfo.h"
#include "app/model/GlobalReset.h"
#include "app/model/vars.h"
#include "tests/support/run_command.h"

std::string FixturePath(const std::string &relative) {
    return std::string(DEBUGINFO_FIXTURES) + "/" + relative;
}

static unsigned HexByte(const std::string &line, std::size_t at) {
    return std::stoul(line.substr(at, 2), nullptr, 16);
}

std::vector<std::uint8_t> ReadIhxImage(const std::string &path) {
    std::ifstream in(path);
    std::vector<std::uint8_t> image;
    std::string line;
    unsigned upper = 0;
    while (std::getline(in, line)) {
        // Eleven characters is the shortest record: the colon, count, address, type and checksum
        // fields.
        if (line.size() < 11 || line[0] != ':') continue;
        unsigned count = HexByte(line, 1), address = HexByte(line, 3) << 8 | HexByte(line, 5),
                 type = HexByte(line, 7);
        // A type 4 record sets the upper 16 address bits for the data records that follow. With
        // upper 0x0001, a byte at record address 0x2000 lands at 0x12000.
        if (type == 4) upper = HexByte(line, 9) << 8 | HexByte(line, 11);
        if (type != 0) continue;
        for (unsigned i = 0; i < count; ++i) {
            std::size_t a = (std::size_t(upper) << 16) + address + i;
            // The image grows to the end of the byte's 256-byte page. For example, a = 0x12345
            // resizes it to 0x12400. It never shrinks, and any gap stays zero.
            if (a >= image.size()) image.resize(a / 256 * 256 + 256);
            image[a] = std::uint8_t(HexByte(line, 9 + 2 * i));
        }
    }
    return image;
}

SimrunResult RunSimrun(const std::string &arguments) {
    const testing_support::CommandRun run =
        testing_support::RunCommand(std::string(SIMRUN_EXE) + " " + arguments + " 2>&1");
    return {run.Status, run.Output, testing_support::OutputKeys(run.Output)};
}

std::uint32_t StopLine(const std::string &source, const std::string &tag) {
    std::ifstream in(source);
    std::uint32_t number = 0;
    for (std::string text; std::getline(in, text);) {
        ++number;
        // The trailing space keeps tag "a" from matching "STOP:ab ". The first matching line wins,
        // and a file that cannot be opened gives 0.
        if (text.find("STOP:" + tag + " ") != std::string::npos) return number;
    }
    return 0;
}

std::vector<std::uint8_t> CodeBytes() {
    return CodeMemory.vec();
}

void ClearReaderTables() {
    ClearDebugInfo();
    BankTable = BankMemoryType{};
    CodeMemory = PrgMemType{};
    LineMap = SourceIndexTableType{};
    LineRecords = CommentsTableType{};
    ModuleTable.clear();
    PublicSymbols.clear();
}

void DebugInfoTest::SetUp() {
    ResetGlobalState();
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name =
        std::string(info->test_suite_name()) + "_" + info->name() + "_" + std::to_string(::getpid());
    for (char &c : name)
        if (c == '/') c = '_';
    dir_ = std::filesystem::temp_directory_path() / ("vexo_debuginfo_" + name);
    // Removing first clears anything left by an earlier run with the same name.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
}

void DebugInfoTest::TearDown() {
    std::filesystem::remove_all(dir_);
    ResetGlobalState();
}

std::string DebugInfoTest::Scratch(const std::string &name) const {
    return (dir_ / name).string();
}

std::string DebugInfoTest::WriteFile(const std::string &name, const std::vector<std::uint8_t> &bytes) const {
    std::ofstream out(Scratch(name), std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    // The stream is closed when out leaves scope, after this path is built, so the file is
    // complete by the time the caller uses it.
    return Scratch(name);
}

std::string DebugInfoTest::WriteText(const std::string &name, const std::string &text) const {
    std::ofstream out(Scratch(name), std::ios::binary);
    out << text;
    return Scratch(name);
}

std::vector<std::string> DebugInfoTest::Captions() const {
    std::vector<std::string> captions;
    for (const auto &m : messages_.Messages())
        captions.push_back(m.caption);
    return captions;
}

void ExpectDebugSymbols(const std::vector<SymbolRow> &expected) {
    // Stopping on a size mismatch keeps the loop from indexing past either vector. SCOPED_TRACE
    // then names the symbol in every failure.
    ASSERT_EQ(DebugSymbols.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto &s = DebugSymbols[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(s.Name, expected[i].name);
        EXPECT_EQ(s.Address, expected[i].address);
        EXPECT_EQ(s.TypeCode, expected[i].code);
        EXPECT_EQ(s.Space, expected[i].space);
        EXPECT_EQ(int(s.Module), expected[i].module);
        EXPECT_EQ(int(s.Scope), expected[i].scope);
        EXPECT_EQ(s.Depth, expected[i].depth);
    }
}
