// The "Target Settings" change and DllUv3Cap with a set-up dialog plugged into the seam, driven
// in-process with scripted message boxes.

#include <mutex>

#include <gtest/gtest.h>

#include "agdi/connection.h"
#include "agdi/driver_entry.h"
#include "agdi/setup_seam.h"
#include "platform/messages.h"
#include "tests/agdi/board_server.h"

using agditest::BoardServer;

namespace {

// Shared by every test in the file: each test that opens a set-up dialog sets it first, and its
// last value stays for the next test.
enum class Dialog { Cancel, SameOk, ChangeOk };
Dialog dialogDoes = Dialog::Cancel;

// Stands in for both set-up dialogs. SameOk keeps the clock; Cancel and ChangeOk write 50 (so
// "-F10" comes back as "-F50" once accepted). Only Cancel returns false.
bool ScriptedSetup(agdi::DriverOptions &options) {
    options.clock = static_cast<uint16_t>(dialogDoes == Dialog::SameOk ? options.clock : 50);
    return dialogDoes != Dialog::Cancel;
}

// Stands in for the host's window: Send keeps only AG_MSG_OUTPUT texts, read from lParam as C
// strings, and Post keeps every posted wParam under the lock.
struct Window {
    static intptr_t Send(void *, uint32_t, uintptr_t wParam, intptr_t lParam) {
        if (wParam == AG_MSG_OUTPUT) outputs().push_back(reinterpret_cast<const char *>(lParam));
        return 0;
    }
    static void Post(void *, uint32_t, uintptr_t wParam, intptr_t) {
        std::lock_guard lock(mutex());
        posts().push_back(wParam);
    }
    // Function-local statics outlive each fixture, so a test that counts outputs or posts clears
    // them first.
    static std::vector<std::string> &outputs() {
        static std::vector<std::string> o;
        return o;
    }
    static std::vector<uintptr_t> &posts() {
        static std::vector<uintptr_t> p;
        return p;
    }
    static std::mutex &mutex() {
        static std::mutex m;
        return m;
    }
};

class DriverSettings : public testing::Test {
  protected:
    // The device and options are enumerated and the host window is registered before the dialogs
    // are plugged in and the connect runs. `from` marks the request count after that connect, so
    // only later requests are counted.
    void SetUp() override {
        descriptor = {};
        std::snprintf(descriptor.options, sizeof descriptor.options, "-U1 -T1 -F10");
        std::snprintf(descriptor.device, sizeof descriptor.device, "8051");
        agdi::EnumTarget(&descriptor, 2);
        agdi::Init(AG_INIT_HOST_WINDOW, &window);
        agdi::SetTargetSetupDialog(&ScriptedSetup);
        agdi::SetFlashSetupDialog(&ScriptedSetup);
        ASSERT_EQ(agdi::Init(AG_INIT_CONNECT, nullptr), 0u);
        from = server.requests().size();
    }
    void TearDown() override {
        agdi::Init(AG_INIT_END, nullptr);
        agdi::SetTargetSetupDialog(nullptr);
        agdi::SetFlashSetupDialog(nullptr);
    }
    // Counts identify requests (prefix "01") sent since `from`; each reconnect sends one.
    size_t identifies() const {
        size_t n = 0;
        const auto all = server.requests();
        for (size_t i = from; i < all.size(); ++i)
            n += all[i].rfind("01", 0) == 0;
        return n;
    }

    // The board reports debug IP 1.0.4.
    BoardServer server{[] {
        qlbsim::BoardConfig config;
        config.ipVersion = {1, 0, 4};
        return config;
    }()};
    platform::MessageRecorder boxes;
    AgTargetDescriptor descriptor{};
    // Only Send and Post are given; the other two slots stay null.
    AgHostWindow window{nullptr, &Window::Send, &Window::Post, nullptr};
    size_t from = 0;
};

} // namespace

