#include "app/model/uartport.h"

#include "app/model/constants.h"
#include "app/model/periphsim.h"
#include "app/model/stepflags.h"
#include "app/model/vars.h"

UartTerminalHooksType Uart0TerminalHooks;
UartTerminalHooksType Uart1TerminalHooks;

namespace {
constexpr uint8_t kRI = 0x01, kTI = 0x02;

// The key's arrival is an event of the run: the step that takes the flag lets the receiver see it.
bool TypeInto(RxQueueType &queue, uint8_t byte) {
    if (!queue.Push(byte)) return false;
    TypeKeyFlag();
    return true;
}
} // namespace

bool Uart0TypeChar(uint8_t byte) {
    return TypeInto(Uart0RxQueue, byte);
}
bool Uart1TypeChar(uint8_t byte) {
    return TypeInto(Uart1RxQueue, byte);
}

void UartEndBytes(const UartPortType &port, bool sent, bool received) {
    uint8_t &scon = port.Scon->Value;
    if (sent) {
        // The terminal is told under the history's lock, so an opening terminal gets each
        // character once: in the history it takes or from SendChar.
        port.TermBuffer.Append(static_cast<char>(port.TxByte), [&port] {
            if (!port.TermOpen.load(std::memory_order_relaxed)) return;
            if (UartSendCharHook send = port.Hooks.SendChar.load(std::memory_order_acquire))
                send(port.TxByte);
        });
        scon |= kTI;
        port.Sim.TxPending = 0;
    }
    uint8_t byte = 0;
    if (received && port.RxQueue.Pop(byte)) {
        port.Sbuf->Value = byte;
        scon |= kRI;
    }
}
