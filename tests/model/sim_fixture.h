#pragma once
// A clean simulated core with a small code image, for the simulator's unit tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "app/model/GlobalReset.h"
#include "app/model/accessmarks.h"
#include "app/model/constants.h"
#include "app/model/sim.h"
#include "app/model/simconfig.h"
#include "app/model/simstep.h"
#include "app/model/vars.h"

class SimFixture : public ::testing::Test {
  protected:
    void SetUp() override { ResetGlobalState(); }
    void TearDown() override { ResetGlobalState(); }

    // Code at address 0 (or at `at`), padded with zeros to `size` bytes; then a reset.
    void Load(std::initializer_list<uint8_t> bytes, uint8_t architecture = ARCH_GARRET, uint32_t at = 0,
              std::size_t size = 0x100) {
        ProjectSettings.Architecture = architecture;
        CodeMemory.clear();
        CodeMemory.resize(std::max<std::size_t>(size, at + bytes.size()));
        uint32_t address = at;
        for (uint8_t b : bytes)
            CodeMemory[address++] = b;
        SimReset();
        CpuState.Pc = at;
        Sfr(SfrAddrSP) = 0x07;
    }

    static uint8_t &Sfr(uint8_t address) { return SfrAt(address).Value; }
    static uint8_t &Ram(uint8_t address) { return CpuState.Iram[address].Value; }
    static uint8_t &Acc() { return Sfr(SfrAddrACC); }
    static uint8_t &Psw() { return Sfr(SfrAddrPSW); }
    static bool SfrWritten(uint8_t address) { return SfrAt(address).Written == 1; }
    static bool SfrRead(uint8_t address) { return SfrAt(address).Read == 1; }
    static bool RamWritten(uint8_t address) { return CpuState.Iram[address].Written == 1; }
    static bool RamRead(uint8_t address) { return CpuState.Iram[address].Read == 1; }

    static void Enable(FeatureIndex feature) {
        CpuState.Features[feature].Enabled = 1;
        UpdateSimConfig();
    }

    // Runs one step and returns its core clock periods.
    static uint64_t Step() {
        const uint64_t before = CoreClkPeriods;
        SimStep();
        return CoreClkPeriods - before;
    }
};
