// The target-link lock: nesting, the main thread first, then arrival order, the pollers' try form, and a
// worker that needs the main thread while the main thread waits for the lock. Run under
// ThreadSanitizer in the TSAN build.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "app/link/TargetLock.h"
#include "platform/main_thread.h"
#include "platform/messages.h"
#include "tests/support/wait_for.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

using testing_support::Nap;
using testing_support::WaitFor;

TEST(TargetLock, NestsAndIsFreeAfterAsManyUnlocks) {
    TargetLock();
    TargetLock();
    EXPECT_TRUE(TargetLockHeld());
    TargetUnlock();
    EXPECT_TRUE(TargetLockHeld());
    EXPECT_FALSE(TargetTryLock()) << "a poller never nests into an operation under way";
    TargetUnlock();
    EXPECT_FALSE(TargetLockHeld());
    TargetUnlock(); // not owned: nothing
    EXPECT_TRUE(TargetTryLock());
    std::thread([] { EXPECT_FALSE(TargetTryLock()); }).join();
    TargetUnlock();
}

TEST(TargetLock, MainThreadFirstThenOrderOfArrival) {
    platform::MainThreadPump pump; // this thread is the main thread
    std::mutex orderMutex;
    std::vector<int> order;
    std::atomic<bool> holderIn{false}, release{false};

    std::thread holder([&] {
        TargetLock();
        holderIn = true;
        while (!release)
            std::this_thread::sleep_for(1ms);
        TargetUnlock();
    });
    ASSERT_TRUE(WaitFor([&] { return holderIn.load(); }, Nap));
    std::vector<std::thread> workers;
    for (int k = 1; k <= 3; ++k) {
        workers.emplace_back([&, k] {
            TargetLock();
            {
                std::lock_guard lock(orderMutex);
                order.push_back(k);
            }
            TargetUnlock();
        });
        // The next one arrives only after this one waits.
        ASSERT_TRUE(WaitFor([&] { return TargetLockWaiters() == k; }, Nap));
    }
    // The holder lets go once the main thread waits too.
    std::thread releaser([&] {
        WaitFor([] { return TargetLockWaiters() == 4; }, Nap);
        release = true;
    });
    TargetLock(); // the main thread arrives last and goes first
    {
        std::lock_guard lock(orderMutex);
        order.push_back(0);
    }
    TargetUnlock();
    releaser.join();
    holder.join();
    for (auto &w : workers)
        w.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

// A worker that owns the lock shows a message, which needs the main thread; the main thread is waiting
// for the lock and serves it meanwhile.
TEST(TargetLock, MainThreadServesAWorkersMessageWhileItWaits) {
    platform::MainThreadPump pump;
    struct OnMain : platform::MessageHandler {
        platform::MessageAnswer Show(std::string_view, std::string_view, platform::MessageKind,
                                     platform::MessageButtons) override {
            platform::MessageAnswer answer = platform::MessageAnswer::Cancel;
            platform::RunOnMainThread([&] {
                EXPECT_TRUE(platform::IsMainThread());
                answer = platform::MessageAnswer::Ok;
            });
            return answer;
        }
    } handler;
    platform::MessageHandler *previous = platform::SetMessageHandler(&handler);
    std::atomic<bool> holding{false};
    platform::MessageAnswer answer = platform::MessageAnswer::Cancel;
    std::thread worker([&] {
        TargetLock();
        holding = true;
        // The message comes while the main thread waits for the lock.
        WaitFor([] { return TargetLockWaiters() == 1; }, Nap);
        answer = platform::ShowMessage("Connection error", "lost", platform::MessageKind::Error);
        TargetUnlock();
    });
    ASSERT_TRUE(WaitFor([&] { return holding.load(); }, Nap));
    TargetLock();
    TargetUnlock();
    worker.join();
    platform::SetMessageHandler(previous);
    EXPECT_EQ(answer, platform::MessageAnswer::Ok);
}

TEST(TargetLock, ManyThreadsNeverShareIt) {
    std::atomic<int> inside{0}, overlaps{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                TargetLock();
                TargetLock();
                if (++inside != 1) ++overlaps;
                --inside;
                TargetUnlock();
                TargetUnlock();
            }
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(overlaps, 0);
}

} // namespace
