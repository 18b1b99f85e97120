#pragma once
// One hub per UART channel, living as long as the program: the hand-over between what a channel
// sends (the simulation's SendChar on the command thread, or a PC port's data) and its terminal
// window on the main thread. The sender never waits for the main thread; the window takes what
// arrived in batches, in order.

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

#include "app/model/TextStream.h"
#include "app/model/uartport.h"

class TerminalHub {
  public:
    TerminalHub(TextStream &history, std::atomic<bool> &openFlag, UartTerminalHooksType &hooks,
                UartSendCharHook sendChar);

    // SendChar: runs where the history is written, under its lock.
    void Push(std::string_view bytes);

    // The window `owner` opens: in one step under the history's lock, takes the history text
    // (rewound first when `rewind`), sets the open flag, installs SendChar and makes `owner` the
    // window attached.
    std::string Attach(const void *owner, bool rewind);
    // The window `owner` closes: when it is the window attached, the open flag clears and what was
    // pending is dropped. A window that a newer one replaced (a reload restores the terminal before
    // the old one is freed) changes nothing.
    void Detach(const void *owner);
    // Nothing attached, nothing pending (a new session).
    void Release();
    // What arrived since the last take, oldest first, for the window attached; nothing for any other
    // (main thread).
    std::string Take(const void *owner);

    // Data a PC port received: written into the history and handed to the window.
    void Received(std::string_view bytes);
    // Clear Term: rewinds the history.
    void Rewind();

    // Pending bytes beyond this are dropped, oldest first (the history keeps them).
    static constexpr std::size_t PendingLimit = TextStream::Limit;

  private:
    TextStream &history_;
    std::atomic<bool> &openFlag_;
    UartTerminalHooksType &hooks_;
    UartSendCharHook sendChar_;
    std::mutex mutex_;
    std::string pending_;
    const void *owner_ = nullptr; // the window attached, under `mutex_`
};

TerminalHub &Uart0Hub();
TerminalHub &Uart1Hub();
// The hub of channel 0 or 1.
TerminalHub &UartHub(int channel);
