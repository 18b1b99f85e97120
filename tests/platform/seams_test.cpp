#include "platform/main_thread.h"
#include "platform/messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

namespace platform {
namespace {

TEST(Messages, RecorderKeepsEveryMessageAndAnswersFromItsScript) {
    MessageRecorder recorder;
    recorder.Answer(MessageAnswer::No);
    EXPECT_EQ(ShowMessage("Flash", "Erase ?\n\rDo you want continue ?", MessageKind::Warning,
                          MessageButtons::YesNo),
              MessageAnswer::No);
    // Script used up: the default button; a retry nobody chose is never the default.
    EXPECT_EQ(ShowMessage("Flash", "again", MessageKind::Warning, MessageButtons::YesNo), MessageAnswer::Yes);
    EXPECT_EQ(ShowMessage("Link", "lost", MessageKind::Error, MessageButtons::RetryCancel),
              MessageAnswer::Cancel);
    std::thread([] { ShowMessage("vexo", "from a worker"); }).join();

    const auto messages = recorder.Messages();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].caption, "Flash");
    EXPECT_EQ(messages[0].text, "Erase ?\n\rDo you want continue ?");
    EXPECT_EQ(messages[0].kind, MessageKind::Warning);
    EXPECT_EQ(messages[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(recorder.Texts().back(), "from a worker");
}

TEST(Messages, EachLineBreakPairIsOneBreakInTheShownText) {
    const struct {
        const char *raw, *shown;
    } cases[] = {
        {"This device is not supported.\n\rDo you want continue ?",
         "This device is not supported.\nDo you want continue ?"},
        {"a\r\nb", "a\nb"},
        {"a\nb", "a\nb"},
        {"a\rb", "a\nb"},
        {"a\n\r\n\rb", "a\n\nb"}, // two LF CR pairs: an empty line
        {"a\r\n\r\nb", "a\n\nb"},
        {"a\n\nb", "a\n\nb"},
        {"a\n\r\nb", "a\n\nb"}, // LF CR, then a lone LF
        {"end\n\r", "end\n"},
        {"\r", "\n"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShownLineBreaks(c.raw), c.shown) << testing::PrintToString(std::string(c.raw));
}

TEST(Messages, RecordersNestAndTheDefaultGoesToStandardError) {
    MessageRecorder outer;
    {
        MessageRecorder inner;
        ShowMessage("c", "inner");
        EXPECT_EQ(inner.Texts().size(), 1u);
    }
    ShowMessage("c", "outer");
    EXPECT_EQ(outer.Texts(), std::vector<std::string>{"outer"});
}

TEST(Messages, HeadlessDefault) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShowMessage("Error", "'x' is not a valid integer value", MessageKind::Error),
              MessageAnswer::Ok);
    EXPECT_EQ(ShowMessage("Q", "?", MessageKind::Question, MessageButtons::YesNoCancel), MessageAnswer::Yes);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error: 'x' is not a valid integer value"), std::string::npos) << err;
}

TEST(MainThread, HandOversRunOnTheMainThreadWhileTheCallerWaits) {
    MainThreadPump pump;
    const auto mainId = std::this_thread::get_id();
    std::thread::id ranOn;

    std::atomic<bool> returned{false};
    std::thread worker([&] {
        RunOnMainThread([&] { ranOn = std::this_thread::get_id(); });
        returned = true; // only after the main thread ran it
    });
    // The hand-over waits for the main thread, and so does its caller.
    while (pump.Waiting() == 0)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(returned);
    pump.RunOne();
    worker.join();
    EXPECT_EQ(ranOn, mainId);
    EXPECT_TRUE(returned);

    // On the main thread itself a hand-over runs at once.
    int direct = 0;
    RunOnMainThread([&] { ++direct; });
    EXPECT_EQ(direct, 1);
    EXPECT_EQ(pump.Waiting(), 0u);
}

TEST(MainThread, ExceptionsReachTheCallerAndWaitingLoopsServeHandOvers) {
    MainThreadPump pump;
    std::string caught;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        try {
            RunOnMainThread([] { throw std::runtime_error("boom"); });
        } catch (const std::runtime_error &e) {
            caught = e.what();
        }
        done = true;
    });
    // The main thread waiting for something (here: the worker's end) keeps serving hand-overs.
    while (!done) {
        ServeMainThreadRequests();
        std::this_thread::yield();
    }
    worker.join();
    EXPECT_EQ(caught, "boom");
}

// A pump may end right after it served a hand-over whose caller has not left Run yet: the caller still
// wakes on the pump's mutex and condition, so the pump waits for it (the sanitizers see a use after
// free otherwise, the thread sanitizer most often).
TEST(MainThread, PumpEndingRightAfterAHandOverLetsItsCallerLeaveFirst) {
    for (int round = 0; round < 2000; ++round) {
        auto pump = std::make_unique<MainThreadPump>();
        std::thread worker([] { RunOnMainThread([] {}); });
        pump->RunOne();
        pump.reset();
        worker.join();
    }
}

TEST(MainThread, WithoutDispatcherTheCallerRunsItself) {
    int ran = 0;
    std::thread([&] { RunOnMainThread([&] { ++ran; }); }).join();
    EXPECT_EQ(ran, 1);
}

} // namespace
} // namespace platform
