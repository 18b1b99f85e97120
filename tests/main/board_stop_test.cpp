// Stop beside a command on a board (the qlbsim process, over USB with both firmware forms and over RS-232):
// the Stop's thread halts the target, which may come after the command it stopped has already halted it
// and handed its end over. That halt writes nothing of the model; the PC reaches the model through the
// hand-overs, and it is the target's.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/main/DebugCommands.h"
#include "app/main/MainHooks.h"
#include "app/main/TargetOps.h"
#include "app/model/vars.h"
#include "board/protocol.h"
#include "platform/main_thread.h"
#include "tests/main/qlbsim_project.h"
#include "tests/support/wait_for.h"

namespace {

using testing_support::Nap;
using testing_support::WaitFor;

// LCALL 0010h, then at 0010h SJMP $: a Run, and a Step Over of the call, go on at 0010h until Stop.
constexpr uint32_t Loop = 0x10;
const std::vector<uint8_t> CallIntoALoop = [] {
    std::vector<uint8_t> code(Loop + 2, 0x00);
    code[0] = 0x12, code[1] = 0x00, code[2] = uint8_t(Loop); // LCALL 0010h
    code[3] = 0x80, code[4] = 0xFE;                          // SJMP $
    code[Loop] = 0x80, code[Loop + 1] = 0xFE;                // SJMP $
    return code;
}();

// A PC the target never reaches: once the test has put it into the model, only a write changes it.
constexpr uint32_t Mark = 0x1234;

// What of the model the link stores: the PC, internal RAM, the SFRs and external RAM.
struct ModelCopy {
    uint32_t Pc = 0;
    std::vector<uint8_t> Memories;
};
ModelCopy CopyOfTheModel() {
    ModelCopy copy;
    copy.Pc = CpuState.Pc;
    for (const auto &cell : CpuState.Iram)
        copy.Memories.push_back(cell.Value);
    for (unsigned s = 0x80; s <= 0xFF; ++s)
        copy.Memories.push_back(SfrAt(uint8_t(s)).Value);
    for (size_t a = 0; a < XdataMemory.Data.size(); ++a)
        copy.Memories.push_back(XdataMemory.Data[a]);
    return copy;
}

// The seam: the link's go, run-to and halt as the main program wired them, wrapped. A halt on any thread
// but the command's is the Stop's: it waits until the command's end has been handed over.
void (*LinkGo)() = nullptr;
void (*LinkRunTo)(uint32_t) = nullptr;
void (*LinkHalt)() = nullptr;
std::atomic<std::thread::id> CommandThread;
std::atomic<bool> CommandUnderWay{false};
std::atomic<bool> EndHandedOver{false};
std::atomic<int> StopHalts{0};
// Written in the command's end (main thread) and after the Stop's halt (its thread), each before the
// flag above that says so.
uint32_t PcAtTheEnd = 0;
ModelCopy AtTheEnd, AfterTheStopsHalt;

void CommandGo() {
    CommandThread = std::this_thread::get_id();
    LinkGo();
    CommandUnderWay = true;
}
void CommandRunTo(uint32_t address) {
    CommandThread = std::this_thread::get_id();
    CommandUnderWay = true; // the run-to returns once the target has stopped
    LinkRunTo(address);
}
void HeldHalt() {
    if (std::this_thread::get_id() == CommandThread.load()) {
        LinkHalt();
        return;
    }
    WaitFor([] { return EndHandedOver.load(); }, Nap);
    LinkHalt();
    AfterTheStopsHalt = CopyOfTheModel();
    ++StopHalts;
}
// The refresh of the command's end: the PC it read, then the mark in its place.
void MarkTheEnd() {
    if (EndHandedOver) return;
    PcAtTheEnd = CpuState.Pc;
    CpuState.Pc = Mark;
    AtTheEnd = CopyOfTheModel();
    EndHandedOver = true;
}

struct StopCase {
    const char *Name;
    bool Rs232;
    const char *Firmware; // USB: the board's firmware version
    uint8_t Command;
};
void PrintTo(const StopCase &c, std::ostream *out) {
    *out << c.Name;
}

class BoardStopTest : public ::testing::TestWithParam<StopCase> {
  protected:
    void SetUp() override {
        const StopCase &c = GetParam();
        ASSERT_NO_FATAL_FAILURE(board_.Open(CallIntoALoop, c.Rs232, {"--version", c.Firmware}));
        ASSERT_EQ(CpuState.Pc, 0u);
        CommandThread = std::thread::id();
        CommandUnderWay = EndHandedOver = false;
        StopHalts = 0;
        LinkGo = TargetOps.Go, LinkRunTo = TargetOps.RunTo, LinkHalt = TargetOps.Halt;
        TargetOps.Go = CommandGo, TargetOps.RunTo = CommandRunTo, TargetOps.Halt = HeldHalt;
        MainHooks.RefreshAllWindows = MarkTheEnd;
    }
    // Serves the hand-overs until `done` holds.
    template <class Done> bool Serve(Done done) {
        return WaitFor(done, [this] {
            pump_.RunPending();
            Nap();
        });
    }
    static bool Halted() { return TargetRunState == board::RS_HALTED || TargetRunState == board::RS_BREAK; }

