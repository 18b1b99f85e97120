/*
 * Builds what the download tests share. TempFolder creates a unique directory under /tmp and
 * deletes it, with everything in it, when destroyed. ConfigHome also points XDG_CONFIG_HOME at its
 * own directory, so the driver's settings are read from an empty place. ChipBoard gives the
 * simulated board a default flash chip, and IntelBoard turns that chip into one with Intel IDs and
 * lockable sectors. Options, FlashOutputs and TwoRunImage build the option string, the flash-mode
 * texts and the image the tests compare against.
 */
#include "tests/agdi/flash_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace agditest {

// Its maker and device bytes are the ones the simulated default chip answers. One test replaces
// the DEVICE value to break this match.
const char *const kJedecDevice = "[GENERAL]\nMANUFACTURE=0xBF\nDEVICE=0xB5\nNAME=SST39SF010A\nTIMEOUT=3000\n"
                                 "[GEOMETRY]\nSIZE=17\nERASE_BLOCK=1\n"
                                 "[ERASE_BLOCK_0]\nREGION_SIZE=16\nREGION_NUMBER=32\n"
                                 "[COMMANDS]\n"
                                 "RESET=-0x5555 -#0xAA -0x2AAA -#0x55 -0x5555 -#0xF0\n"
                                 "PROGRAM=-0x5555 -#0xAA -0x2AAA -#0x55 -0x5555 -#0xA0 -ADDR -#WR\n"
                                 "SECTOR_ERASE=-0x5555 -#0xAA -0x2AAA -#0x55 -0x5555 -#0x80 -0x5555 -#0xAA "
                                 "-0x2AAA -#0x55 -ADDR -#0x30\n"
                                 "CHIP_ERASE=-0x5555 -#0xAA -0x2AAA -#0x55 -0x5555 -#0x80 -0x5555 -#0xAA "
                                 "-0x2AAA -#0x55 -0x5555 -#0x10\n"
                                 "MANUFACTURE_ID=-0x5555 -#0xAA -0x2AAA -#0x55 -0x5555 -#0x90 -0x0000 -#RD\n"
                                 "DEVICE_ID=-0x5555 -#0xAA -0x2AAA -#0x55 -0x5555 -#0x90 -0x0001 -#RD\n"
                                 "[STATUS]\nREADY_SEQ=-ADDR -#RD\nREADY_OPR=XOR\nREADY_VAL=0x00\n";

// The maker and device bytes here are the ones IntelBoard gives its chip.
const char *const kIntelDevice = "[GENERAL]\nMANUFACTURE=0x89\nDEVICE=0x9C\nNAME=Blocks\nTIMEOUT=3000\n"
                                 "[GEOMETRY]\nSIZE=17\nERASE_BLOCK=2\n"
                                 "[ERASE_BLOCK_0]\nREGION_SIZE=8\nREGION_NUMBER=4\n"
                                 "[ERASE_BLOCK_1]\nREGION_SIZE=16\nREGION_NUMBER=30\n"
                                 "[COMMANDS]\n"
                                 "RESET=-0x0000 -#0x50 -0x0000 -#0xFF\n"
                                 "PROGRAM=-ADDR -#0x40 -ADDR -#WR\n"
                                 "SECTOR_ERASE=-ADDR -#0x20 -ADDR -#0xD0\n"
                                 "MANUFACTURE_ID=-0x0000 -#0x90 -0x0000 -#RD\n"
                                 "DEVICE_ID=-0x0000 -#0x90 -0x0001 -#RD\n"
                                 "CLR_BLOCK_LOCK=-ADDR -#0x60 -ADDR -#0xD0\n"
                                 "SET_BLOCK_LOCK=-ADDR -#0x60 -ADDR -#0x01\n"
                                 "READ_END=-ADDR -#0xFF\n"
                                 "[STATUS]\nREADY_SEQ=-ADDR -#0x70 -ADDR -#RD\nREADY_VAL=0x80\n";

TempFolder::TempFolder() {
    // mkdtemp fills in the trailing XXXXXX in place and creates the directory. The blank in the
    // path tests the quoting of -MD.
    char pattern[] = "/tmp/drvflash XXXXXX"; // a blank in the path on purpose
    path_ = ::mkdtemp(pattern);
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails or the folder
    // is already gone.
    std::filesystem::remove_all(path_, ec);
}

// The TempFolder base is built first, so path() already exists. The last argument 1 overwrites any
// earlier value of the variable.
ConfigHome::ConfigHome() {
    ::setenv("XDG_CONFIG_HOME", path().c_str(), 1);
}

void TempFolder::write(const std::string &name, const std::string &text) const {
    // Binary mode writes the text unchanged and replaces any existing file. The temporary stream
    // flushes and closes at the end of the statement.
    std::ofstream(path_ / name, std::ios::binary) << text;
}

// Reads the whole file in binary mode. A missing file gives an empty string.
std::string TempFolder::read(const std::string &name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

qlbsim::BoardConfig ChipBoard(const std::string &firmware) {
    qlbsim::BoardConfig config;
    config.version = firmware;
    // Engages the optional chip with its default configuration; IntelBoard edits it through this
    // optional.
    config.flash = qlbsim::FlashChipConfig{};
    return config;
}

qlbsim::BoardConfig IntelBoard(const std::string &firmware, std::vector<uint32_t> locked) {
    qlbsim::BoardConfig config = ChipBoard(firmware);
    config.flash->kind = qlbsim::FlashChipConfig::Kind::Intel;
    config.flash->manufacturerId = 0x89;
    config.flash->deviceId = 0x9C;
    config.flash->sectorSizes = {0x800, 0x800, 0x800, 0x800};
    config.flash->lockedSectors = std::move(locked);
    return config;
}

std::string Options(uint32_t flags, const TempFolder &folder, const std::string &file) {
    return "-U1 -T1 -O" + std::to_string(flags) + " -MF" + file + " -MD\"" + folder.path().string() + "\"";
}

std::vector<std::string> FlashOutputs(const agdihost::AgdiHost &host) {
    std::vector<std::string> out;
    // Keeps only the flash-mode texts, in the order the host received them. Other output is
    // ignored.
    for (const agdihost::Output &o : host.outputs())
        if (o.wParam == AG_MSG_FLASHOUT) out.push_back(o.text);
    return out;
}

// The bytes are truncated to 8 bits: a[37] = 37 * 7 + 1 = 260, stored as 4. The default second run
// covers 0x3000..0x4387, across a 4 KB sector boundary.
std::vector<agdihost::HexRecord> TwoRunImage(uint32_t second, size_t secondLength) {
    std::vector<uint8_t> a(300), b(secondLength);
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = static_cast<uint8_t>(i * 7 + 1);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<uint8_t>(i * 13 + 5);
    return {{0x0100, a}, {second, b}};
}

} // namespace agditest
