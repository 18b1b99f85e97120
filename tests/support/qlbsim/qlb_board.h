#pragma once
// The simulated QLB: the board's side of the USB protocol over a BoardTarget, with a flash chip on the
// code bus and fault injection. Pull-driven and deterministic: a running target advances a fixed number
// of instructions per request and per PIPE00 read (virtual time), never by the wall clock.
//
// What the board does where the PC side leaves it open:
// - no reply to CMD_WRITE_CODE, CMD_WRITE_CODE_BLOCK, CMD_FLASH_CONTROL, CMD_STREAM_END;
//   one byte to CMD_SET_BREAKPOINTS;
// - run state 0 after STOP, STEP and reset, 2 at a breakpoint, a 0xA5 opcode or the run-to address;
//   a fetched 0xA5 halts before it executes, with the PC on it;
// - a CMD_WRITE_CODE_BLOCK of current firmware takes PIPE02 data at consecutive addresses until the
//   next PIPE01 request; of older firmware the next `length` bytes of PIPE01 are data, not requests;
// - CMD_FLASH_CONTROL is told apart by its second byte and its length ([33,0] and [33,9] are two bytes);
// - a stream hands out the next chunk per read and drops what is undelivered at CMD_STREAM_END;
// - without a debug IP every request but CMD_IDENTIFY that has a reply is answered with the lone 0xAA;
//   a block write's data are still taken as its data (and dropped), never answered.

