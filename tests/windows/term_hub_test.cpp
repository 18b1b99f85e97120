// The hand-over between a sending UART and its terminal: the simulation's path (UartEndBytes on
// another thread), the window attaching and detaching meanwhile, and the PC port's data.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "app/model/GlobalReset.h"
#include "app/model/constants.h"
#include "app/model/uartport.h"
#include "app/model/vars.h"
#include "app/windows/TermHub.h"

namespace {

class TermHub : public ::testing::Test {
  protected:
    void SetUp() override { ResetGlobalState(); }
    void TearDown() override { ResetGlobalState(); }
};

// Sends `count` bytes through UART 0's end-of-byte path, as the simulated UART does.
void SendThroughUart0(int count) {
    UartSimType sim;
    CpuSfrType scon, sbuf;
    CpuSfrType *sconAt = &scon, *sbufAt = &sbuf;
    uint8_t tx = 0;
    const UartPortType port{
        sim, sconAt, sbufAt, tx, Uart0TermBuffer, Uart0TermOpen, Uart0TerminalHooks, Uart0RxQueue};
    for (int i = 0; i < count; ++i) {
        tx = static_cast<uint8_t>(i % 251);
        UartEndBytes(port, true, false);
    }
}

std::string Pattern(int count) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s.push_back(static_cast<char>(i % 251));
    return s;
}

TEST_F(TermHub, AWindowOpeningDuringARunSeesEveryByteOnceInOrder) {
    constexpr int kBytes = 200000;
    std::atomic<bool> done{false};
    std::thread sender([&] {
        SendThroughUart0(kBytes);
        done = true;
    });
    // Open, close and open again while the simulation sends.
    while (Uart0TermBuffer.Size() < 1000)
        std::this_thread::yield();
    Uart0Hub().Attach(false);
    Uart0Hub().Take();
    Uart0Hub().Detach();
    while (Uart0TermBuffer.Size() < 5000)
        std::this_thread::yield();
    std::string shown = Uart0Hub().Attach(false);
    EXPECT_TRUE(Uart0TermOpen);
    while (!done) {
        shown += Uart0Hub().Take();
        std::this_thread::yield();
    }
    sender.join();
    shown += Uart0Hub().Take();
    EXPECT_EQ(shown.size(), std::size_t(kBytes));
    EXPECT_TRUE(shown == Pattern(kBytes)) << "bytes lost, doubled or out of order";
}

TEST_F(TermHub, NothingIsHandedOverWhileNoWindowIsOpen) {
    SendThroughUart0(10);
    EXPECT_EQ(Uart0Hub().Take(), "");
    EXPECT_EQ(Uart0Hub().Attach(false), Pattern(10));
    Uart0Hub().Detach();
    EXPECT_FALSE(Uart0TermOpen);
    SendThroughUart0(3);
    EXPECT_EQ(Uart0Hub().Take(), "");
}

TEST_F(TermHub, ClearThenReopenShowsTheOldHistoryUntilTheNextByte) {
    Uart1Hub().Received("old text");
    Uart1Hub().Attach(false);
    Uart1Hub().Rewind(); // Clear Term
    Uart1Hub().Detach();
    EXPECT_EQ(Uart1Hub().Attach(false), "old text");
    Uart1Hub().Received("n");
    EXPECT_EQ(Uart1Hub().Take(), "n");
    Uart1Hub().Detach();
    EXPECT_EQ(Uart1Hub().Attach(false), "n");
}

TEST_F(TermHub, OpeningWithRewindShowsTheOldTextAndTheNextWriteStartsAgain) {
    Uart0Hub().Received("before");
    EXPECT_EQ(Uart0Hub().Attach(true), "before");
    Uart0Hub().Received("after");
    EXPECT_EQ(Uart0Hub().Take(), "after");
    EXPECT_EQ(Uart0TermBuffer.Text(), "after");
}

TEST_F(TermHub, ChannelsAreSeparate) {
    Uart0Hub().Attach(false);
    Uart1Hub().Attach(false);
    Uart1Hub().Received("one");
    EXPECT_EQ(Uart0Hub().Take(), "");
    EXPECT_EQ(Uart1Hub().Take(), "one");
    EXPECT_EQ(Uart0TermBuffer.Text(), "");
}

} // namespace
