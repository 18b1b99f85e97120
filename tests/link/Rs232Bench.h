#pragma once
// A project on COM1 against the simulated board's serial side in the same process, in virtual time:
// every write of the link is logged, a read that comes up short waits out the port's time-out on the
// virtual clock, messages are recorded and the closes posted to the main thread are counted.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/link/LinkHooks.h"
#include "app/link/Rs232Link.h"
#include "app/link/Rs232Port.h"
#include "app/model/GlobalReset.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "platform/main_thread.h"
#include "platform/messages.h"
#include "tests/link/LinkBench.h"
#include "tests/support/qlbsim/board_target.h"
#include "tests/support/qlbsim/serial_board.h"

namespace rs232test {

class BoardPort : public Rs232Port {
  public:
    BoardPort(qlbsim::SerialBoard &board, board::LinkClock &clock, std::vector<rs232::Bytes> &writes)
        : board_(board), clock_(clock), writes_(writes) {}
    bool open(const std::string &, std::string &) override {
        open_ = true;
        const auto first = board_.start();
        input_.insert(input_.end(), first.begin(), first.end());
        return true;
    }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    void clear() override { input_.clear(); }
    void clearInput() override { input_.clear(); }
    size_t write(std::span<const uint8_t> data) override {
        writes_.emplace_back(data.begin(), data.end());
        const auto out = board_.receive(data);
        input_.insert(input_.end(), out.begin(), out.end());
        return data.size();
    }
    size_t read(std::span<uint8_t> buffer) override {
        const size_t n = std::min(buffer.size(), input_.size());
        std::copy_n(input_.begin(), n, buffer.begin());
        input_.erase(input_.begin(), input_.begin() + long(n));
        if (n < buffer.size()) clock_.sleepMs(Rs232ReadTimeoutMs(buffer.size()));
        return n;
    }

  private:
    qlbsim::SerialBoard &board_;
    board::LinkClock &clock_;
    std::vector<rs232::Bytes> &writes_;
    std::deque<uint8_t> input_;
    bool open_ = false;
};

// The closes posted to the main thread, counted as the USB link's tests count them.
using linktest::PostedCloses;

// Over plain memories, or over a target of the test's own.
template <class Target> struct Rs232BenchOn {
    explicit Rs232BenchOn(uint8_t architecture = ARCH_GARRET, qlbsim::SerialFaults faults = {})
        : qlb(target),
          serial(qlb, faults, architecture == ARCH_HOLLIN || architecture == ARCH_FENWICK ? 3 : 2) {
        ResetGlobalState();
        PostedCloses() = 0;
        Rs232LinkConfig.CreatePort = [this] { return std::make_unique<BoardPort>(serial, clock, writes); };
        Rs232LinkConfig.Clock = &clock;
        Rs232LinkConfig.DevicePath = "/dev/board";
        LinkHooks.CloseProject = [] { ++PostedCloses(); };
        ProjectSettings.ProjectOpen = 1;
        ProjectSettings.TargetType = 1;
        ProjectSettings.QlbInterface = QI_COM1;
        ProjectSettings.Architecture = architecture;
        ProjectSettings.ClkFreq = 25;
    }
    ~Rs232BenchOn() { ResetGlobalState(); }

    // Opens the port and shakes hands; the writes so far are forgotten.
    bool Connect() {
        const bool ok = Rs232OpenPort() && Rs232Handshake();
        writes.clear();
        return ok;
    }
    void Image(size_t size, uint8_t seed = 0) {
        CodeMemory = PrgMemType();
        CodeMemory.resize(size);
        for (size_t i = 0; i < size; ++i)
            CodeMemory[i] = uint8_t(seed + i * 7);
    }
    // The writes longer than one byte (a resynchronisation goes byte by byte).
    std::vector<rs232::Bytes> Frames() const {
        std::vector<rs232::Bytes> out;
        for (const auto &w : writes)
            if (w.size() > 1) out.push_back(w);
        return out;
    }

    board::ManualLinkClock clock;
    Target target;
    qlbsim::QlbBoard qlb;
    qlbsim::SerialBoard serial;
    std::vector<rs232::Bytes> writes;
    platform::MessageRecorder messages;
    platform::MainThreadPump pump;
};

using Rs232Bench = Rs232BenchOn<qlbsim::MemoryTarget>;

} // namespace rs232test
