/*
 * Gives each editor test a freshly reset global state and replaces the editor hooks with
 * recorders. SetUp resets the globals, then points each std::function hook in EditorHooks at a
 * lambda that appends a label to Calls. The three target write hooks also append the address in
 * decimal. Tests compare Calls with an expected list, which checks both which hooks ran and in
 * what order, and TearDown resets the globals again.
 */
#pragma once
// A clean program state for every editor test, and a recording stand-in for the target link and
// the windows: every hook the editors call appends its name (with its address) to Calls.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/model/GlobalReset.h"
#include "app/windows/EditorHooks.h"

class EditorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetGlobalState();
        Record(EditorHooks.TargetSetHardBreakpoints, "SetHardBreakpoints");
        Record(EditorHooks.TargetReadBreakStatus, "ReadBreakStatus");
        // The address goes in as decimal, so a write to IRAM 0x30 records "WriteIdm 48".
        EditorHooks.TargetWriteIdm = [this](uint8_t a) { Calls.push_back("WriteIdm " + std::to_string(a)); };
        EditorHooks.TargetWriteXdm = [this](uint32_t a) { Calls.push_back("WriteXdm " + std::to_string(a)); };
        EditorHooks.TargetWriteSfr = [this](uint8_t a) { Calls.push_back("WriteSfr " + std::to_string(a)); };
        // Some labels are shorter than the hook names: RamWindowResizeUpdate records
        // "RamResizeUpdate", and expectations must use the label.
        Record(EditorHooks.RamWindowResizeUpdate, "RamResizeUpdate");
        Record(EditorHooks.RamWindowBreakUpdate, "RamBreakUpdate");
        Record(EditorHooks.XramWindowResetUpdate, "XramResetUpdate");
        Record(EditorHooks.XramWindowBreakUpdate, "XramBreakUpdate");
        Record(EditorHooks.SfrWindowResizeUpdate, "SfrResizeUpdate");
        Record(EditorHooks.SfrWindowBreakUpdate, "SfrBreakUpdate");
        Record(EditorHooks.WatchRunUpdate, "WatchRunUpdate");
        Record(EditorHooks.ProgramRunUpdate, "ProgramRunUpdate");
        Record(EditorHooks.SourceRunUpdate, "SourceRunUpdate");
        Record(EditorHooks.ProgramRepaint, "ProgramRepaint");
        Record(EditorHooks.SourceRepaint, "SourceRepaint");
        Record(EditorHooks.RegsValueUpdate, "RegsValueUpdate");
        Record(EditorHooks.RefreshRegisterViews, "RefreshRegisterViews");
    }
    void TearDown() override { ResetGlobalState(); }

    void Record(std::function<void()> &hook, const std::string &name) {
        // The lambda captures this, so the hooks write to this fixture's Calls. The name is
        // captured by value and need not outlive the call.
        hook = [this, name] { Calls.push_back(name); };
    }

    // SetUp does not clear this list, so tests that call SetUp for each case or compare per case
    // clear it themselves.
    std::vector<std::string> Calls;
};
