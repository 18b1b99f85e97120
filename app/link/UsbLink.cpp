/*
 * Keeps the one USB connection: the board's pipes and channel, and the BoardOpen and IpConnected
 * flags, which UsbBoardOpen and UsbIpConnected alias. UsbConnect runs two Retry/Cancel loops: the
 * first identifies the board (BoardStep), the second resets the debug IP (IpStep). Afterwards each
 * exchange is serialised by the recursive LinkBusy mutex and waits in UsbWaitReply. That function
 * tells a dead cable from a silent IP and on either one drops the flags through LinkLost. Writes
 * and transactions do nothing once IpConnected is down, so an operation under way just runs out
 * without sending more.
 */
#include "app/link/UsbLink.h"

#include <algorithm>
#include <mutex>

#include "app/link/FlashLog.h"
#include "app/link/LinkHooks.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "board/create_pipes.h"
#include "platform/main_thread.h"
#include "platform/messages.h"

UsbLinkConfigType UsbLinkConfig;
LinkHooksType LinkHooks;

namespace {

struct LinkState {
    std::atomic<bool> BoardOpen{false};
    std::atomic<bool> IpConnected{false};
    std::unique_ptr<board::BoardPipes> Pipes;
    std::unique_ptr<board::BoardChannel> Channel;
};
LinkState State;
// Recursive because UsbTransact holds it while calling UsbWaitReply, and UsbConnect holds it while
// BoardStep calls UsbClose; both inner calls take it again.
std::recursive_mutex LinkBusy; // UsbLinkBusy: a request and its reply

// The channel is destroyed before the pipes it was built on, so it never refers to freed pipes.
const GlobalResetEntry Reset{[] {
                                 State.BoardOpen = false;
                                 State.IpConnected = false;
                                 State.Channel.reset();
                                 State.Pipes.reset();
                                 UsbLinkConfig = UsbLinkConfigType();
                                 LinkHooks = LinkHooksType();
                             },
                             GlobalResetKind::Program};

board::LinkClock &Clock() {
    // UsbLinkConfig.Clock, when set, replaces the steady clock for every pause and wait of the
    // link.
    return UsbLinkConfig.Clock ? *UsbLinkConfig.Clock : board::SteadyLinkClock();
}

// While the main thread waits for the board, the windows (the progress box of a session start above
// all) still paint.
void KeepDrawn() {
    // Paints only on the main thread and only while the IP flag is up; worker threads and the
    // connection steps before the IP answers do not paint.
    if (LinkHooks.KeepDrawn && State.IpConnected && platform::IsMainThread()) LinkHooks.KeepDrawn();
}

// The link's clock, whose waits let the windows paint.
class PaintingClock final : public board::LinkClock {
  public:
    int64_t nowMs() override { return Clock().nowMs(); }
    // Each pause of the channel first lets the windows paint, then sleeps on the link clock.
    void sleepMs(int ms) override {
        KeepDrawn();
        Clock().sleepMs(ms);
    }
};
PaintingClock WaitClock;

const char *IpMessage() {
    return ProjectSettings.CpuInterface == CI_JTAG ? JtagMessage : WyrlMessage;
}

void CreateUsbIo() {
    // The old channel goes first because it holds a reference to the pipes that the next line
    // replaces.
    State.Channel.reset();
    board::UsbMatch match;
    match.product = board::BoardDescription;
    // A configured factory replaces the USB transport, for example in tests.
    State.Pipes = UsbLinkConfig.CreatePipes ? UsbLinkConfig.CreatePipes() : board::CreateBoardPipes(match);
    State.Channel = std::make_unique<board::BoardChannel>(*State.Pipes, WaitClock);
}

// The link is gone: flags down, one message, and the project closed by the main thread once the
// operation under way has returned.
void LinkLost(const char *text) {
    // The exchange makes a loss report only once: a second call finds both flags already down and
    // returns without a second message.
    if (!State.IpConnected.exchange(false) && !State.BoardOpen) return;
    State.BoardOpen = false;
    StatusPollEnabled = false;
    platform::ShowMessage(ConnectionCaption, text, platform::MessageKind::Error);
    // Posted rather than called, so the project closes on the main thread after the current
    // operation has returned.
    if (LinkHooks.CloseProject) platform::PostToMainThread(LinkHooks.CloseProject);
}

platform::MessageAnswer AskRetry(const char *text) {
    return platform::ShowMessage(ConnectionCaption, text, platform::MessageKind::Error,
                                 platform::MessageButtons::RetryCancel);
}

board::IdentifyFields Identify() {
    board::IdentifyFields f;
    f.link = ProjectSettings.CpuInterface == CI_JTAG ? board::LinkType::Jtag : board::LinkType::Wyrl;
    f.irPrefix = ProjectSettings.IrPrefix;
    f.irPostfix = ProjectSettings.IrPostfix;
    f.drPrefix = ProjectSettings.DrPrefix;
    f.drPostfix = ProjectSettings.DrPostfix;
    f.divider = board::LinkClockDivider(ProjectSettings.ClkFreq, true);
    // These are the same two architectures to which UsbPcWidth gives a 3-byte PC.
    f.extendedCore =
        ProjectSettings.Architecture == ARCH_HOLLIN || ProjectSettings.Architecture == ARCH_FENWICK;
    return f;
}

// Steps 1 to 6: true when the board identified itself.
bool BoardStep(platform::MessageAnswer &answer) {
    CreateUsbIo();
    // One pause after creating the transport and another after opening it, both from
    // UsbTimings.openPauseMs.
    Clock().sleepMs(UsbLinkConfig.Timings.openPauseMs);
    if (!State.Pipes->open()) {
        answer = AskRetry(CableMessage);
        return false;
    }
    Clock().sleepMs(UsbLinkConfig.Timings.openPauseMs);
    // Up to two pending reads are dropped before the identify request, so that queued bytes are
    // not taken for its reply.
    State.Channel->discardReads(2);
    board::Reply reply;
    std::optional<std::string> version;
    if (State.Channel->exchange(board::IdentifyRequest(Identify()), reply, UsbLinkConfig.Timings.connect) ==
        board::ReplyStatus::Ok)
        version = board::DecodeIdentifyReply(reply.view());
    // The decoded version lands in QlbVersion, which UsbFirmware later classifies to choose pipes
    // and request forms.
    if (version) {
        State.BoardOpen = true;
        ProjectSettings.QlbVersion = *version;
        ProjectSettings.QlbConnected = 1;
        return true;
    }
    StatusPollEnabled = false;
    // UsbClose takes LinkBusy again inside UsbConnect's hold, which the recursive mutex allows.
    UsbClose();
    answer = AskRetry(CableMessage);
    return false;
}

// Steps 7 to 9: true when the debug IP answered.
bool IpStep(platform::MessageAnswer &answer) {
    board::Reply reply;
    const board::ReplyStatus status = State.Channel->exchange(board::CommandRequest(board::CMD_RESET_DEBUG),
                                                              reply, UsbLinkConfig.Timings.connect);
    if (status == board::ReplyStatus::Ok && board::ResetDebugConnected(reply.view())) {
        State.IpConnected = true;
        // The board's fast-program mode is closed as soon as the IP is reached.
        UsbCloseFastProgram();
        return true;
    }
    State.IpConnected = false;
    StatusPollEnabled = false;
    // A reply that is the lone silent-IP byte means the board answered but the IP did not, so the
    // message names the JTAG or WYRL link instead of the cable.
    const bool ipSilent = status == board::ReplyStatus::Ok && board::IsLoneIpSilent(reply.view());
    answer = AskRetry(ipSilent ? IpMessage() : CableMessage);
    return false;
}

bool WriteWhole(board::ByteView data, bool pipe2) {
    // Empty data counts as fully written without touching the pipe.
    if (data.empty()) return true;
    const size_t written = pipe2 ? State.Pipes->writePipe2(data) : State.Pipes->writePipe1(data);
    return written == data.size();
}

} // namespace

