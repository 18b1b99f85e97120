#pragma once
// The driver's road to the board: connect, the exchange with its connection check, and the commands
// with the driver's piece sizes, over board/'s codec and channel with the driver's link profile.
//
// One exchange lock (ExchangeLock, agdi/driver_state.h) keeps the host's threads and the status poll apart:
// every exchange takes it, a block write or a streamed read holds it from the header to the last piece but
// for its calls to the host (its progress), and the poll only tries it and skips a round when it is busy.
// While an operation keeps the board (BoardOperation, agdi/driver_state.h) an exchange of another frame is
// refused at once: it fails without a word to the board and without ending the connection. A failed exchange
// shows "Connection error", closes the device and sets TargetLost (the message waits until the thread has let
// the driver's locks go); while the link is down nothing is sent and every command fails at once.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "agdi/driver_state.h"
#include "board/protocol.h"

namespace agdi {

inline constexpr const char *kCableText =
    "No connection with Qelbrin.\nPlease check USB cable between QLB board and PC Workstation";
inline constexpr const char *kJtagText =
    "No connection with debug IP.\nPlease check JTAG connection between QLB and debug IP";

// Opens the board and runs the connect exchange; the three bytes of the debug IP's version on success.
// No message on failure; the device is closed again.
bool BoardConnect(std::array<uint8_t, 3> &ipVersion);
void BoardClose();
// Reads the board's replies in 10 ms steps until one arrives or `timeoutMs` has passed; drops it.
void BoardAwaitAnyReply(int timeoutMs);
board::Firmware BoardFirmware();
// 4096 with firmware 3.05 and later, 64 before.
uint32_t CodeChunkSize();

// A request and its reply; false when the link is down or the exchange failed (then it is down).
bool BoardTransact(board::ByteView request, board::Reply &reply);
// A request without reply; false when the link is down or the write failed.
bool BoardSend(board::ByteView request);
// CMD_POLL for the status poll: true with `skipped` set when the lock was busy or `stop` (set by the
// closing thread) ended the wait for the reply, so that a close never waits for a silent board's time-out.
// A reply still owed then is waited for and dropped by the next exchange, within the poll's time-out.
bool BoardPollCheck(bool &skipped, const std::atomic<bool> &stop);

bool ReadDataBytes(uint8_t *out, uint8_t address, uint8_t count);
bool ReadSfrBytes(uint8_t *out, uint8_t address, uint8_t count);
bool ReadXdataBytes(uint8_t *out, uint32_t address, uint32_t count);
bool WriteDataBytes(const uint8_t *data, uint8_t address, uint32_t count);
bool WriteXdataBytes(const uint8_t *data, uint32_t address, uint32_t count);
// `remainderFirst`: the register path's order (count modulo 61 first); else 61 from the front.
bool WriteSfrBytes(const uint8_t *data, uint8_t address, uint32_t count, bool remainderFirst);
bool ReadPc(uint32_t &pc);
bool BoardWritePc(uint32_t pc);
bool ResetDebug();
bool SendBreakpointBlock(const std::array<uint8_t, 16> &block);
// Run-control commands: the whole reply (run state, then the PC for step).
bool RunCommand(board::Command command, board::Reply &reply);

// With `progress` the percent goes to the host after each piece; a session ended during that call gives
// the transfer up there (false).
bool ReadCodeMemory(uint8_t *out, uint32_t address, uint32_t count, bool progress);
bool WriteCodeMemory(const uint8_t *data, uint32_t address, uint32_t count, bool progress);
void CloseFastProgram();

// SFR 0x92 read and set to 7 for the life of the guard, then written back.
class WaitStateGuard {
  public:
    WaitStateGuard();
    ~WaitStateGuard();
    WaitStateGuard(const WaitStateGuard &) = delete;
    WaitStateGuard &operator=(const WaitStateGuard &) = delete;

  private:
    std::lock_guard<DriverLock> lock_;
    uint8_t saved_ = 0;
    bool valid_ = false;
};

} // namespace agdi
