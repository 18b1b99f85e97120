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

// The terminal windows, as the hub knows them (two objects: two addresses).
int Window = 0;
int Newer = 0;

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
    Uart0Hub().Attach(&Window, false);
    Uart0Hub().Take(&Window);
    Uart0Hub().Detach(&Window);
    while (Uart0TermBuffer.Size() < 5000)
        std::this_thread::yield();
    std::string shown = Uart0Hub().Attach(&Window, false);
    EXPECT_TRUE(Uart0TermOpen);
    while (!done) {
        shown += Uart0Hub().Take(&Window);
        std::this_thread::yield();
    }
    sender.join();
    shown += Uart0Hub().Take(&Window);
    EXPECT_EQ(shown.size(), std::size_t(kBytes));
    EXPECT_TRUE(shown == Pattern(kBytes)) << "bytes lost, doubled or out of order";
}

TEST_F(TermHub, NothingIsHandedOverWhileNoWindowIsOpen) {
    SendThroughUart0(10);
    EXPECT_EQ(Uart0Hub().Take(&Window), "");
    EXPECT_EQ(Uart0Hub().Attach(&Window, false), Pattern(10));
    Uart0Hub().Detach(&Window);
    EXPECT_FALSE(Uart0TermOpen);
    SendThroughUart0(3);
    EXPECT_EQ(Uart0Hub().Take(&Window), "");
}

TEST_F(TermHub, ClearThenReopenShowsTheOldHistoryUntilTheNextByte) {
    Uart1Hub().Received("old text");
    Uart1Hub().Attach(&Window, false);
    Uart1Hub().Rewind(); // Clear Term
    Uart1Hub().Detach(&Window);
    EXPECT_EQ(Uart1Hub().Attach(&Window, false), "old text");
    Uart1Hub().Received("n");
    EXPECT_EQ(Uart1Hub().Take(&Window), "n");
    Uart1Hub().Detach(&Window);
    EXPECT_EQ(Uart1Hub().Attach(&Window, false), "n");
}

TEST_F(TermHub, OpeningWithRewindShowsTheOldTextAndTheNextWriteStartsAgain) {
    Uart0Hub().Received("before");
    EXPECT_EQ(Uart0Hub().Attach(&Window, true), "before");
    Uart0Hub().Received("after");
    EXPECT_EQ(Uart0Hub().Take(&Window), "after");
    EXPECT_EQ(Uart0TermBuffer.Text(), "after");
}

// A reload restores the terminal before the old window is freed: the old one's leaving, and its
// batch timer still taking, leave the new one attached and fed.
TEST_F(TermHub, AReplacedWindowNeitherDetachesNorRobsItsSuccessor) {
    Uart0Hub().Attach(&Window, false);
    Uart0Hub().Attach(&Newer, false);
    Uart0Hub().Detach(&Window);
    EXPECT_TRUE(Uart0TermOpen);
    Uart0Hub().Received("report");
    EXPECT_EQ(Uart0Hub().Take(&Window), "");
    EXPECT_EQ(Uart0Hub().Take(&Newer), "report");
    Uart0Hub().Detach(&Newer);
    EXPECT_FALSE(Uart0TermOpen);
}

TEST_F(TermHub, ChannelsAreSeparate) {
    Uart0Hub().Attach(&Window, false);
    Uart1Hub().Attach(&Window, false);
    Uart1Hub().Received("one");
    EXPECT_EQ(Uart0Hub().Take(&Window), "");
    EXPECT_EQ(Uart1Hub().Take(&Window), "one");
    EXPECT_EQ(Uart0TermBuffer.Text(), "");
}

} // namespace
