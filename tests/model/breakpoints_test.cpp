// The breakpoint tables and the stop test after each step: table invariants, the data conditions
// in simulator and hardware projects, breakpoints on registers the peripherals consume, and a
// table edited while a run tests it.
#include "tests/model/periph_fixture.h"

#include <atomic>
#include <cstdlib>
#include <thread>

#include "app/model/BreakPoints.h"

namespace {

using BreakpointTest = PeriphFixture;

RamBreakpointType RamEntry(uint8_t address, bool read, bool write, bool dataRead = false,
                           bool dataWrite = false, uint8_t data = 0) {
    return {address, data, read, write, dataRead, dataWrite};
}
XramBreakpointType Wide(uint32_t address, bool read, bool write, bool dataRead = false,
                        bool dataWrite = false, uint8_t data = 0) {
    return {address, data, read, write, dataRead, dataWrite};
}
std::vector<uint32_t> Addresses(const auto &table) {
    std::vector<uint32_t> addresses;
    for (const auto &entry : table)
        addresses.push_back(entry.Address);
    return addresses;
}

TEST_F(BreakpointTest, SetAddsReplacesAndDeletesKeepingOrder) {
    for (uint8_t a : {0x30, 0x10, 0x50, 0x20})
        ASSERT_TRUE(SetRamBreakpoint(RamEntry(a, false, true)));
    // Neither Read nor Write: deleted, even with the data conditions set.
    SetRamBreakpoint(RamEntry(0x10, false, false, true, true, 7));
    EXPECT_EQ(Addresses(RamBreakpoints), (std::vector<uint32_t>{0x30, 0x50, 0x20}));
    // Replaced in place.
    SetRamBreakpoint(RamEntry(0x50, true, false, true, false, 9));
    EXPECT_EQ(Addresses(RamBreakpoints), (std::vector<uint32_t>{0x30, 0x50, 0x20}));
    EXPECT_EQ(RamBreakpoints[1].Read, 1);
    EXPECT_EQ(RamBreakpoints[1].Write, 0);
    EXPECT_EQ(RamBreakpoints[1].Data, 9);
    // Data conditions alone add nothing.
    SetRamBreakpoint(RamEntry(0x70, false, false, true, true));
    EXPECT_EQ(RamBreakpoints.size(), 3u);

    SfrBreakpointType sfr = Wide(0x99, false, true);
    SetSfrBreakpoint(sfr);
    sfr.DataWrite = 1;
    sfr.Data = 0x41;
    SetSfrBreakpoint(sfr);
    EXPECT_EQ(SfrBreakpoints.size(), 1u);
    EXPECT_EQ(SfrBreakpoints[0].DataWrite, 1);
}

TEST_F(BreakpointTest, FindCopiesTheEntryOrLeavesTheRecord) {
    SetXramBreakpoint(Wide(0x12345, true, false, true, false, 0x5A));
    XramBreakpointType record = Wide(0x12345, false, false);
    EXPECT_TRUE(FindXramBreakpoint(record));
    EXPECT_EQ(record.Read, 1);
    EXPECT_EQ(record.Data, 0x5A);
    XramBreakpointType absent = Wide(0x2000, true, true, true, true, 0x77);
    EXPECT_FALSE(FindXramBreakpoint(absent));
    EXPECT_EQ(absent.Data, 0x77);
    EXPECT_EQ(absent.Write, 1);
}

TEST_F(BreakpointTest, RefusesWhatATableCannotHold) {
    for (uint32_t a = 0; a < 255; ++a)
        ASSERT_TRUE(SetXramBreakpoint(Wide(a, false, true)));
    EXPECT_FALSE(SetXramBreakpoint(Wide(0x1000, false, true)));
    EXPECT_EQ(XramBreakpoints.size(), 255u);
    EXPECT_TRUE(SetXramBreakpoint(Wide(7, true, false))) << "an existing entry can still change";
    EXPECT_TRUE(SetXramBreakpoint(Wide(8, false, false))) << "and be deleted";
    EXPECT_TRUE(SetXramBreakpoint(Wide(0x1000, false, true)));

    EXPECT_FALSE(SetSfrBreakpoint(Wide(0x7F, false, true)));
    EXPECT_FALSE(SetSfrBreakpoint(Wide(0x100, false, true)));
    EXPECT_FALSE(SetXramBreakpoint(Wide(0x1000000, false, true)));
    EXPECT_TRUE(SetXramBreakpoint(Wide(0xFFFFFF, false, false)));
    EXPECT_TRUE(SfrBreakpoints.empty());
}

// The four data conditions are independent, on each table of a simulator project: a value
// condition adds hits and never narrows Read or Write.
TEST_F(BreakpointTest, SimulatorDataConditions) {
    struct Case {
        bool read, write, dataRead, dataWrite;
        bool readMark, writtenMark;
        bool valueIsData;
        bool hit;
    } cases[] = {
        {false, true, false, false, false, true, false, true}, // any write
        {false, true, false, false, true, false, true, false}, // a read is no write
        {false, true, false, true, false, true, false, true},  // Write: DataWrite adds nothing
        {false, true, false, true, false, true, true, true},   // write of Data
        {true, false, false, false, true, false, false, true}, // any read
        {true, false, true, false, true, false, false, true},  // Read and DataRead: every read
        {true, false, true, false, true, false, true, true},   // read of Data
        {true, false, true, false, false, true, true, false},  // a write is no read
        {true, true, false, true, true, false, false, true},   // read, whatever the write value
        {true, true, true, true, false, false, true, false},   // no access
        {false, true, true, false, true, false, true, true},   // DataRead alone: read of Data
        {false, true, true, false, true, false, false, false}, // DataRead alone: another value
        {true, false, false, true, false, true, true, true},   // DataWrite alone: write of Data
        {true, false, false, true, false, true, false, false}, // DataWrite alone: another value
    };
    for (int table = 0; table < 3; ++table) {
        for (const Case &c : cases) {
            SetUp();
            const uint8_t data = 0x3C;
            const uint8_t value = c.valueIsData ? data : 0x11;
            if (table == 0) {
                SetRamBreakpoint(RamEntry(0x45, c.read, c.write, c.dataRead, c.dataWrite, data));
                CpuState.Iram[0x45] = {value, c.writtenMark, c.readMark};
            } else if (table == 1) {
                SetSfrBreakpoint(Wide(0xA0, c.read, c.write, c.dataRead, c.dataWrite, data));
                SfrAt(0xA0).Value = value;
                SfrAt(0xA0).Written = c.writtenMark;
                SfrAt(0xA0).Read = c.readMark;
            } else {
                SetXramBreakpoint(Wide(0x801, c.read, c.write, c.dataRead, c.dataWrite, data));
                XdataMemory.Data.assign(0x1000, 0);
                XdataMemory.Data[0x801] = value;
                XdataMemory.LastAddress = 0x801;
                XdataMemory.Written = c.writtenMark;
                XdataMemory.Read = c.readMark;
            }
            EXPECT_EQ(CheckBreakpointHit(), c.hit)
                << "table " << table << " R" << c.read << " W" << c.write << " DR" << c.dataRead << " DW"
                << c.dataWrite << " marks r" << c.readMark << " w" << c.writtenMark << " value=Data "
                << c.valueIsData;
        }
    }
}

TEST_F(BreakpointTest, XramEntryCountsOnlyTheStepsLastAddress) {
    SetXramBreakpoint(Wide(0x100, false, true));
    XdataMemory.Data.assign(0x800, 0);
    XdataMemory.Written = 1;
    XdataMemory.LastAddress = 0x101;
    EXPECT_FALSE(CheckBreakpointHit());
    XdataMemory.LastAddress = 0x100;
    EXPECT_TRUE(CheckBreakpointHit());
}

TEST_F(BreakpointTest, WriteOfTheSameValueHitsAndSoftwareAndRunToGiveOneHit) {
    Load({0x75, 0x30, 0x00, 0x00, 0x00}); // MOV 30h,#0 (the cell holds 0 already); NOP; NOP
    SoftwareBreakpoints.resize(CodeMemory.size());
    SetRamBreakpoint(RamEntry(0x30, false, true));
    SimStep();
    EXPECT_TRUE(CheckBreakpointHit());
    SimStep();
    EXPECT_FALSE(CheckBreakpointHit());

    ClearRamBreakpoints();
    SetCodeBreakpointFlag(SoftwareBreakpoints, 5, true);
    SetRunToAddress(5);
    SimStep();
    EXPECT_TRUE(CheckBreakpointHit());
    ClearRunToAddress();
    SetCodeBreakpointFlag(SoftwareBreakpoints, 5, false);
    EXPECT_FALSE(CheckBreakpointHit());
    CpuState.Pc = static_cast<uint32_t>(SoftwareBreakpoints.size()) + 3; // beyond the table
    EXPECT_FALSE(CheckBreakpointHit());
}

// A data entry that misses leaves the other tests' hits standing.
TEST_F(BreakpointTest, RunToAndCodeHitsStandBesideDataEntriesThatMiss) {
    Load({0x00, 0x00, 0x00, 0x00});
    SoftwareBreakpoints.resize(CodeMemory.size());
    SetRamBreakpoint(RamEntry(0x30, false, true));
    SetRunToAddress(1);
    SimStep();
    EXPECT_TRUE(CheckBreakpointHit()) << "run-to";
    ClearRunToAddress();
    SetCodeBreakpointFlag(SoftwareBreakpoints, 2, true);
    SimStep();
    EXPECT_TRUE(CheckBreakpointHit()) << "software flag";
}

// The code flags are tested while the word of rare things says a flag may be set: setting one
// says so at once, and NoteCodeBreakpoints works the bit out from every table a run can reach.
TEST_F(BreakpointTest, CodeFlagsAreTestedWhileAnyTableHoldsOne) {
    Load({0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    SoftwareBreakpoints.resize(CodeMemory.size());
    const auto bitSet = [] { return (RareStepFlags.load() & RARE_CODE_BREAKPOINTS) != 0; };

    SoftwareBreakpoints[1] = 1; // written directly, as a loaded project's table may be
    EXPECT_FALSE(bitSet());
    NoteCodeBreakpoints();
    SimStep();
    EXPECT_TRUE(CheckBreakpointHit());

    SetCodeBreakpointFlag(SoftwareBreakpoints, 1, false);
    EXPECT_TRUE(bitSet()) << "a cleared flag leaves the bit until the next note";
    NoteCodeBreakpoints();
    EXPECT_FALSE(bitSet());
    SetCodeBreakpointFlag(SoftwareBreakpoints, 3, true);
    EXPECT_TRUE(bitSet());
    ClearSoftwareBreakpoints();
    EXPECT_FALSE(bitSet());

    // Banked: a flag in another bank's table counts, as the run may switch to that bank.
    ProjectSettings.Banking = 1;
    BankTable.BankSoftwareBreakpoints.assign(2, BooleanTableType());
    for (BooleanTableType &table : BankTable.BankSoftwareBreakpoints)
        table.resize(CodeMemory.size());
    SoftwareBreakpoints = BankTable.BankSoftwareBreakpoints[0];
    BankTable.BankSoftwareBreakpoints[1][4] = 1;
    NoteCodeBreakpoints();
    EXPECT_TRUE(bitSet());
}

// A flag set by the main thread while the command thread runs stops the run at its address.
TEST_F(BreakpointTest, CodeFlagSetDuringARunStopsIt) {
    Load({0x00, 0x00, 0x80, 0xFC}); // loop: NOP; NOP; SJMP loop
    SoftwareBreakpoints.resize(CodeMemory.size());
    NoteCodeBreakpoints();
    constexpr uint64_t kSteps = 50000000;
    std::atomic<bool> stopped{false};
    std::thread run([&] {
        while (InstructionCycles.load(std::memory_order_relaxed) < kSteps) {
            SimStep();
            if (CheckBreakpointHit()) {
                stopped = true;
                return;
            }
        }
    });
    while (InstructionCycles.load(std::memory_order_relaxed) < 1000)
        std::this_thread::yield();
    SetCodeBreakpointFlag(SoftwareBreakpoints, 1, true);
    run.join();
    EXPECT_TRUE(stopped.load()) << "the run never saw the flag";
    EXPECT_EQ(CpuState.Pc, 1u);
}

// With UART 0 and the MDU enabled, the instruction's accesses to the registers they consume
// still show after the step and stop a run.
TEST_F(BreakpointTest, DataBreakpointsOnConsumedRegistersFire) {
    struct Case {
        const char *what;
        std::initializer_list<uint8_t> code;
        PeripheralIndex peripheral;
        SfrBreakpointType entry;
    } cases[] = {
        {"write SBUF", {0xF5, 0x99}, PI_UART0, Wide(0x99, false, true)},    // MOV SBUF,A
        {"write SBUF1", {0xF5, 0xC1}, PI_UART1, Wide(0xC1, false, true)},   // MOV SBUF1,A
        {"write MD0", {0xF5, 0xF9}, PI_MDU, Wide(0xF9, false, true)},       // MOV MD0,A
        {"write ARCON", {0xF5, 0xFF}, PI_MDU, Wide(0xFF, false, true)},     // MOV ARCON,A
        {"read ARCON", {0xE5, 0xFF}, PI_MDU, Wide(0xFF, true, false)},      // MOV A,ARCON
        {"write CCL1", {0xF5, 0xC2}, PI_TIMER2CC, Wide(0xC2, false, true)}, // MOV CCL1,A
    };
    for (const Case &c : cases) {
        SetUp();
        Load(c.code);
        CpuState.Peripherals[c.peripheral].Enabled = 1;
        UpdateSimConfig();
        Sfr(0xCE) = 0xFF; // CCEN: every channel captures on writes
        SetSfrBreakpoint(c.entry);
        SimStep();
        EXPECT_TRUE(CheckBreakpointHit()) << c.what;
    }
    // The peripheral still took the access: the UART sends the byte, the MDU starts a sequence.
    SetUp();
    Load({0x74, 0x41, 0xF5, 0x99, 0x80, 0xFE}); // MOV A,#'A'; MOV SBUF,A; SJMP $
    Sfr(SfrAddrSCON) = 0x00;
    CpuState.Peripherals[PI_UART0].Enabled = 1;
    UpdateSimConfig();
    for (int i = 0; i < 200; ++i)
        SimStep();
    EXPECT_EQ(Uart0TermBuffer.Text(), "A");
}

// Hardware projects read every entry's cell through the link after each step and see a write
// as a changed value.
struct FakeTarget {
    static inline int reads = 0;
    static inline uint8_t iram[256];
    static inline uint8_t sfr[128];
    static inline std::vector<uint8_t> xram = std::vector<uint8_t>(0x20000);
    static void ReadIdm(uint8_t a) {
        ++reads;
        CpuState.Iram[a].Value = iram[a];
    }
    static void ReadSfr(uint8_t a) {
        ++reads;
        SfrAt(a).Value = sfr[a & 0x7F];
    }
    static void ReadXdm(uint32_t a) {
        ++reads;
        XdataMemory.Data[a] = xram[a];
    }
};

TEST_F(BreakpointTest, HardwareEntriesWatchValuesThroughTheLink) {
    ProjectSettings.TargetType = 1;
    BreakpointLink = {FakeTarget::ReadIdm, FakeTarget::ReadSfr, FakeTarget::ReadXdm};
    FakeTarget::reads = 0;
    std::fill(std::begin(FakeTarget::iram), std::end(FakeTarget::iram), 0);

    SetRamBreakpoint(RamEntry(0x20, true, false)); // reads are never seen on hardware
    SetRamBreakpoint(RamEntry(0x21, false, true, false, true, 0x55));
    EXPECT_FALSE(CheckBreakpointHit());
    EXPECT_EQ(FakeTarget::reads, 2);
    FakeTarget::iram[0x20] = 9;
    FakeTarget::iram[0x21] = 0x54;
    EXPECT_FALSE(CheckBreakpointHit()) << "changed, but not to Data";
    FakeTarget::iram[0x21] = 0x55;
    EXPECT_TRUE(CheckBreakpointHit());
    EXPECT_FALSE(CheckBreakpointHit()) << "unchanged since";
    EXPECT_EQ(FakeTarget::reads, 8);

    ClearRamBreakpoints();
    XdataMemory.Data.assign(0x10, 0);
    SetXramBreakpoint(Wide(0x1234, false, true));
    FakeTarget::xram[0x1234] = 1;
    EXPECT_TRUE(CheckBreakpointHit());
    EXPECT_EQ(XdataMemory.Data.size(), 0x1235u) << "the image grows to the entry first";
    SetXramBreakpoint(Wide(0x1234, false, true, false, true, 0x55));
    FakeTarget::xram[0x1234] = 2;
    EXPECT_TRUE(CheckBreakpointHit()) << "XRAM: Write with DataWrite hits on any change";
    EXPECT_FALSE(CheckBreakpointHit()) << "unchanged since";

    ClearXramBreakpoints();
    SetSfrBreakpoint(Wide(0x90, false, true));
    FakeTarget::sfr[0x10] = 0xFE;
    EXPECT_TRUE(CheckBreakpointHit());
    SetSfrBreakpoint(Wide(0x90, false, true, false, true, 0x55));
    FakeTarget::sfr[0x10] = 0xFD;
    EXPECT_TRUE(CheckBreakpointHit()) << "SFR: Write with DataWrite hits on any change";

    ClearSfrBreakpoints();
    PcBreakpoint = {1, 0x1234};
    CpuState.Pc = 0x1234;
    EXPECT_TRUE(CheckBreakpointHit());
    ProjectSettings.TargetType = 0;
    EXPECT_FALSE(CheckBreakpointHit()) << "the hardware code record is tested on hardware only";
}

TEST_F(BreakpointTest, AnyBreakpointSetCountsWhatCanStopAHardwareRun) {
    SoftwareBreakpoints.resize(0x100);
    OpcodeBreakpoints.resize(0x100);
    SetCodeBreakpointFlag(OpcodeBreakpoints, 3, true);
    SetRamBreakpoint(RamEntry(0x10, true, false, true, false));
    PcBreakpoint = {1, 0};
    IdmHardBreakpoint = RamEntry(0x10, false, true);
    SetRunToAddress(0x10);
    EXPECT_FALSE(AnyBreakpointSet());
    SetRamBreakpoint(RamEntry(0x10, true, false, true, true));
    EXPECT_TRUE(AnyBreakpointSet());
    ClearRamBreakpoints();
    SetCodeBreakpointFlag(SoftwareBreakpoints, 0x80, true);
    EXPECT_TRUE(AnyBreakpointSet());
    ClearSoftwareBreakpoints();
    EXPECT_FALSE(AnyBreakpointSet());
    EXPECT_EQ(SoftwareBreakpoints.size(), 0x100u);
}

TEST_F(BreakpointTest, ClearHardwareBreakpointsTurnsConditionsOffOnly) {
    PcBreakpoint = {1, 0x4321};
    IdmHardBreakpoint = RamEntry(0x30, true, true, true, true, 0x12);
    SfrHardBreakpoint = RamEntry(0x90, true, true, false, true, 0x34);
    XdmHardBreakpoint = Wide(0xABCDE, true, true, true, false, 0x56);
    ClearHardwareBreakpoints();
    EXPECT_EQ(PcBreakpoint.Enabled, 0);
    EXPECT_EQ(PcBreakpoint.Address, 0x4321u);
    for (const auto *record : {&IdmHardBreakpoint, &SfrHardBreakpoint}) {
        EXPECT_EQ(record->Read + record->Write, 0);
        EXPECT_EQ(record->DataWrite, 1);
    }
    EXPECT_EQ(XdmHardBreakpoint.Address, 0xABCDEu);
    EXPECT_EQ(XdmHardBreakpoint.Data, 0x56);
    EXPECT_EQ(XdmHardBreakpoint.Read + XdmHardBreakpoint.Write, 0);
}

// The main thread edits the tables while the command thread runs and tests after every step;
// the run stops at the first write after the watched entry is added, never before. The run's
// length comes from VEXO_LONG_RUN_STEPS (10000000 for the thread-sanitizer run).
TEST_F(BreakpointTest, TablesEditedDuringALongRun) {
    // loop: INC 30h; MOV P1,30h; MOVX @DPTR,A; SJMP loop
    Load({0x05, 0x30, 0x85, 0x30, 0x90, 0xF0, 0x80, 0xF8});
    const char *configured = std::getenv("VEXO_LONG_RUN_STEPS");
    const long kSteps = configured ? std::atol(configured) : 300000;
    // The loop writes 30h every fourth step: an armed entry stops the run within a round of it.
    constexpr long kStepsToTheWrite = 8;
    constexpr long kEditRounds = 20;
    std::atomic<bool> waiting{false};
    std::atomic<bool> armed{false};
    std::atomic<long> stoppedAt{-1};
    std::atomic<bool> falseHit{false};

    // The run goes on while the tables are edited; after kSteps it waits until the watched entry is
    // armed, so the run always outlasts the edits, however the threads are scheduled.
    std::thread run([&] {
        for (long step = 0; step <= kSteps + kStepsToTheWrite; ++step) {
            if (step == kSteps) {
                waiting = true;
                armed.wait(false);
            }
            SimStep();
            const bool wasArmed = armed.load();
            if (CheckBreakpointHit()) {
                if (!wasArmed && !armed.load()) falseHit = true;
                stoppedAt = step;
                return;
            }
        }
    });
    long edits = 0;
    while (edits < kEditRounds || !(waiting.load() || stoppedAt.load() >= 0)) {
        for (uint8_t a = 0x40; a < 0x60; ++a)
            SetRamBreakpoint(RamEntry(a, true, true));
        SetSfrBreakpoint(Wide(0xB0, false, true));
        SetXramBreakpoint(Wide(0x10, false, true));
        for (uint8_t a = 0x40; a < 0x60; a += 2)
            SetRamBreakpoint(RamEntry(a, false, false));
        ClearSfrBreakpoints();
        ClearXramBreakpoints();
        ClearRamBreakpoints();
        ++edits;
    }
    SetRamBreakpoint(RamEntry(0x30, false, true));
    armed = true;
    armed.notify_one();
    run.join();
    EXPECT_FALSE(falseHit.load());
    EXPECT_GE(edits, kEditRounds);
    EXPECT_GE(stoppedAt.load(), 0) << "the watched write never stopped the run";
    EXPECT_EQ(CpuState.Pc, 0x02u) << "stopped right after INC 30h";
}

} // namespace
