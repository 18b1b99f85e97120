/*
 * Runs the serial link to the board. It opens the port, handshakes for the board and IP versions,
 * and exchanges frames from a transmit buffer into a receive buffer. Collect waits for each reply
 * against the configured or steady clock. A missed reply leads to a resynchronisation and a
 * resend, and after a second timeout to a Retry/Cancel question. The buffers, the receive count
 * and the connection flags live in one state object, which is exported by reference and cleared by
 * the global reset.
 */
#include "app/link/Rs232Link.h"

#include <algorithm>
#include <cstring>

#include "app/link/LinkHooks.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "platform/com_ports.h"
#include "platform/main_thread.h"
#include "platform/messages.h"

Rs232LinkConfigType Rs232LinkConfig;

namespace {

struct Rs232State {
    std::array<uint8_t, 4096> TxBuffer{};
    std::array<uint8_t, 4096> RxBuffer{};
    uint16_t RxCount = 0;
    std::atomic<bool> BoardConnected{false};
    std::atomic<bool> IpConnected{false};
    std::unique_ptr<Rs232Port> Port;
};
Rs232State State;

const GlobalResetEntry Reset{[] {
                                 // Closes any open port before dropping it, then restores the
                                 // default config, including the configured clock and port
                                 // factory.
                                 if (State.Port) State.Port->close();
                                 State.Port.reset();
                                 State.TxBuffer.fill(0);
                                 State.RxBuffer.fill(0);
                                 State.RxCount = 0;
                                 State.BoardConnected = false;
                                 State.IpConnected = false;
                                 Rs232LinkConfig = Rs232LinkConfigType();
                             },
                             GlobalResetKind::Program};

board::LinkClock &Clock() {
    // A clock set in the config replaces the steady clock.
    return Rs232LinkConfig.Clock ? *Rs232LinkConfig.Clock : board::SteadyLinkClock();
}

const Rs232Timings &Timings() {
    return Rs232LinkConfig.Timings;
}

bool Write(const uint8_t *data, size_t length) {
    // A short write counts as a failure, and with no port nothing is sent.
    return State.Port && State.Port->write({data, length}) == length;
}

// Reads until Rs232RxCount reaches `expected` or more than `waitMs` have passed since t0.
bool Collect(size_t expected, int64_t t0, int waitMs, bool pause) {
    // Only the bytes still missing are read, so RxCount never passes expected. The timeout is
    // tested after a read, so at least one read always happens; with pause set, each pass first
    // sleeps pollMs.
    while (State.RxCount < expected) {
        if (pause) Clock().sleepMs(Timings().pollMs);
        if (State.Port)
            State.RxCount +=
                uint16_t(State.Port->read({State.RxBuffer.data() + State.RxCount, expected - State.RxCount}));
        if (State.RxCount >= expected || Clock().nowMs() - t0 > waitMs) break;
    }
    return State.RxCount >= expected;
}

platform::MessageAnswer Ask(const char *text) {
    StatusPollEnabled = false; // the run-state timer must not poll a dead link meanwhile
    return platform::ShowMessage(Rs232Caption, text, platform::MessageKind::Error,
                                 platform::MessageButtons::RetryCancel);
}

// One query of the handshake: `query` against `expected` bytes, with its resynchronised retries and
// the question. False after Cancel.
bool Query(const rs232::Bytes &query, size_t expected, const char *message, bool clearFirst) {
    State.RxCount = 0;
    // The board query starts with a full clear of the port, while the IP query clears only the
    // input.
    if (clearFirst)
        State.Port->clear();
    else
        State.Port->clearInput(); // a late byte of an earlier reply must not shift this one
    Write(query.data(), query.size());
    if (Collect(expected, Clock().nowMs(), Timings().firstWaitMs, true)) return true;
    for (;;) {
        // Each retry resynchronises first, then clears and resends. The question comes only after
        // the retry has also timed out.
        Rs232Resync();
        State.RxCount = 0;
        State.Port->clear();
        Write(query.data(), query.size());
        if (Collect(expected, Clock().nowMs(), Timings().retryWaitMs, true)) return true;
        if (Ask(message) != platform::MessageAnswer::Retry) return false;
    }
}

} // namespace

// These references let other units read and write the same state that the reset clears.
std::array<uint8_t, 4096> &Rs232TxBuffer = State.TxBuffer;
std::array<uint8_t, 4096> &Rs232RxBuffer = State.RxBuffer;
uint16_t &Rs232RxCount = State.RxCount;
std::atomic<bool> &Rs232BoardConnected = State.BoardConnected;
std::atomic<bool> &Rs232IpConnected = State.IpConnected;

