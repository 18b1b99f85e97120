// Who may reach the model's images while a command has the model: the main thread only in the command's
// hand-overs, any other thread always. In the test builds the images' accessors stop the program at a
// main-thread reader outside a hand-over, naming the image and the accessor; release builds check nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/model/GlobalReset.h"
#include "app/model/ModelAccess.h"
#include "app/model/ModelEdits.h"
#include "app/model/vars.h"
#include "platform/main_thread.h"

namespace {

class ModelAccess : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetGlobalState();
        CodeMemory.resize(0x100);
        ExecutedMarks.resize(0x100);
        XdataMemory.Data.assign(0x100, 0);
        BankTable.BankImages.resize(2);
        BankTable.BankExecutedMarks.resize(2);
    }
    void TearDown() override { ResetGlobalState(); }
};

// A reader of each image, by the accessor it uses, and the message's names for them.
struct ImageReader {
    const char *Image;
    const char *Accessor;
    std::function<void()> Read;
};
std::vector<ImageReader> Readers() {
    return {
        {"XdataMemory.Data", "operator\\[\\]", [] { (void)XdataMemory.Data[0x10]; }},
        {"XdataMemory.Data", "size", [] { (void)XdataMemory.Data.size(); }},
        {"XdataMemory.Data", "resize", [] { XdataMemory.Data.resize(0x200); }},
        {"CpuState.Iram", "operator\\[\\]", [] { (void)CpuState.Iram[0x30].Value; }},
        {"code memory", "operator\\[\\]", [] { (void)CodeMemory[0x10]; }},
        {"code memory", "size", [] { (void)CodeMemory.size(); }},
        {"code memory", "copy", [] { const PrgMemType current = CodeMemory; }},
        {"code memory", "data", [] { (void)BankTable.BankImages[1].data(); }},
        {"executed marks", "operator\\[\\]", [] { (void)ExecutedMarks[0x10]; }},
        {"executed marks", "size", [] { (void)BankTable.BankExecutedMarks[0].size(); }},
    };
}

void ReadEveryImage() {
    for (const ImageReader &reader : Readers())
        reader.Read();
}

TEST_F(ModelAccess, WithNoCommandTheMainThreadReadsEveryImage) {
    EXPECT_TRUE(ModelAccessAllowed());
    ReadEveryImage();
    // A command that has ended gave the model back.
    BeginCommandEdits();
    EndCommandEdits(false);
    EXPECT_TRUE(ModelAccessAllowed());
    ReadEveryImage();
}

TEST_F(ModelAccess, TheMainThreadReachingAnImageDuringACommandStopsNamingTheImageAndTheAccessor) {
#ifdef NDEBUG
    GTEST_SKIP() << "release builds check nothing";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const ImageReader &reader : Readers()) {
        SCOPED_TRACE(std::string(reader.Image) + " " + reader.Accessor);
        EXPECT_DEATH(
            {
                BeginCommandEdits(); // a command starts: the model is lent to it
                reader.Read();
            },
            std::string("reached ") + reader.Image + ".*\\(" + reader.Accessor +
                "\\) while a command has the model");
    }
#endif
}

TEST_F(ModelAccess, InACommandsHandOverTheMainThreadReadsEveryImage) {
    BeginCommandEdits();
    EXPECT_FALSE(ModelAccessAllowed());
    {
        const ModelHandOver handOver;
        EXPECT_TRUE(ModelAccessAllowed());
        ReadEveryImage();
        {
            const ModelHandOver nested; // a refresh inside the command's end
            ReadEveryImage();
        }
        ReadEveryImage();
    }
    EXPECT_FALSE(ModelAccessAllowed());
    // The command's end hands the model back in its own hand-over.
    {
        const ModelHandOver handOver;
        EndCommandEdits(false);
    }
    EXPECT_TRUE(ModelAccessAllowed());
    ReadEveryImage();
}

TEST_F(ModelAccess, TheCommandsThreadAndTheSimulatorsOwnAccessAreNeverStopped) {
    BeginCommandEdits();
    std::thread command([] {
        EXPECT_TRUE(ModelAccessAllowed());
        ReadEveryImage();
    });
    command.join();
    // The simulator's step reads through the unchecked side on the command's thread; on the main thread it
    // is the same storage, unchecked, which only the command side may use.
    EXPECT_EQ(CodeMemory.CommandSide().size(), 0x100u);
    EXPECT_EQ(XdataMemory.Data.CommandSide().size(), 0x200u); // as the command thread left it
    EXPECT_EQ(CpuState.Iram.CommandSide()[0x30].Value, 0);
    EndCommandEdits(false);
}

// A window's read while a command has the model waits for the command: at its next boundary (here the
// command's thread applying the edits, as a run does) the command hands the model to the main thread,
// which reads in that hand-over; without a command the read runs at once.
TEST_F(ModelAccess, AReadWhileACommandHasTheModelRunsInAHandOverAtTheCommandsBoundary) {
    platform::MainThreadPump pump;
    XdataMemory.Data[0x10] = 0x5A;
    std::vector<int> read;
    const auto readByte = [&read] {
        EXPECT_TRUE(ModelAccessAllowed());
        read.push_back(XdataMemory.Data[0x10]);
    };
    ReadModelInHandOver(readByte);
    EXPECT_EQ(read, std::vector<int>{0x5A});

    BeginCommandEdits();
    ReadModelInHandOver(readByte);
    EXPECT_EQ(read.size(), 1u) << "read beside the command";
    std::thread command([] {
        XdataMemory.Data[0x10] = 0xA5; // the command's own write before its boundary
        ApplyPendingEdits();
    });
    pump.RunOne();
    command.join();
    EXPECT_EQ(read, (std::vector<int>{0x5A, 0xA5}));
    EXPECT_FALSE(ModelAccessAllowed());
    EndCommandEdits(false);
}

// A read still waiting when the command ends runs in the end's hand-over; a project closed meanwhile
// drops it.
TEST_F(ModelAccess, AReadWaitingAtTheCommandsEndRunsInItsHandOverUnlessTheProjectClosed) {
    int reads = 0;
    for (const bool projectGone : {false, true}) {
        BeginCommandEdits();
        ReadModelInHandOver([&reads] {
            (void)XdataMemory.Data[0x10];
            ++reads;
        });
        const ModelHandOver handOver;
        EndCommandEdits(projectGone);
    }
    EXPECT_EQ(reads, 1);
}

} // namespace
