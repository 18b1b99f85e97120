#include "app/model/uartport.h"

#include "app/model/constants.h"
#include "app/model/periphsim.h"
#include "app/model/vars.h"

UartTerminalHooksType Uart0TerminalHooks;
UartTerminalHooksType Uart1TerminalHooks;

bool Uart0TypeChar(uint8_t byte) {
    return Uart0RxQueue.Push(byte);
}
bool Uart1TypeChar(uint8_t byte) {
    return Uart1RxQueue.Push(byte);
}

namespace {
constexpr uint8_t kRI = 0x01, kTI = 0x02, kREN = 0x10;

// Advances a transfer by `by` counts; true when it reached `length`. A count that overshoots
// (SMOD or the mode changed in the middle of a byte) still ends the byte.
inline bool Advance(uint16_t &timer, unsigned by, unsigned length) {
    const unsigned next = timer + by;
    if (next >= length) {
        timer = 0;
        return true;
    }
    timer = static_cast<uint16_t>(next);
    return false;
}
} // namespace

void UartTransfer(const UartPortType &port, UartCounts counts, unsigned txLength, unsigned rxLength) {
    UartSimType &s = port.Sim;
    uint8_t &scon = SimSfrValue(port.SconAddress);

    // The port consumes the written mark of SBUF (the step driver shows it again afterwards).
    CpuSfrType &sbuf = SimSfr(port.SbufAddress);
    if (sbuf.Written) {
        s.TxPending = 1;
        sbuf.Written = 0;
    }

    if (s.TxPending == 1 && Advance(s.TxTimer, counts.Tx, txLength)) {
        port.TermBuffer.Append(static_cast<char>(port.TxByte));
        if (port.TermOpen.load(std::memory_order_relaxed)) {
            if (UartSendCharHook send = port.Hooks.SendChar.load(std::memory_order_acquire)) send(port.TxByte);
        }
        scon |= kTI;
        s.TxPending = 0;
    }

    if (rxLength != 0 && (scon & (kREN | kRI)) == kREN && port.RxQueue.Count() > 0 &&
        Advance(s.RxTimer, counts.Rx, rxLength)) {
        uint8_t byte = 0;
        if (port.RxQueue.Pop(byte)) {
            sbuf.Value = byte;
            scon |= kRI;
        }
    }
}
