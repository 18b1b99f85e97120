// Data breakpoints set through the three editors stop a run of an SDCC program (fixtures/access.c)
// exactly where a reference that single-steps the same program and watches the access marks finds
// the access.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/main/ProgramFiles.h"
#include "app/model/BreakPoints.h"
#include "app/model/GlobalReset.h"
#include "app/model/constants.h"
#include "app/model/sim.h"
#include "app/model/simstep.h"
#include "app/model/vars.h"
#include "app/windows/CellEditor.h"
#include "platform/messages.h"

namespace {

namespace fs = std::filesystem;

fs::path FixtureDir() {
    const char *dir = std::getenv("VEXO_SOURCE_DIR");
    const fs::path root =
        dir != nullptr ? fs::path(dir) : fs::path(__FILE__).parent_path().parent_path().parent_path();
    return root / "tests/windows/fixtures";
}

// The addresses that access.c places with __at.
constexpr uint32_t Counter = 0x30;
constexpr uint32_t Table = 0x0120;
constexpr uint32_t P1 = 0x90;

constexpr uint64_t Bound = 20000; // the program reaches its final loop long before

struct Condition {
    const char *name;
    CellKind kind;
    uint32_t address;
    bool read, write;
    std::optional<uint8_t> value; // the value condition of the access kind set
};

struct Stop {
    uint64_t steps = 0; // Bound: no stop
    uint32_t pc = 0;
    bool operator==(const Stop &) const = default;
};

void LoadProgram() {
    ResetGlobalState();
    ASSERT_TRUE(LoadHexFile((FixtureDir() / "access.ihx").string()));
    SizeCodeArrays(CodeMemory.size());
    SimReset();
}

// The step's access to the condition's cell, from the access marks alone.
bool Accessed(const Condition &c) {
    bool written = false, read = false;
    uint8_t value = 0;
    if (c.kind == CellKind::Ram) {
        const IramCellType &cell = CpuState.Iram[c.address];
        written = cell.Written == 1;
        read = cell.Read == 1;
        value = cell.Value;
    } else if (c.kind == CellKind::Sfr) {
        const CpuSfrType &sfr = SfrAt(uint8_t(c.address));
        written = sfr.Written == 1;
        read = sfr.Read == 1;
        value = sfr.Value;
    } else if (XdataMemory.LastAddress == c.address && c.address < XdataMemory.Data.size()) {
        written = XdataMemory.Written == 1;
        read = XdataMemory.Read == 1;
        value = XdataMemory.Data[c.address];
    }
    // The editor sets the mask beside Write or Read; the four conditions are independent, so
    // beside them the mask adds nothing.
    const bool matches = c.value && value == *c.value;
    return (c.write && written) || (c.read && read) || (c.write && c.value && written && matches) ||
           (c.read && c.value && read && matches);
}

Stop Reference(const Condition &c) {
    LoadProgram();
    for (uint64_t step = 1; step <= Bound; ++step) {
        SimStep();
        if (Accessed(c)) return {step, CpuState.Pc};
    }
    return {Bound, 0};
}

// The user's way: the window's double-click, the boxes, the mask edit, OK.
void SetThroughEditor(const Condition &c) {
    ASSERT_TRUE(BeginCellEdit(c.kind, c.address));
    CellEditor editor(c.kind);
    if (c.read) editor.Soft.ClickRead(true);
    if (c.write) editor.Soft.ClickWrite(true);
    if (c.value) {
        if (c.read) editor.Soft.ClickReadMask(true);
        if (c.write) editor.Soft.ClickWriteMask(true);
        ASSERT_TRUE(editor.Soft.Mask.DoubleClick());
        editor.Soft.Mask.Type(std::to_string(*c.value));
        editor.Soft.LeaveMask();
    }
    ASSERT_TRUE(editor.Ok());
}

// The run loop of a simulator project: step, then the breakpoint test.
Stop RunWithBreakpoint(const Condition &c) {
    LoadProgram();
    SetThroughEditor(c);
    for (uint64_t step = 1; step <= Bound; ++step) {
        SimStep();
        if (CheckBreakpointHit()) return {step, CpuState.Pc};
    }
    return {Bound, 0};
}

TEST(EditorDataBreakpoints, StopARunWhereSingleSteppingFindsTheAccess) {
    platform::MessageRecorder messages;
    const Condition conditions[] = {
        {"counter written", CellKind::Ram, Counter, false, true, {}},
        {"counter written, mask 9", CellKind::Ram, Counter, false, true, 9},
        {"counter read", CellKind::Ram, Counter, true, false, {}},
        {"counter read, mask 12", CellKind::Ram, Counter, true, false, 12},
        {"table[3] written", CellKind::Xram, Table + 3, false, true, {}},
        {"table[1] read", CellKind::Xram, Table + 1, true, false, {}},
        {"table[5] read or written", CellKind::Xram, Table + 5, true, true, {}},
        {"P1 written, mask 0x0C", CellKind::Sfr, P1, false, true, 0x0C},
        {"P1 never read", CellKind::Sfr, P1, true, false, {}},
    };
    for (const Condition &c : conditions) {
        const Stop expected = Reference(c);
        const Stop run = RunWithBreakpoint(c);
        EXPECT_EQ(run.steps, expected.steps) << c.name;
        EXPECT_EQ(run.pc, expected.pc) << c.name;
        if (std::string(c.name) != "P1 never read") {
            EXPECT_LT(expected.steps, Bound) << c.name;
        }
    }
    EXPECT_TRUE(messages.Messages().empty());
    ResetGlobalState();
}

} // namespace
