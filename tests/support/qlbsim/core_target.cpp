/*
 * Adapts the simulator's process-wide model (CpuState, CodeMemory, XdataMemory, BankTable,
 * ProjectSettings) to the board-target interface, so the target holds no memory of its own beyond
 * the bank area. The constructor or openProject resets that global state and leaves code memory at
 * least 64 KB long. wireBanks, or a project that banks, may then record a bank area in area_, and
 * readCode, writeCode, readBankCode, reset and writeSfr all branch on it. step hands over to
 * SimStep, and accessed reads the read and written marks that the model keeps on IRAM cells, SFRs
 * and the last external-data access.
 */
#include "tests/support/qlbsim/core_target.h"

#include "app/model/BuiltinCore.h"
#include "app/model/GlobalReset.h"
#include "app/model/banking.h"
#include "app/model/hexfile.h"
#include "app/model/sim.h"
#include "app/model/simconfig.h"
#include "app/model/simstep.h"
#include "app/model/vars.h"
#include "tests/support/runstate/sim_project.h"

namespace qlbsim {

namespace {

constexpr uint32_t kSpace = 0x1000000; // 24-bit code and external data spaces

constexpr uint32_t kBankedBus = 0x10000; // a banked board's 16-bit code bus

// Extends the vector just enough that the address is a valid index; for example, size 10 and
// address 20 give size 21, and the new bytes are zero.
void Grow(std::vector<uint8_t> &memory, uint32_t address) {
    if (address >= memory.size()) memory.resize(address + 1);
}

// Does the same growth as Grow for a code image, then stores the byte.
void Put(PrgMemType &code, uint32_t address, uint8_t value) {
    if (address >= code.size()) code.resize(address + 1);
    code[address] = value;
}

} // namespace

CoreTarget::CoreTarget(uint8_t architecture) {
    ResetGlobalState();
    ProjectSettings.Architecture = architecture;
    ApplyBuiltinCore();
    CodeMemory.resize(0x10000);
    SimReset();
}

bool CoreTarget::loadProgram(const std::string &path, std::string &error) {
    platform::ReadReport read = ReadHexImage(path, CodeMemory);
    if (!read.Ok) error = read.Caption + ": " + read.Text;
    // A HEX image shorter than 64 KB is padded back to the 64 KB minimum, and this happens even
    // when the read failed.
    if (CodeMemory.size() < 0x10000) CodeMemory.resize(0x10000);
    return read.Ok;
}

bool CoreTarget::openProject(const std::string &project, const std::string &coreDir, std::string &error) {
    ResetGlobalState();
    error = runstate::OpenSimProject(project, coreDir, "qlbsim");
    UpdateSimConfig();
    if (CodeMemory.size() < 0x10000) CodeMemory.resize(0x10000);
    // The simulator's banks are whole images: the bank area is the whole code bus.
    if (ProjectSettings.Banking == 1 && BankTable.BankCount > 0) area_.emplace(0, kBankedBus);
    return error.empty();
}

// The checks run in order and only the first failing one sets the message. The bank count is the
// number of select values, limited to 255 because BankCount holds 8 bits.
bool CoreTarget::wireBanks(const BankWiring &wiring, std::string &error) {
    const size_t count = wiring.selectValues.size();
    if (banked())
        error = "the project banks the board already";
    else if (!IsPc16Bit())
        error = "a banked board needs an 8051 core (garret or arvel): its code bus has 16 bits";
    else if (wiring.selectSfr < 0x80)
        error = "the bank-select register must be an SFR (0x80 to 0xFF)";
    else if (wiring.areaStart >= wiring.areaEnd || wiring.areaEnd > kBankedBus)
        error = "the bank area must be A:B with A < B <= 0x10000";
    else if (count == 0 || count > 255)
        error = "a banked board has 1 to 255 banks";
    if (!error.empty()) return false;
    // The code loaded so far, resized to exactly the 64 KB bus, is the starting content of every
    // bank.
    PrgMemType image = CodeMemory.Detached();
    image.resize(kBankedBus);
    ClearBanks();
    BankTable.BankCount = uint8_t(count);
    BankTable.BankSelectSfr = wiring.selectSfr;
    BankTable.BankSelectValues = wiring.selectValues;
    // Every per-bank table is sized to the bank count, so each one can be indexed by bank number.
    BankTable.BankImages.resize(count);
    BankTable.BankExecutedMarks.resize(count);
    BankTable.BankLineMaps.resize(count);
    BankTable.BankLineRecords.resize(count);
    BankTable.BankSoftwareBreakpoints.resize(count);
    for (PrgMemType &bank : BankTable.BankImages)
        bank = image.Detached();
    ProjectSettings.Banking = 1;
    // Starts on bank 0, then checks the select register as it stands, before the simulator's
    // configuration is refreshed.
    CpuState.CurrentBank = 0;
    SelectBank(0);
    CheckBankSwitch();
    UpdateSimConfig();
    // area_ is set only at the end, so banked() stays false throughout the setup and turns true
    // only on success.
    area_.emplace(wiring.areaStart, wiring.areaEnd);
    return true;
}

void CoreTarget::reset() {
    CpuState.Pc = 0;
    for (CpuSfrType &sfr : CpuState.Sfr)
        sfr.Value = sfr.ResetValue;
    // The reset puts the select SFR back to its reset value, so the selected bank is checked
    // again.
    if (banked()) CheckBankSwitch();
}

// CodeMemory is the selected bank's image on a banked board.
uint8_t CoreTarget::readCode(uint32_t address) {
    // Bits 16 to 23 are not wired on a banked board, so 0x18000 reads 0x8000.
    if (banked()) address &= kBankedBus - 1;
    return address < CodeMemory.size() ? CodeMemory[address] : 0;
}

void CoreTarget::writeCode(uint32_t address, uint8_t value) {
    if (address >= kSpace) return;
    if (!banked()) {
        Put(CodeMemory, address, value);
        return;
    }
    address &= kBankedBus - 1;
    // A bank-area write goes to CodeMemory alone. A common-area write goes into every bank image,
    // so all banks share it.
    if (inArea(address)) {
        Put(CodeMemory, address, value);
        return;
    }
    for (PrgMemType &bank : BankTable.BankImages)
        Put(bank, address, value);
}

// An unbanked board and common-area addresses fall back to readCode. A bank-area address reads
// that bank's own image, and gives 0 for a bank number out of range or past the image's end.
uint8_t CoreTarget::readBankCode(unsigned bank, uint32_t address) {
    if (!banked()) return readCode(address);
    address &= kBankedBus - 1;
    if (!inArea(address)) return readCode(address);
    if (bank >= BankTable.BankImages.size()) return 0;
    const PrgMemType &image = BankTable.BankImages[bank];
    return address < image.size() ? image[address] : 0;
}

uint8_t CoreTarget::readIdm(uint8_t address) {
    return CpuState.Iram[address].Value;
}
void CoreTarget::writeIdm(uint8_t address, uint8_t value) {
    CpuState.Iram[address].Value = value;
}
uint8_t CoreTarget::readSfr(uint8_t address) {
    return SfrAt(address).Value;
}
void CoreTarget::writeSfr(uint8_t address, uint8_t value) {
    SfrAt(address).Value = value;
    // Any SFR write may have been to the select register, so the bank is checked after each one.
    if (banked()) CheckBankSwitch();
}

uint8_t CoreTarget::readXdm(uint32_t address) {
    // A read past the stored bytes gives 0 and does not grow the memory.
    return address < XdataMemory.Data.size() ? XdataMemory.Data[address] : 0;
}

void CoreTarget::writeXdm(uint32_t address, uint8_t value) {
    // Writes beyond the 24-bit space are dropped; otherwise the memory grows to hold the address.
    if (address >= kSpace) return;
    Grow(XdataMemory.Data.vec(), address);
    XdataMemory.Data[address] = value;
}

uint32_t CoreTarget::pc() {
    return CpuState.Pc;
}
void CoreTarget::setPc(uint32_t pc) {
    // An 8051 core has a 16-bit PC, so 0x12345 becomes 0x2345; other cores keep 24 bits.
    CpuState.Pc = pc & (IsPc16Bit() ? 0xFFFF : 0xFFFFFF);
}

void CoreTarget::step() {
    SimStep();
}

bool CoreTarget::accessed(Space space, uint32_t address, bool write) {
    switch (space) {
    case Space::Idm: {
        const IramCellType &cell = CpuState.Iram[address & 0xFF];
        return write ? cell.Written : cell.Read;
    }
    case Space::Sfr: {
        // Addresses below 0x80 are not SFRs and are never reported.
        if (address < 0x80) return false;
        const CpuSfrType &sfr = SfrAt(address);
        return write ? sfr.Written : sfr.Read;
    }
    case Space::Xdm:
        // Only the most recent external-data access is kept, so this matches only when that access
        // was to this very address.
        return XdataMemory.LastAddress == address && (write ? XdataMemory.Written : XdataMemory.Read);
    }
    return false;
}

} // namespace qlbsim