    platform::MainThreadPump pump_;
    board_test::QlbsimProject board_;
};

// Stop while a Run or a Step Over runs; the Stop's halt is held until the command has ended and handed
// its end over. Then the target runs with no command, and a Stop alone ends with the target's PC too.
TEST_P(BoardStopTest, TheStopsHaltAfterTheCommandsEndWritesNothingOfTheModel) {
    ASSERT_TRUE(StartDebugCommand(GetParam().Command));
    ASSERT_TRUE(Serve([] { return CommandUnderWay.load(); }));
    StopCommand();
    ASSERT_TRUE(Serve([] { return !CommandRunning(); }));
    ASSERT_TRUE(EndHandedOver) << "the command's end refreshed nothing";
    EXPECT_EQ(PcAtTheEnd, Loop) << "the command ended at the target's PC";
    EXPECT_EQ(StopHalts, 1);
    EXPECT_EQ(AtTheEnd.Pc, Mark);
    EXPECT_EQ(AfterTheStopsHalt.Pc, Mark) << "the Stop's halt wrote the PC";
    EXPECT_TRUE(AfterTheStopsHalt.Memories == AtTheEnd.Memories) << "the Stop's halt wrote a memory";
    EXPECT_EQ(CpuState.Pc, Loop) << "the Stop's own end shows the target's PC";
    target::ReadStatus();
    EXPECT_TRUE(Halted()) << "the target runs on";

    // The target runs with nothing running on the PC's side: the poll sees it, and Stop halts it alone.
    TargetOps.Halt = LinkHalt;
    target::Go();
    StatusPollTick();
    ASSERT_TRUE(TargetReportsRunning());
    CpuState.Pc = Mark;
    StopCommand();
    ASSERT_TRUE(CommandRunning());
    ASSERT_TRUE(Serve([] { return !CommandRunning(); }));
    EXPECT_EQ(CpuState.Pc, Loop) << "the lone Stop's end shows the target's PC";
    StatusPollTick();
    EXPECT_FALSE(TargetReportsRunning());
}

INSTANTIATE_TEST_SUITE_P(Links, BoardStopTest,
                         ::testing::Values(StopCase{"UsbRun", false, "3.05", DC_RUN},
                                           StopCase{"UsbStepOver", false, "3.05", DC_STEP_OVER},
                                           StopCase{"UsbOlderFirmwareRun", false, "3.04", DC_RUN},
                                           StopCase{"UsbOlderFirmwareStepOver", false, "3.04", DC_STEP_OVER},
                                           StopCase{"Rs232Run", true, "3.05", DC_RUN},
                                           StopCase{"Rs232StepOver", true, "3.05", DC_STEP_OVER}),
                         [](const ::testing::TestParamInfo<StopCase> &c) { return c.param.Name; });

} // namespace