std::atomic<bool> &UsbBoardOpen = State.BoardOpen;
std::atomic<bool> &UsbIpConnected = State.IpConnected;

bool UsbConnect() {
    std::lock_guard busy(LinkBusy);
    using platform::MessageAnswer;
    MessageAnswer answer = MessageAnswer::Retry;
    // BoardStep sets the answer only on failure, so the loop ends when the board opens or the user
    // picks Cancel.
    while (!State.BoardOpen && answer != MessageAnswer::Cancel)
        BoardStep(answer);
    if (!State.BoardOpen) return false;
    // Reset so that the IP loop runs at least once after the board loop's last answer.
    answer = MessageAnswer::Retry;
    // A board lost while the IP step closed the fast program has been reported by LinkLost: asking
    // again would give the one loss a second message.
    while (State.BoardOpen && !State.IpConnected && answer != MessageAnswer::Cancel)
        IpStep(answer);
    return State.IpConnected;
}

bool UsbIsBoardOpen() {
    return State.BoardOpen;
}

// Both flags go: a board left "connected" over closed pipes would be sent to again.
void UsbClose() {
    std::lock_guard busy(LinkBusy);
    // Both flags drop before the pipes close, so no other call sends to the pipes while they
    // close.
    State.BoardOpen = false;
    State.IpConnected = false;
    if (State.Pipes) State.Pipes->close();
}

// UsbIpConnected stays: the reconnect after in-system flashing finds the debug IP connected and
// does not reset it again.
void UsbDisconnect() {
    std::lock_guard busy(LinkBusy);
    State.BoardOpen = false;
    // Only BoardOpen drops, so UsbConnect skips IpStep when it finds IpConnected still set.
    if (State.Pipes) State.Pipes->close();
}

board::Firmware UsbFirmware() {
    return board::ClassifyFirmware(ProjectSettings.QlbVersion, board::VersionRule::ByteString);
}

