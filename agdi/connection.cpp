#include "agdi/connection.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <thread>

#include "agdi/board_commands.h"
#include "agdi/command_calls.h"
#include "agdi/driver_state.h"
#include "agdi/host_boxes.h"
#include "agdi/host_link.h"
#include "agdi/run_control.h"
#include "agdi/setup_seam.h"
#include "agdi/target_memory.h"
#include "platform/messages.h"

namespace agdi {

namespace {

// The status poll: every second a CMD_POLL with the connection check, skipped while the link is busy.
// Each start runs a thread of its own with its own life, so that a thread that is not waited for (it
// shows its box) never runs on in a later one.
class StatusPoll {
  public:
    void start() {
        stop();
        life_ = std::make_shared<Life>();
        thread_ = std::thread([life = life_] { Loop(*life); });
        pthread_setname_np(thread_.native_handle(), kStatusPollThreadName);
    }
    // A poll waiting for a silent board's reply gives the wait up: the join never waits for the time-out.
    // A poll that shows its box is not waited for: the host may serve that box on this thread.
    void stop() {
        if (!life_) return;
        bool inBox = false;
        {
            std::lock_guard lock(life_->mutex);
            life_->run = false;
            inBox = life_->inBox;
        }
        life_->stopping = true;
        life_->wake.notify_all();
        if (thread_.joinable()) {
            if (inBox || thread_.get_id() == std::this_thread::get_id())
                thread_.detach();
            else
                thread_.join();
        }
        life_.reset();
    }

    // One post of wParam 5 per loss seen by the poll or an export other than AG_Init.
    static void PostEndOnce() {
        if (!Ended().exchange(true)) PostConnectionEnded();
    }
    static std::atomic<bool> &Ended() {
        static std::atomic<bool> ended{true};
        return ended;
    }

  private:
    struct Life {
        std::mutex mutex;
        std::condition_variable wake;
        bool run = true;
        bool inBox = false;
        // Watched by the poll's exchange, which runs outside the mutex.
        std::atomic<bool> stopping{false};
    };

    static void Loop(Life &life) {
        std::unique_lock lock(life.mutex);
        while (life.run && !State().targetLost) {
            life.wake.wait_for(lock, std::chrono::milliseconds(ScaledMs(1000)), [&] { return !life.run; });
            if (!life.run) break;
            if (!State().pollAllowed) continue;
            lock.unlock();
            bool skipped = false;
            BoardPollCheck(skipped, life.stopping);
            lock.lock();
        }
        // A loss: the box of this poll's exchange, then the post. Stopped meanwhile, the poll leaves both to
        // the thread that stops it.
        if (!life.run) {
            HandOverConnectionBox();
            return;
        }
        if (OwesConnectionBox()) {
            life.inBox = true;
            lock.unlock();
            ShowOwedConnectionBox();
            lock.lock();
            life.inBox = false;
            if (!life.run) return;
        }
        if (State().targetLost) PostEndOnce();
    }

