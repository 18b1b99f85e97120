// The test host keeps the rule the plug-in relies on: a register write runs that register's watches at
// once, inside the write call; and watches that keep writing each other are stopped and reported.
#include "tests/support/agsihost/agsihost.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

namespace {

AgsiWriteSFRFn WriteSfr = nullptr;
std::vector<std::string> Seen;

void RecordTcon() {
    Seen.push_back("TCON watch");
}
void WriteBack() {
    WriteSfr(0x88, 0x01, 0xFF);
} // a watch whose write runs itself again

class HostRule : public ::testing::Test {
  protected:
    void SetUp() override {
        Seen.clear();
        WriteSfr = reinterpret_cast<AgsiWriteSFRFn>(dlsym(host.exportsModule(), "AgsiWriteSFR"));
        ASSERT_NE(WriteSfr, nullptr);
    }
    AgsiTestHost host;
};

TEST_F(HostRule, AWriteRunsItsWatchesInsideTheCall) {
    ASSERT_EQ(host.SetWatchOnSFR(0x88, RecordTcon, AGSI_WRITE), 1);
    ASSERT_EQ(host.SetWatchOnSFR(0x89, RecordTcon, AGSI_WRITE), 1);
    ASSERT_EQ(host.SetWatchOnSFR(0x88, RecordTcon, AGSI_READ), 1);
    Seen.push_back("before");
    EXPECT_EQ(WriteSfr(0x88, 0xF5, 0x0F), 1);
    Seen.push_back("after");
    EXPECT_EQ(Seen, (std::vector<std::string>{"before", "TCON watch", "after"}));
    EXPECT_EQ(host.Sfr(0x88), 0x05); // only the mask's bits change
    uint32_t current = 0, previous = 0;
    EXPECT_EQ(host.ReadSFR(0x88, &current, &previous, 0xFF), 1);
    EXPECT_EQ(current, 0x05u);
    EXPECT_EQ(previous, 0x00u);
    EXPECT_TRUE(host.violations.empty());

    // A read by the program runs the read watch; its written value stays.
    Seen.clear();
    EXPECT_EQ(host.ProgramReadSfr(0x88), 0x05);
    EXPECT_EQ(Seen, std::vector<std::string>{"TCON watch"});
}

TEST_F(HostRule, AWatchLoopIsStoppedAndReported) {
    ASSERT_EQ(host.SetWatchOnSFR(0x88, WriteBack, AGSI_WRITE), 1);
    WriteSfr(0x88, 0x01, 0xFF);
    ASSERT_EQ(host.violations.size(), 1u);
    EXPECT_NE(host.violations[0].find("keep writing each other"), std::string::npos);
    EXPECT_EQ(host.Attempts("AgsiWriteSFR"), host.watchDepthLimit + 1);
}

TEST_F(HostRule, AddressesOutsideTheSfrSpaceAreViolations) {
    EXPECT_EQ(WriteSfr(0x7F, 0, 0xFF), 0);
    EXPECT_EQ(WriteSfr(0x100, 0, 0xFF), 0);
    uint8_t byte = 0;
    EXPECT_EQ(host.ReadMemory(AGSI_SPACE_DATA + 0xFF, 2, &byte), 0);
    EXPECT_EQ(host.violations.size(), 3u);
}

TEST_F(HostRule, TimersFireOnceTheirIntervalHasPassedInDeadlineOrder) {
    static std::vector<int> fired;
    fired.clear();
    const AgsiHandle a = host.CreateTimer([] { fired.push_back(1); });
    const AgsiHandle b = host.CreateTimer([] { fired.push_back(2); });
    host.SetTimer(a, 5);
    host.SetTimer(b, 3);
    host.AdvanceStates(2);
    EXPECT_TRUE(fired.empty());
    host.AdvanceStates(10);
    EXPECT_EQ(fired, (std::vector<int>{2, 1}));
    host.SetTimer(a, 1);
    host.SetTimer(a, AGSI_TIMER_IDLE);
    host.AdvanceStates(100);
    EXPECT_EQ(fired.size(), 2u);
}

} // namespace
