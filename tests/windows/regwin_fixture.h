/*
 * Gives the register window tests a fixed program state, a recorder for the target link and a
 * repaint log. SetUp resets global state, sends every target SFR write and read-back into Link as
 * "write 0xNN" / "read 0xNN", drives all pins high and sets the four port latches to 0xFF. OpenAll
 * creates the SFR window, whose Repaint hook logs "Sfr", and each register window wrapped in
 * Logged, so Refreshed lists repaints in call order. TearDown destroys the windows before
 * resetting the state they read. IndexOf finds a control by name, so tests don't depend on control
 * positions.
 */
#pragma once
// A clean program state for the register window tests, a recording stand-in for the target link,
// and windows that log each RunUpdate, so that a test sees which windows repainted in which order.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/model/GlobalReset.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "app/windows/CcunitWindow.h"
#include "app/windows/EditorHooks.h"
#include "app/windows/IntWindow.h"
#include "app/windows/MduWindow.h"
#include "app/windows/PortWindow.h"
#include "app/windows/SfrWindow.h"
#include "app/windows/TableWindow.h"

// Wraps any window type so each RunUpdate call first appends the window's name to a shared log,
// then forwards the call. Log order is therefore call order, including refreshes one window
// triggers in another. A RunUpdate made from inside Base's constructor goes to Base, not here, so
// creation is not logged.
template <class Base> class Logged : public Base {
  public:
    // The log and name come first; any further arguments, such as a table or a port number, go to
    // Base's constructor.
    template <class... Args>
    Logged(std::vector<std::string> &log, std::string name, Args &&...args)
        : Base(std::forward<Args>(args)...), log_(log), name_(std::move(name)) {}
    void RunUpdate() override {
        log_.push_back(name_);
        Base::RunUpdate();
    }

  private:
    // Only a reference, so the log must outlive the window; the fixture owns both and clears the
    // windows in TearDown.
    std::vector<std::string> &log_;
    std::string name_;
};

class RegWinTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetGlobalState();
        // The hooks capture this, so every target call during a test lands in this fixture's Link.
        EditorHooks.TargetWriteSfr = [this](uint8_t a) { Link.push_back("write " + Hex(a)); };
        EditorHooks.TargetReadSfrByte = [this](uint8_t a) { Link.push_back("read " + Hex(a)); };
        for (uint8_t &pin : CpuState.PinLevels)
            pin = 1;
        for (auto &port : CpuState.PortPins)
            for (uint8_t &pin : port)
                pin = 1;
        // Uses the port addresses as they are at SetUp; a test that moves a port SFR later writes
        // the new address itself.
        for (uint8_t a : {SfrAddrP0, SfrAddrP1, SfrAddrP2, SfrAddrP3})
            SetSfrValue(a, 0xFF);
    }
    void TearDown() override {
        // Windows go first, while the SFR window and global state they refer to still exist.
        Windows.clear();
        Sfr.reset();
        ResetGlobalState();
    }

    // Two-digit hex, giving texts such as "0x8C" that match the Link expectations.
    static std::string Hex(uint8_t a) { return HexText(a, 2); }

    // Opens the SFR map and every register window this build has, each logging its RunUpdate;
    // timer 2 in its compare/capture kind when `timer2cc`.
    void OpenAll(bool timer2cc = false) {
        // The SFR window is kept apart from Windows; its repaints are logged through Repaint, not
        // through Logged.
        Sfr = std::make_unique<SfrWindow>();
        SfrWinOpen = true;
        Sfr->Repaint = [this] { Refreshed.push_back("Sfr"); };
        // This push order fixes the positions in Windows: Timer0 at 0, Timer1 at 1, then Port0 to
        // Port3, Int, Timer2, Ccunit, Uart0, Uart1 and Mdu.
        Windows.push_back(std::make_unique<Logged<TableWindow>>(Refreshed, "Timer0", Timer0Table()));
        Windows.push_back(std::make_unique<Logged<TableWindow>>(Refreshed, "Timer1", Timer1Table()));
        for (int port = 0; port < 4; ++port)
            Windows.push_back(
                std::make_unique<Logged<PortWindow>>(Refreshed, "Port" + std::to_string(port), port));
        Windows.push_back(std::make_unique<Logged<IntWindow>>(Refreshed, "Int"));
        Windows.push_back(std::make_unique<Logged<TableWindow>>(Refreshed, "Timer2",
                                                                timer2cc ? Timer2ccTable() : Timer2Table()));
        Windows.push_back(std::make_unique<Logged<CcunitWindow>>(Refreshed, "Ccunit"));
        Windows.push_back(std::make_unique<Logged<TableWindow>>(Refreshed, "Uart0", Uart0Table()));
        Windows.push_back(std::make_unique<Logged<TableWindow>>(Refreshed, "Uart1", Uart1Table()));
        Windows.push_back(std::make_unique<Logged<MduWindow>>(Refreshed, "Mdu"));
        // Cleared so repaints made while opening the windows don't count.
        Refreshed.clear();
    }

    std::vector<std::string> Link;
    std::vector<std::string> Refreshed;
    std::unique_ptr<SfrWindow> Sfr;
    // Owns the register windows; erasing an element destroys, and so closes, that window.
    std::vector<std::unique_ptr<RegisterWindow>> Windows;
};

// The index of the control called `name` in `controls`.
template <class Controls> size_t IndexOf(const Controls &controls, const std::string &name) {
    // Linear search; the first control with the name wins.
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i].Name == name) return i;
    // A non-fatal failure; returning 0 lets the test go on against the first control, with the
    // failure already recorded.
    ADD_FAILURE() << "no control " << name;
    return 0;
}
