#pragma once
// The serial connection to the QLB: the port, one request frame against an exact number of reply
// bytes with its resynchronisation and Retry/Cancel, the handshake with the board and the debug IP,
// and what a lost link does (flags down, one question, the project closed by the main thread).
// No lock of its own: the target-link lock serialises every caller.

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "app/link/Rs232Frames.h"
#include "app/link/Rs232Port.h"
#include "board/link_clock.h"

// The waits of the link, as parameters so that tests run in virtual time.
struct Rs232Timings {
    int firstWaitMs = 3000; // a reply's first wait
    int retryWaitMs = 5000; // the wait after a resynchronisation
    int pauseMs = 10;       // between the bytes of a resynchronisation, and around a resend
    int pollMs = 1;         // between two reads of a long reply
};

struct Rs232LinkConfigType {
    std::function<std::unique_ptr<Rs232Port>()> CreatePort; // empty: a termios port
    board::LinkClock *Clock = nullptr;                      // null: the steady clock
    Rs232Timings Timings;
    std::string DevicePath; // when set, the device of either COM port (over the settings)
};
extern Rs232LinkConfigType Rs232LinkConfig;

extern std::array<uint8_t, 4096> &Rs232TxBuffer;
extern std::array<uint8_t, 4096> &Rs232RxBuffer;
extern uint16_t &Rs232RxCount;
extern std::atomic<bool> &Rs232BoardConnected; // the board answered the board query
extern std::atomic<bool> &Rs232IpConnected;    // the debug IP answered its version query

inline constexpr const char *Rs232Caption = "Connection error";
inline constexpr const char *Rs232BoardMessage = "No connection with Qelbrin.";
inline constexpr const char *Rs232IpMessage = "No connection with Debug IP core.";
inline constexpr const char *Rs232DataMessage = "No data connection with Debug IP core.";

// The device path of the project's port: COM1 or COM2 by QlbInterface.
std::string Rs232DevicePath();
// Opens the project's port; when it cannot, says so with the path and the system's reason (false).
bool Rs232OpenPort();
// Closes the port; both link flags go down.
void Rs232Close();
bool Rs232PortOpen();

// Sends the first `length` bytes of Rs232TxBuffer and collects `expected` reply bytes into
// Rs232RxBuffer. True when they all came. Sends nothing once the link is down.
bool Rs232Exchange(size_t length, size_t expected);
// The same for a built frame (copied into Rs232TxBuffer); a named function, so that a one-byte frame
// in braces never passes for a length.
bool Rs232ExchangeFrame(const rs232::Bytes &frame, size_t expected);
void Rs232Resync();
// Queries the board and the debug IP, asking Retry/Cancel while either is silent. False after Cancel.
bool Rs232Handshake();