unsigned UsbPcWidth() {
    const uint8_t arch = ProjectSettings.Architecture;
    return arch == ARCH_HOLLIN || arch == ARCH_FENWICK ? 3 : 2;
}

size_t UsbWaitReply(board::Reply &reply) {
    KeepDrawn();
    std::lock_guard busy(LinkBusy);
    // A missing channel or a reply timeout both count as a lost cable.
    if (!State.Channel || !State.Channel->waitReply(reply, UsbLinkConfig.Timings.reply)) {
        LinkLost(CableMessage);
        return 0;
    }
    // A reply of one 0xAA byte is ambiguous: a poll is sent, and a second lone 0xAA means the IP
    // is silent, while any other answer keeps the first reply. For example, a stream chunk of
    // exactly 0xAA returns length 1 after the confirming poll.
    if (!board::IsLoneIpSilent(reply.view())) return reply.length;
    board::Reply confirm;
    const uint8_t poll = board::CMD_POLL;
    if (!WriteWhole({&poll, 1}, false) || !State.Channel->waitReply(confirm, UsbLinkConfig.Timings.reply)) {
        LinkLost(CableMessage);
        return 0;
    }
    if (board::IsLoneIpSilent(confirm.view())) {
        LinkLost(IpMessage());
        return 0;
    }
    // The board is alive: the caller keeps its own one-byte reply, and its length rather than the poll's,
    // so that a stream stores the one byte the board sent and no bytes it never sent.
    return reply.length;
}

void UsbTransact(board::ByteView request, board::Reply &reply) {
    std::lock_guard busy(LinkBusy);
    // While the IP is down, `reply` is left untouched, so callers test UsbIpConnected before
    // reading it.
    if (!State.IpConnected) return;
    board::Reply own;
    if (!WriteWhole(request, false)) {
        LinkLost(CableMessage);
        return;
    }
    UsbWaitReply(own);
    // Copied even after a loss; callers skip the contents because UsbIpConnected is then false.
    reply = own;
}

void UsbWritePipe1(board::ByteView data) {
    std::lock_guard busy(LinkBusy);
    if (State.IpConnected && !WriteWhole(data, false)) LinkLost(CableMessage);
}

void UsbWritePipe2(board::ByteView data) {
    std::lock_guard busy(LinkBusy);
    if (State.IpConnected && !WriteWhole(data, true)) LinkLost(CableMessage);
}

void UsbEndStream() {
    std::lock_guard busy(LinkBusy);
    // Tests only whether the pipes are open, not the IP flag, so a stream is ended even after
    // LinkLost.
    if (!State.Pipes || !State.Pipes->isOpen()) return;
    const uint8_t end = board::CMD_STREAM_END;
    State.Pipes->writePipe1({&end, 1});
    State.Channel->drain(UsbLinkConfig.Timings.drainMs);
}

void UsbSendCodeData(uint32_t start, uint32_t length) {
    if (!State.IpConnected || start >= CodeMemory.size()) return;
    // Clamps to the image: with a 1000-byte image, start 900 and length 500 send 100 bytes; a
    // start at or past the end sends nothing.
    length = std::min<uint32_t>(length, uint32_t(CodeMemory.size() - start));
    const board::ByteView data(CodeMemory.data() + start, length);
    if (UsbFirmware() == board::Firmware::Current)
        UsbWritePipe2(data);
    else
        UsbWritePipe1(data);
}

void UsbReadIpVersion() {
    board::Reply reply;
    UsbTransact(board::CommandRequest(board::CMD_IP_VERSION), reply);
    if (!State.IpConnected) return;
    const auto link = ProjectSettings.CpuInterface == CI_JTAG ? board::LinkType::Jtag : board::LinkType::Wyrl;
    const auto version = board::DecodeIpVersion(reply.view(), link);
    std::copy(version.begin(), version.end(), ProjectSettings.IpVersion);
    ProjectSettings.IpVersionValid = 1;
}

void UsbCloseFastProgram() {
    // Logged only for current firmware on a connected IP, although the close requests below are
    // built for any firmware.
    if (State.IpConnected && UsbFirmware() == board::Firmware::Current)
        WriteFlashLog("-- CLOSE FAST PROGRAM");
    for (const board::Bytes &request : board::CloseFastProgramRequests(UsbFirmware()))
        UsbWritePipe1(request);
}

void UsbDiscardReply() {
    std::lock_guard busy(LinkBusy);
    if (State.Channel && State.Pipes && State.Pipes->isOpen()) State.Channel->discardReads(1);
}

bool UsbAwaitAnyReply(board::ReplyWait wait) {
    std::lock_guard busy(LinkBusy);
    board::Reply reply;
    // False when the channel is missing or the pipes are closed; a timeout here calls no LinkLost.
    return State.Channel && State.Pipes && State.Pipes->isOpen() && State.Channel->waitReply(reply, wait);
}