std::string Rs232DevicePath() {
    if (!Rs232LinkConfig.DevicePath.empty()) return Rs232LinkConfig.DevicePath;
    // Without a configured path, the device comes from the platform's COM port setting: index 1
    // for QI_COM2, otherwise 0.
    return platform::ComPortDevice(platform::Settings(), ProjectSettings.QlbInterface == QI_COM2 ? 1 : 0);
}

bool Rs232OpenPort() {
    // Closing first also clears both connection flags.
    Rs232Close();
    State.Port = Rs232LinkConfig.CreatePort ? Rs232LinkConfig.CreatePort() : std::make_unique<TermiosPort>();
    const std::string path = Rs232DevicePath();
    std::string error;
    if (State.Port && State.Port->open(path, error)) return true;
    State.Port.reset();
    platform::ShowMessage(Rs232Caption, std::string(Rs232BoardMessage) + "\r\n" + path + ": " + error,
                          platform::MessageKind::Error);
    return false;
}

void Rs232Close() {
    State.BoardConnected = false;
    State.IpConnected = false;
    if (State.Port) State.Port->close();
    State.Port.reset();
}

bool Rs232PortOpen() {
    return State.Port && State.Port->isOpen();
}

void Rs232Resync() {
    const uint8_t divider = rs232::ClockDivider(ProjectSettings.ClkFreq);
    rs232::Bytes bytes = rs232::SER_RESYNC;
    // The resync bytes are followed by the clock divider as a data byte and then SER_SET_CLOCK.
    // Each byte is sent alone, with a pauseMs pause after it.
    bytes.insert(bytes.end(), {rs232::SER_DATA, divider, rs232::SER_SET_CLOCK});
    for (uint8_t b : bytes) {
        Write(&b, 1);
        Clock().sleepMs(Timings().pauseMs);
    }
}

bool Rs232Exchange(size_t length, size_t expected) {
    State.RxCount = 0;
    // Once the link is lost the operation under way sends nothing more: one lost board, one question.
    if (!State.IpConnected || !State.Port) return false;
    // Clamped to the buffers, so Collect never reads past RxBuffer.
    length = std::min(length, State.TxBuffer.size());
    expected = std::min(expected, State.RxBuffer.size());
    State.Port->clearInput(); // stale input would shift the whole reply
    Write(State.TxBuffer.data(), length);
    if (expected == 0) return true;
    // Replies over ten bytes are polled with a pollMs sleep between reads; shorter replies are
    // read without one.
    if (Collect(expected, Clock().nowMs(), Timings().firstWaitMs, expected > 10)) return true;
    for (;;) {
        Rs232Resync();
        State.RxCount = 0;
        Clock().sleepMs(Timings().pauseMs);
        State.Port->clear();
        Write(State.TxBuffer.data(), length);
        // The retry's timeout is measured from the resend, so it includes the pause that follows.
        const int64_t t0 = Clock().nowMs();
        Clock().sleepMs(Timings().pauseMs);
        if (Collect(expected, t0, Timings().retryWaitMs, expected > 10)) return true;
        if (Ask(Rs232DataMessage) != platform::MessageAnswer::Retry) break;
    }
    // Reached only after Cancel. Both flags are cleared and the project is closed on the main
    // thread.
    State.BoardConnected = false;
    State.IpConnected = false;
    if (LinkHooks.CloseProject) platform::PostToMainThread(LinkHooks.CloseProject);
    return false;
}

bool Rs232ExchangeFrame(const rs232::Bytes &frame, size_t expected) {
    const size_t length = std::min(frame.size(), State.TxBuffer.size());
    std::memcpy(State.TxBuffer.data(), frame.data(), length);
    return Rs232Exchange(length, expected);
}

bool Rs232Handshake() {
    Rs232Resync();
    State.BoardConnected = false;
    State.IpConnected = false;
    if (!State.Port) return false;
    if (!Query(rs232::SER_BOARD_QUERY, rs232::kBoardQueryReply, Rs232BoardMessage, true)) return false;
    // The board version is taken as four characters from reply bytes 2 to 5.
    ProjectSettings.QlbVersion.assign(reinterpret_cast<const char *>(State.RxBuffer.data()) + 2, 4);
    ProjectSettings.QlbConnected = 1;
    State.BoardConnected = true;
    // If this query is cancelled, the board stays marked connected but the IP does not.
    if (!Query({rs232::SER_IP_VERSION, rs232::SER_SEND}, 1, Rs232IpMessage, false)) return false;
    ProjectSettings.IpVersion[0] = State.RxBuffer[0];
    ProjectSettings.IpVersion[1] = 0;
    ProjectSettings.IpVersion[2] = 0;
    ProjectSettings.IpVersionValid = 1;
    State.IpConnected = true;
    return true;
}
