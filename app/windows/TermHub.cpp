/*
 * Hands bytes from a UART channel's sender to its terminal window. Push appends to a pending
 * buffer under the hub's mutex, Take swaps that buffer out for the attached window, and Attach,
 * Detach and Release decide which window is attached and whether the sender feeds the hub at all.
 * Attach and Release change the open flag inside history_.Text, under the history's lock, where
 * Received also writes. A byte therefore lands either in the snapshot Attach returns or in the
 * pending buffer.
 */
#include "app/windows/TermHub.h"

#include "app/model/constants.h"
#include "app/model/vars.h"

TerminalHub::TerminalHub(TextStream &history, std::atomic<bool> &openFlag, UartTerminalHooksType &hooks,
                         UartSendCharHook sendChar)
    : history_(history), openFlag_(openFlag), hooks_(hooks), sendChar_(sendChar) {}

void TerminalHub::Push(std::string_view bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.append(bytes);
    // Keeps only the newest PendingLimit bytes. Example: with a limit of 4, pending "abc" plus a
    // pushed "de" becomes "bcde".
    if (pending_.size() > PendingLimit) pending_.erase(0, pending_.size() - PendingLimit);
}

std::string TerminalHub::Attach(const void *owner, bool rewind) {
    if (rewind) history_.Rewind();
    return history_.Text([this, owner] {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pending_.clear();
            owner_ = owner;
        }
        hooks_.SendChar.store(sendChar_, std::memory_order_release);
        openFlag_ = true;
    });
}

void TerminalHub::Detach(const void *owner) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (owner_ != owner) return;
    }
    Release();
}

void TerminalHub::Release() {
    history_.Text([this] { openFlag_ = false; });
    std::lock_guard<std::mutex> lock(mutex_);
    owner_ = nullptr;
    pending_.clear();
    // Frees the memory a large backlog took, now that no window is attached.
    pending_.shrink_to_fit();
}

std::string TerminalHub::Take(const void *owner) {
    std::string taken;
    std::lock_guard<std::mutex> lock(mutex_);
    // The swap hands the whole batch over and leaves pending empty for the next arrivals, without
    // a copy.
    if (owner == owner_) taken.swap(pending_);
    return taken;
}

void TerminalHub::Received(std::string_view bytes) {
    history_.Write(bytes, [this, bytes] {
        if (openFlag_) Push(bytes);
    });
}

void TerminalHub::Rewind() {
    history_.Rewind();
}

namespace {
void Uart0SendChar(uint8_t byte) {
    Uart0Hub().Push(std::string_view(reinterpret_cast<const char *>(&byte), 1));
}
void Uart1SendChar(uint8_t byte) {
    Uart1Hub().Push(std::string_view(reinterpret_cast<const char *>(&byte), 1));
}
} // namespace

TerminalHub &Uart0Hub() {
    static TerminalHub hub(Uart0TermBuffer, Uart0TermOpen, Uart0TerminalHooks, Uart0SendChar);
    return hub;
}

TerminalHub &Uart1Hub() {
    static TerminalHub hub(Uart1TermBuffer, Uart1TermOpen, Uart1TerminalHooks, Uart1SendChar);
    return hub;
}

TerminalHub &UartHub(int channel) {
    return channel == 0 ? Uart0Hub() : Uart1Hub();
}

namespace {
// Nothing pending from an earlier session.
const GlobalResetEntry Reset{[] {
    Uart0Hub().Release();
    Uart1Hub().Release();
}};
} // namespace