    std::shared_ptr<Life> life_;
    std::thread thread_;
};

StatusPoll &Poll() {
    static StatusPoll poll;
    return poll;
}

void TakeConnectionOptions() {
    DriverState &s = State();
    s.readBackActive = s.options.readBack != 0;
    s.uploadActive = s.options.upload != 0;
    s.jtagActive = s.options.interface == 1;
}

uint32_t TargetInit() {
    DriverState &s = State();
    const AgTargetDescriptor *d = s.targetDescriptor;
    s.extendedCore = d && std::strncmp(d->device, "8051", 4) != 0;
    TakeConnectionOptions();
    std::array<uint8_t, 3> ip{};
    if (!BoardConnect(ip)) return 1;
    s.connected = true;
    StatusPoll::Ended() = false;
    WriteOutput("Initialize target success.\n");
    board::Reply version;
    if (!RunCommand(board::CMD_IP_VERSION, version)) return 1;
    ip = {version.bytes[0], version.bytes[1], version.bytes[2]};
    if (s.jtagActive)
        WriteOutput("Ip core version: %d.%.2d\n", ip[2], ip[0]);
    else
        WriteOutput("Ip core version: %d\n", ip[0]);
    // A session ended during the texts: nothing more is sent, and no poll started.
    if (LinkDown()) return 1;
    RunControlConnectStart(ip);
    ResetDebug();
    DropReadCaches();
    SendHardBreakpoints();
    Poll().start();
    CloseFastProgram();
    s.pollAllowed = true;
    return s.targetLost ? 1 : 0;
}

} // namespace

uint32_t TargetConnect() {
    DriverState &s = State();
    // A second start closes the first connection: opening again over it would leak the first.
    if (s.connected) {
        TargetClose();
        StatusPoll::PostEndOnce();
    }
    s.targetLost = false;
    s.endedByHost = false;
    s.featureFlags = 0x05;
    s.flashMode = false;
    {
        const BoardOperation connect;
        MemoryConnectStart();
        // Guards against the last connection's opcode breakpoints in the host's calls inside this one's
        // texts.
        RunControlConnectBegins();
        if (TargetInit() != 0) {
            StatusPoll::Ended() = true; // the failed start's post follows in EndAfterInit
            TargetClose();
            s.targetLost = true;
            return 1;
        }
    }
    return 0;
}

void StartStatusPoll() {
    Poll().start();
}

void StopStatusPoll() {
    Poll().stop();
}

void TargetClose() {
    DriverState &s = State();
    Poll().stop();
    std::lock_guard lock(ExchangeLock());
    s.pollAllowed = false;
    if (!s.connected) return;
    MemoryFreeAll();
    BoardClose();
    s.connected = false;
}

uint32_t TargetReconnect() {
    DriverState &s = State();
    std::lock_guard lock(ExchangeLock());
    s.pollAllowed = false;
    BoardClose();
    std::array<uint8_t, 3> ip{};
    if (!BoardConnect(ip)) return 1;
    TakeConnectionOptions();
    ResetDebug();
    DropReadCaches();
    s.pollAllowed = true;
    return s.targetLost ? 1 : 0;
}

bool WriteOptionsBack(char *buffer, size_t capacity) {
    if (!buffer) return false;
    const std::string text = FormatDriverOptions(State().options);
    if (text.size() + 1 > capacity) {
        WriteError("the option string does not fit the host's buffer; the old one is kept");
        return false;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

namespace {

// A step or go, or an operation of another frame that keeps the board, is in progress: the device and the
// memory are in its use, and closed by it at its end.
bool OperationInProgress() {
    return GoStepInProgress() || BoardKept();
}

// The status poll stopped, so that no thread of the driver outlives the end; the rest closed unless an
// operation in progress closes it at its end.
void CloseUnlessInUse() {
    Poll().stop();
    if (!OperationInProgress()) TargetClose();
}

void EndLostSession() {
    const bool live = State().connected;
    TargetClose();
    if (live) StatusPoll::PostEndOnce();
}

} // namespace

void TargetEnd() {
    DriverState &s = State();
    if (s.flashMode) s.pollAllowed = true;
    s.flashMode = false;
    // Set before TargetLost, so that an operation which finds the session gone knows who ended it.
    if (s.connected && !s.targetLost) s.endedByHost = true;
    s.targetLost = true;
    StatusPoll::Ended() = true; // the end's post follows in EndAfterInit, not from the stopping poll
    CloseUnlessInUse();
    if (s.targetDescriptor) WriteOptionsBack(s.targetDescriptor->options, AG_OPTIONS_CAP);
}

void EndAfterInit() {
    if (!State().targetLost) return;
    StatusPoll::Ended() = true; // this post stands for the stopping poll's
    CloseUnlessInUse();
    PostConnectionEnded();
}

void EndIfLost() {
    if (State().targetLost && !OperationInProgress()) EndLostSession();
}

void EndStepOrGoIfLost() {
    if (State().targetLost && !BoardKept()) EndLostSession();
}

void TargetSettingsChange() {
    const ExportScope scope;
    SetupDialog dialog = TargetSetupDialog();
    if (!dialog) return;
    DriverState &s = State();
    DriverOptions edited;
    {
        const StateGuard state(TheStateLock());
        edited = s.options;
    }
    // The dialog edits a copy, taken over on OK: a step or go may read the options meanwhile.
    const DriverOptions copy = edited;
    if (!dialog(edited) || edited == copy) return;
    if (platform::ShowMessage(kNotificationCaption, "Configuration has been changed, take new values ?",
                              platform::MessageKind::Warning,
                              platform::MessageButtons::OkCancel) != platform::MessageAnswer::Ok)
        return;
    const StateGuard state(TheStateLock());
    // Asked for from inside a call to the host of an operation that keeps the board: the reconnect cannot
    // be made, and the change is not taken.
    if (BoardKept()) return;
    s.options = edited;
    if (TargetReconnect() != 0) {
        s.targetLost = true;
        EndIfLost();
    }
}

} // namespace agdi
