#include "tests/support/qlbsim/core_target.h"

#include "app/model/BuiltinCore.h"
#include "app/model/GlobalReset.h"
#include "app/model/hexfile.h"
#include "app/model/sim.h"
#include "app/model/simconfig.h"
#include "app/model/simstep.h"
#include "app/model/vars.h"
#include "tests/support/runstate/sim_project.h"

namespace qlbsim {

namespace {

constexpr uint32_t kSpace = 0x1000000; // 24-bit code and external data spaces

void Grow(std::vector<uint8_t> &memory, uint32_t address) {
    if (address >= memory.size()) memory.resize(address + 1);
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
    if (CodeMemory.size() < 0x10000) CodeMemory.resize(0x10000);
    return read.Ok;
}

bool CoreTarget::openProject(const std::string &project, const std::string &coreDir, std::string &error) {
    ResetGlobalState();
    error = runstate::OpenSimProject(project, coreDir, "qlbsim");
    UpdateSimConfig();
    if (CodeMemory.size() < 0x10000) CodeMemory.resize(0x10000);
    return error.empty();
}

void CoreTarget::reset() {
    CpuState.Pc = 0;
    for (CpuSfrType &sfr : CpuState.Sfr)
        sfr.Value = sfr.ResetValue;
}

uint8_t CoreTarget::readCode(uint32_t address) {
    return address < CodeMemory.size() ? CodeMemory[address] : 0;
}

void CoreTarget::writeCode(uint32_t address, uint8_t value) {
    if (address >= kSpace) return;
    if (address >= CodeMemory.size()) CodeMemory.resize(address + 1);
    CodeMemory[address] = value;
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
}

uint8_t CoreTarget::readXdm(uint32_t address) {
    return address < XdataMemory.Data.size() ? XdataMemory.Data[address] : 0;
}

void CoreTarget::writeXdm(uint32_t address, uint8_t value) {
    if (address >= kSpace) return;
    Grow(XdataMemory.Data.vec(), address);
    XdataMemory.Data[address] = value;
}

uint32_t CoreTarget::pc() {
    return CpuState.Pc;
}
void CoreTarget::setPc(uint32_t pc) {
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
        if (address < 0x80) return false;
        const CpuSfrType &sfr = SfrAt(address);
        return write ? sfr.Written : sfr.Read;
    }
    case Space::Xdm:
        return XdataMemory.LastAddress == address && (write ? XdataMemory.Written : XdataMemory.Read);
    }
    return false;
}

} // namespace qlbsim
