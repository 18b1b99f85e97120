#pragma once
// What the driver's flash download tests share: a JEDEC device file that matches the simulated board's
// default chip, a scratch folder with a blank in its path, a board with a chip, the option string of a
// download and the texts the driver wrote to the output window during it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/agdi/board_server.h"

namespace agditest {

// The download steps of the option string's -O flags.
constexpr uint32_t kChipErase = 0x10, kSectorErase = 0x20, kProgram = 0x200, kVerify = 0x400,
                   kSetLock = 0x800, kReadId = 0x1000, kClearLock = 0x2000, kBlankCheck = 0x4000;

// A JEDEC chip of 128 KB in 4 KB sectors, as the simulated board's chip answers.
extern const char *const kJedecDevice;
// An Intel chip of 128 KB: four 2 KB blocks, then thirty of 4 KB, with lock commands; its status
// through 0x70, the array again through 0xFF.
extern const char *const kIntelDevice;

class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    const std::filesystem::path &path() const { return path_; }
    void write(const std::string &name, const std::string &text) const;
    std::string read(const std::string &name) const;

  private:
    std::filesystem::path path_;
};

// A scratch folder that is the driver's profile folder (XDG_CONFIG_HOME) from its construction on.
class ConfigHome : public TempFolder {
  public:
    ConfigHome();
};

qlbsim::BoardConfig ChipBoard(const std::string &firmware);
// The Intel chip of kIntelDevice, with these sectors locked at start.
qlbsim::BoardConfig IntelBoard(const std::string &firmware, std::vector<uint32_t> locked = {});

// "-U1 -T1 -O<flags> -MF<file> -MD"<folder>"".
std::string Options(uint32_t flags, const TempFolder &folder, const std::string &file = "SST.ini");

// A program of two runs of bytes: 300 at 0x0100, then `secondLength` at `second` (by default across a
// sector boundary).
std::vector<agdihost::HexRecord> TwoRunImage(uint32_t second = 0x3000, size_t secondLength = 5000);

// The texts of wParam 6 (flash mode), in order.
std::vector<std::string> FlashOutputs(const agdihost::AgdiHost &host);

} // namespace agditest