#include "board/inprocess_pipes.h"
#include "board/protocol.h"
#include "tests/support/qlbsim/board_target.h"
#include "tests/support/qlbsim/flash_chip.h"

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace qlbsim {

struct Faults {
    std::optional<unsigned> silentAfter{};     // after this many requests the board answers nothing
    std::optional<unsigned> disconnectAfter{}; // after this many requests the board leaves the bus
    unsigned shortBy = 0;                      // every reply loses this many bytes at its end
    std::optional<unsigned> strayAfter{};      // after this many requests a stray transfer is queued
    board::Bytes stray = board::Bytes(3, 0x5A);
    unsigned strayCount = 1; // how many stray transfers are queued there
    bool noPipe2 = false;    // the board offers no PIPE02
    // The board answers nothing once its flash chip has taken an erase command (sector or chip): a board
    // that stops in the middle of an erase.
    bool silentAtErase = false;
    // This request (counted from 1) is answered with the lone 0xAA, as by a debug IP that missed it;
    // the requests around it are answered as usual.
    std::optional<unsigned> ipSilentAt{};
    // From this request (counted from 1) on, the debug IP answers nothing: every request but CMD_IDENTIFY
    // that has a reply, the confirming CMD_POLL too, is answered with the lone 0xAA.
    std::optional<unsigned> ipSilentFrom{};
    // The next CMD_POLL's reply, and every reply queued behind it, waits for releaseHeld(): a poll that
    // is answered late. The fault is spent by that poll.
    bool holdPollReply = false;
};

struct BoardConfig {
    std::string version = "3.05"; // firmware text of the identify reply (four characters)
    bool ipPresent = true;
    std::array<uint8_t, 3> ipVersion{4, 0, 4}; // CMD_IP_VERSION reply
    size_t streamChunk = 512;                  // bytes per stream read
    unsigned stepsPerPoll = 64;                // instructions a running target advances per request or read
    // The flash chip's place on the code bus (its base address); no chip when flash is empty.
    uint32_t flashBase = 0;
    std::optional<FlashChipConfig> flash{};
    // Code addresses first..end-1 are ROM: bus writes there change nothing.
    std::optional<std::pair<uint32_t, uint32_t>> rom{};
    // An in-system target's wiring, each an SFR and a bit: the chip answers on the code bus only while
    // the gate bit is 1; a 1 written to the reset bit resets the target (a system reset), and that SFR
    // write gets no echo.
    std::optional<std::pair<uint8_t, uint8_t>> flashGate{}, resetControl{};
};

class QlbBoard : public board::DeviceSide {
  public:
    explicit QlbBoard(BoardTarget &target, BoardConfig config = {}, Faults faults = {});

    // The board's side of the pipes.
    void onPipe1(std::span<const uint8_t> data) override;
    void onPipe2(std::span<const uint8_t> data) override;
    size_t readPipe0(std::span<uint8_t> buffer) override;
    bool attached() const override;
    bool hasPipe2() const override { return !faults_.noPipe2; }

    // Test access. Each takes the board's lock.
    BoardTarget &target() { return target_; }
    FlashChip *flash() { return flash_ ? &*flash_ : nullptr; }
    void setFaults(const Faults &faults);
    // A held reply comes out after this many further PIPE00 reads.
    void releaseHeld(unsigned reads);
    bool holdingReply() const;
    void setConfig(const BoardConfig &config);
    unsigned requestCount() const;
    unsigned protocolErrors() const; // requests the board could not make sense of
    // The last kLogLimit PIPE01 requests, data of older block writes excluded.
    std::vector<board::Bytes> requests() const;
    bool running() const;
    // Lets a running target go on by up to this many instructions (a board process between requests).
    void idle(unsigned instructions);
    board::HardBreakpointSet breakpoints() const;
    // A bus read or write as the board's code-bus master does it (flash chip inside its window).
    uint8_t codeRead(uint32_t address);
    void codeWrite(uint32_t address, uint8_t value);

    // Bounds of what a client that never reads makes the board keep.
    static constexpr size_t kMaxPending = 1024; // unread replies; the oldest goes first
    static constexpr size_t kLogLimit = 4096;   // logged requests

  private:
    enum class FastMode { Off, Intel, Legacy, Script };

    void request(std::span<const uint8_t> r);
    void reply(board::Bytes bytes);
    void queue(board::Bytes bytes);
    void replyState(); // [st, pc3]
    // A CMD_WRITE_CODE_BLOCK header: where its data go and on which pipe they come; `written` false
    // takes them without writing them (the debug IP does not answer).
    void startBlock(std::span<const uint8_t> header, bool written);
    void blockData(std::span<const uint8_t> data);
    void programByte(uint32_t address, uint8_t value);
    void flashControl(std::span<const uint8_t> r);
    void runScript(const std::vector<board::ScriptEntry> &entries);
    void advance(unsigned instructions);
    bool stepOnce(); // false when the target halted
    bool dataBreak();
    bool chipAt(uint32_t address);
    uint8_t busRead(uint32_t address);
    void busWrite(uint32_t address, uint8_t value);
    void resetDebug();
    void halt(uint8_t state);

    mutable std::mutex mutex_;
    BoardTarget &target_;
    BoardConfig config_;
    Faults faults_;
    std::optional<FlashChip> flash_;

    std::deque<board::Bytes> pending_;
    unsigned dropped_ = 0; // unread replies dropped for room
    std::deque<board::Bytes> log_;
    unsigned requests_ = 0;
    unsigned protocolErrors_ = 0;
    bool silent_ = false, detached_ = false;
    bool holding_ = false;                 // a held poll reply blocks every reply
    std::optional<unsigned> releaseAfter_; // reads left before it comes out

    // run control
    bool running_ = false;
    uint8_t haltState_ = board::RS_HALTED;
    std::optional<uint32_t> runTo_;
    board::HardBreakpointSet breakpoints_;
    bool skipPcBreak_ = false; // a run starts on its breakpoint without stopping there

    // block writes and streams
    uint32_t blockAddress_ = 0;
    bool pipe2Block_ = false;
    uint32_t legacyRemaining_ = 0;
    bool blockWritten_ = true; // false: the block's data are taken and dropped
    bool streaming_ = false;
    uint32_t streamAddress_ = 0;

    // fast programming
    FastMode fastMode_ = FastMode::Off;
    std::vector<board::ScriptEntry> head_, tail_;
    std::vector<board::LegacySetupEntry> legacySetup_;
};

} // namespace qlbsim
