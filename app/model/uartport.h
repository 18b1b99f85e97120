#pragma once
// What UART 0 and UART 1 share: the transfer state of one port, the transmit and receive progress
// by baud counts, and the terminal hooks.
//
// There is no serial line model: a byte takes a fixed number of baud counts per mode. The
// receiver takes the next typed byte only while the program has reception on (REN) and has
// taken the previous byte (RI clear); until then it waits in the port's receive queue.

#include <atomic>
#include <cstdint>

#include "app/model/TextStream.h"
#include "app/model/periphsim.h"
#include "app/model/stepaccesses.h"
#include "app/model/vars.h"

struct UartSimType {
    uint16_t TxTimer = 0;    // progress of the byte being sent
    uint16_t RxTimer = 0;    // progress of the byte being received
    uint8_t TxPending = 0;   // 1 from the SBUF write until TI is set
    uint8_t Prescale12 = 0;  // clock periods in the current group of 12 (mode 0)
    uint8_t Prescale32 = 0;  // clock periods in the current group of 32 (mode 2)
    uint8_t BaudDivider = 0; // UART 0 only: halves the timer 1 overflow rate when SMOD is 0

    bool operator==(const UartSimType &) const = default;
};

// The terminal window of a port, filled in by the user interface. SendChar runs on the command
// thread with each byte the port sent while the terminal's open flag is set; it must hand the
// byte over and return, never wait for the main thread.
using UartSendCharHook = void (*)(uint8_t byte);
struct UartTerminalHooksType {
    std::atomic<UartSendCharHook> SendChar{nullptr};
};
extern UartTerminalHooksType Uart0TerminalHooks;
extern UartTerminalHooksType Uart1TerminalHooks;

// A character typed in a port's terminal (main thread). False when the receive queue is full:
// the key is refused, never written past the queue's end.
bool Uart0TypeChar(uint8_t byte);
bool Uart1TypeChar(uint8_t byte);

// The fixed parts of one port. Each port is a constant object, so that the compiler resolves them
// where UartTransfer is inlined.
struct UartPortType {
    UartSimType &Sim;
    // SCON and SBUF: UART 0 reads them through SimConfig's pointers (a core may move them),
    // UART 1 through constant pointers.
    CpuSfrType *const &Scon;
    CpuSfrType *const &Sbuf;
    const uint8_t &TxByte;
    TextStream &TermBuffer;
    const std::atomic<bool> &TermOpen;
    UartTerminalHooksType &Hooks;
    RxQueueType &RxQueue;
};

// Baud counts that a run of clock periods gives a transfer, per direction.
struct UartCounts {
    unsigned Tx = 0;
    unsigned Rx = 0;
};

// Baud counts of one byte in a mode, per direction; Rx 0 when the mode does not receive.
struct UartLengths {
    unsigned Tx = 0;
    unsigned Rx = 0;
};

// The end of a byte, out of line: the sent one goes to the output stream and the terminal and
// sets TI; the received one is taken from the queue into SBUF and sets RI.
void UartEndBytes(const UartPortType &port, bool sent, bool received);

// Advances a transfer by `by` counts; true when it reached `length`. A count that overshoots
// (SMOD or the mode changed in the middle of a byte) still ends the byte.
inline bool UartAdvance(uint16_t &timer, unsigned by, unsigned length) {
    const unsigned next = timer + by;
    if (next >= length) {
        timer = 0;
        return true;
    }
    timer = static_cast<uint16_t>(next);
    return false;
}

// One run of clock periods of a port after the baud counts are known: takes the SBUF write,
// moves the transfers on and finishes a byte when its count reaches the mode's length. Inline: it
// runs in every step.
inline void UartTransfer(const UartPortType &port, UartCounts counts, UartLengths length) {
    constexpr uint8_t kRI = 0x01, kREN = 0x10;
    UartSimType &s = port.Sim;

    // Takes the step's SBUF write but leaves its written mark: a write breakpoint on SBUF must fire.
    if (TakeSfrWrite(*port.Sbuf)) s.TxPending = 1;

    const bool sent = s.TxPending == 1 && UartAdvance(s.TxTimer, counts.Tx, length.Tx);
    // A typed byte waits in the queue while REN is clear or RI set: it is never dropped or overwrites
    // a byte the program has not taken.
    const bool received = length.Rx != 0 && (port.Scon->Value & (kREN | kRI)) == kREN &&
                          port.RxQueue.ReceiverCount() > 0 && UartAdvance(s.RxTimer, counts.Rx, length.Rx);
    if (sent || received) UartEndBytes(port, sent, received);
}

// True when a run without baud counts and without an SBUF write leaves the port's transfers as they
// are: no byte has reached its length already (it can, after the mode changed in the middle).
inline bool UartWaitsForCounts(const UartSimType &s, UartLengths length) {
    return (s.TxPending != 1 || s.TxTimer < length.Tx) && (length.Rx == 0 || s.RxTimer < length.Rx);
}
