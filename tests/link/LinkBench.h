#pragma once
// A hardware project's link against the simulated board in the same process, in virtual time: every
// pipe write is logged, messages are recorded and the main thread's posted work waits for the test.

#include <memory>
#include <string>
#include <vector>

#include "app/link/LinkHooks.h"
#include "app/link/UsbLink.h"
#include "app/model/BreakPoints.h"
#include "app/model/GlobalReset.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "board/inprocess_pipes.h"
#include "platform/main_thread.h"
#include "platform/messages.h"
#include "tests/support/qlbsim/qlb_board.h"

namespace linktest {

struct PipeWrite {
    int pipe; // 1 or 2
    board::Bytes bytes;
};

// The board's pipes, logging what the PC writes.
class LoggingPipes : public board::InProcessPipes {
  public:
    LoggingPipes(board::DeviceSide &device, std::vector<PipeWrite> &log, int &opens)
        : InProcessPipes(device), log_(log), opens_(opens) {}
    bool open() override {
        ++opens_;
        return InProcessPipes::open();
    }
    size_t writePipe1(std::span<const uint8_t> data) override {
        log_.push_back({1, board::Bytes(data.begin(), data.end())});
        return InProcessPipes::writePipe1(data);
    }
    size_t writePipe2(std::span<const uint8_t> data) override {
        log_.push_back({2, board::Bytes(data.begin(), data.end())});
        return InProcessPipes::writePipe2(data);
    }

  private:
    std::vector<PipeWrite> &log_;
    int &opens_;
};

// Counts the closes posted to the main thread.
inline int &PostedCloses() {
    static int count = 0;
    return count;
}

struct Bench {
    explicit Bench(board::DeviceSide &device) {
        ResetGlobalState();
        PostedCloses() = 0;
        UsbLinkConfig.CreatePipes = [this, &device] {
            return std::make_unique<LoggingPipes>(device, writes, opens);
        };
        UsbLinkConfig.Clock = &clock;
        LinkHooks.CloseProject = [] { ++PostedCloses(); };
        ProjectSettings.ProjectOpen = 1;
        ProjectSettings.TargetType = 1;
        ProjectSettings.CpuInterface = CI_JTAG;
        ProjectSettings.Architecture = ARCH_HOLLIN;
        ProjectSettings.ClkFreq = 25;
    }
    ~Bench() { ResetGlobalState(); }

    // The image and its breakpoint flags, `size` bytes of `fill`.
    void Image(size_t size, uint8_t fill = 0) {
        CodeMemory = PrgMemType();
        CodeMemory.resize(size);
        for (size_t i = 0; i < size; ++i)
            CodeMemory[i] = fill;
        OpcodeBreakpoints = BooleanTableType();
        OpcodeBreakpoints.resize(size);
    }

    std::vector<PipeWrite> writes;
    int opens = 0;
    board::ManualLinkClock clock;
    platform::MessageRecorder messages;
    platform::MainThreadPump pump;
};

// A board over plain memories (every instruction one byte).
struct BoardBench : Bench {
    explicit BoardBench(qlbsim::BoardConfig config = {}, qlbsim::Faults faults = {})
        : Bench(qlb), qlb(target, std::move(config), std::move(faults)) {}
    qlbsim::MemoryTarget target;
    qlbsim::QlbBoard qlb;
};

} // namespace linktest
