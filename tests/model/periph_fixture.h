/*
 * Gives peripheral tests a simulated core whose SFRs all start default-constructed, a way to
 * enable one peripheral and reapply the settings, and a helper that runs a tick a given number of
 * times.
 */
#pragma once
// A clean simulated core for driving the peripheral units tick by tick.

#include <gtest/gtest.h>

#include <cstdint>

#include "app/model/constants.h"
#include "app/model/vars.h"
#include "tests/model/sim_fixture.h"

class PeriphFixture : public SimFixture {
  protected:
    void SetUp() override {
        SimFixture::SetUp();
        // Runs after the base set-up, so whatever SFR values it left are cleared here.
        for (CpuSfrType &sfr : CpuState.Sfr)
            sfr = CpuSfrType{};
    }
    static void EnablePeripheral(PeripheralIndex index) {
        CpuState.Peripherals[index].Enabled = 1;
        UpdateSimConfig();
    }
    template <class F> static void Repeat(int times, F tick) {
        for (int i = 0; i < times; ++i)
            tick();
    }
};
