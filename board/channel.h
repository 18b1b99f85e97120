#pragma once
// Requests and replies over the board's pipes: the exchange rules both deliverables share (one request
// outstanding, a reply waited for up to a time-out, the lone-0xAA confirmation, block writes, streamed
// reads). Messages, flags and the session belong to each deliverable's link; the channel only reports.
// It holds no lock: the caller serialises.

#include "board/link_clock.h"
#include "board/pipes.h"
#include "board/protocol.h"

#include <atomic>
#include <functional>

namespace board {

// How long a reply is waited for, and the pause between two empty reads. `stop`, when given, is watched
// between reads: set from another thread it ends the wait at once (a closing link's pending exchange).
struct ReplyWait {
    int timeoutMs = 5000;
    int pollMs = 1;
    const std::atomic<bool> *stop = nullptr;
};

// What differs between the two deliverables' use of the protocol.
struct LinkProfile {
    ReplyWait connect;       // identify and the other connect exchanges
    ReplyWait reply;         // every other reply
    VersionRule versionRule; // how the firmware text is compared with "3.05"
    bool capClockAt635;      // the clock-divider rule
    int drainMs;             // how long stale stream data is drained after a stream end
};

inline constexpr LinkProfile kVexoLinkProfile{{2000, 10}, {5000, 1}, VersionRule::ByteString, true, 20};
inline constexpr LinkProfile kDriverLinkProfile{{3000, 1}, {5000, 1}, VersionRule::Numeric, false, 20};

enum class ReplyStatus {
    Ok,
    NoReply,    // nothing within the time-out: a lost board
    IpSilent,   // the lone 0xAA, confirmed by a poll: the debug IP does not answer
    SendFailed, // the request did not go out whole: a lost board
    Stopped,    // the wait's stop flag, or the caller, ended it: no verdict on the board
};

class BoardChannel {
  public:
    explicit BoardChannel(BoardPipes &pipes, LinkClock &clock = SteadyLinkClock())
        : pipes_(pipes), clock_(clock) {}

    BoardPipes &pipes() { return pipes_; }

    // One request on PIPE01, no reply waited for; false when it did not go out whole.
    bool send(ByteView request);
    // Waits for one reply (zero-filled buffer); false when none came in time or the stop flag was set.
    bool waitReply(Reply &reply, ReplyWait wait);
    // A request and its reply, taken as it comes (connect exchanges look at the 0xAA themselves).
    ReplyStatus exchange(ByteView request, Reply &reply, ReplyWait wait);
    // A request and its reply; a lone 0xAA is confirmed with one CMD_POLL (confirmedReply).
    ReplyStatus transact(ByteView request, Reply &reply, ReplyWait wait);
    // Waits for one reply; a lone 0xAA is confirmed with one CMD_POLL: the poll's lone 0xAA again is
    // IpSilent, any other poll reply is dropped and the caller keeps its own (the single 0xAA byte,
    // length 1: a data byte or an echo).
    ReplyStatus confirmedReply(Reply &reply, ReplyWait wait);

    // Reads whatever the board has pending, for up to `ms` or until a read brings nothing.
    void drain(int ms);
    // `count` reads whose bytes are dropped (the connect's clean-up of stale replies).
    void discardReads(int count);

    // CMD_WRITE_CODE_BLOCK: the header, then the data in pieces on PIPE02 (current) or PIPE01 (older).
    // False when a write did not go out whole; nothing is sent for no data. `progress` gets the bytes
    // sent so far after each piece; its false gives the block up. Current firmware then gets no more (its
    // next request ends the block's data); older firmware gets the rest without more calls, as the board
    // takes the next bytes of PIPE01 up to the header's length for data, and would take requests for it.
    bool writeCodeBlock(Firmware fw, uint32_t address, ByteView data,
                        const std::function<bool(size_t sent)> &progress = nullptr);

    // A streamed code read (current firmware): `sink` gets each chunk with its offset from `address`,
    // cut to `count` bytes in all; its false ends the read there (Stopped). Each chunk is a reply like any
    // other (confirmedReply): a lone 0xAA that the poll confirms ends the read as IpSilent and never reaches
    // the sink; a 0xAA inside a longer chunk, or one the poll does not confirm, is code. The stream end is
    // always sent and stale data drained after it. `received` is less than count when the read ended early;
    // `status` says why.
    struct StreamResult {
        size_t received = 0;
        ReplyStatus status = ReplyStatus::Ok;
    };
    StreamResult streamCode(uint32_t address, size_t count, ReplyWait wait, int drainMs,
                            const std::function<bool(size_t offset, ByteView chunk)> &sink);
    // The same into a buffer of `count` bytes.
    StreamResult streamCode(uint32_t address, std::span<uint8_t> out, ReplyWait wait, int drainMs);

  private:
    BoardPipes &pipes_;
    LinkClock &clock_;
};

} // namespace board