TEST_F(DriverSettings, CancelOrNoChangeKeepsTheConnectionAsItWas) {
    // Neither a cancelled dialog nor an unchanged clock raises a box or reconnects.
    for (Dialog d : {Dialog::Cancel, Dialog::SameOk}) {
        dialogDoes = d;
        agdi::TargetSettingsChange();
        EXPECT_TRUE(boxes.Messages().empty());
        EXPECT_EQ(identifies(), 0u);
    }
    dialogDoes = Dialog::ChangeOk;
    // A real change asks first; answering Cancel must leave the connection alone.
    boxes.Answer(platform::MessageAnswer::Cancel);
    agdi::TargetSettingsChange();
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].caption, "Target Monitor Notification");
    EXPECT_EQ(boxes.Messages()[0].text, "Configuration has been changed, take new values ?");
    EXPECT_EQ(identifies(), 0u);
    agdi::Init(AG_INIT_END, nullptr);
    // The options still carry -F10, not the dialog's 50, with "-O0" leading once the connection
    // ends.
    EXPECT_EQ(std::string(descriptor.options).rfind("-O0 -T1 -F10 ", 0), 0u) << "Cancel restored the copy";
}

TEST_F(DriverSettings, AcceptedChangeReconnectsAndResetsTheIpAndNothingMore) {
    dialogDoes = Dialog::ChangeOk;
    agdi::TargetSettingsChange();
    const auto all = server.requests();
    const auto identify = std::find_if(all.begin() + from, all.end(),
                                       [](const std::string &r) { return r.rfind("01", 0) == 0; });
    ASSERT_NE(identify, all.end());
    std::vector<std::string> after(identify, all.end());
    // The identify request is followed by "0A00", the divider for the new clock of 50.
    EXPECT_EQ(after[0], "010100000000"
                        "0A00")
        << "the new clock's divider";
    // The connect exchange, then the debug IP's reset; no breakpoint block.
    EXPECT_EQ(std::vector<std::string>(after.begin() + 1, after.end()),
              (std::vector<std::string>{"14", "2100", "05", "14"}));
    uint8_t byte = 0;
    // A one-byte read at 0xF0000000 answering 0 shows the new connection works.
    AgAddressRecord record{0xF0000000, 0, 0, nullptr};
    EXPECT_EQ(agdi::MemAcc(1, &byte, &record, 1), 0u);
}

TEST_F(DriverSettings, FailedReconnectEndsTheConnectionWithOnePost) {
    dialogDoes = Dialog::ChangeOk;
    ::setenv("VEXO_QLB_SOCKET", "/nonexistent/qlb.sock", 1);
    Window::posts().clear();
    agdi::TargetSettingsChange();
    EXPECT_EQ(Window::posts(), (std::vector<uintptr_t>{AG_MSG_ENDED}));
    uint8_t byte = 0;
    AgAddressRecord record{0xF0000000, 0, 0, nullptr};
    // With the target lost, the same read now answers 1.
    EXPECT_EQ(agdi::MemAcc(1, &byte, &record, 1), 1u);
    agdi::Init(AG_INIT_END, nullptr);
    EXPECT_EQ(Window::posts().size(), 2u) << "every AG_Init while the target is lost posts again";
}

TEST_F(DriverSettings, CapabilityDialogWritesBackOnlyWhatFits) {
    dialogDoes = Dialog::ChangeOk;
    // A buffer of AG_OPTIONS_CAP bytes has room for the rewritten options, so they are written
    // back.
    char roomy[AG_OPTIONS_CAP] = "-F10";
    AgCapRecord record{"/tmp", roomy, sizeof roomy};
    EXPECT_EQ(agdi::Capabilities(1, &record), 1);
    EXPECT_EQ(std::string(roomy).rfind("-O0 -T0 -F50 ", 0), 0u);
    // Sixteen bytes are too few for the options: the buffer keeps "-F10", and one "*** Error: "
    // line is sent instead.
    char tight[16] = "-F10";
    AgCapRecord small{"/tmp", tight, sizeof tight};
    Window::outputs().clear();
    EXPECT_EQ(agdi::Capabilities(110, &small), 1);
    EXPECT_STREQ(tight, "-F10");
    ASSERT_EQ(Window::outputs().size(), 1u);
    EXPECT_EQ(Window::outputs()[0].rfind("*** Error: ", 0), 0u);
}
