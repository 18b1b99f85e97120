// Which kind a text goes out as after a failed download phase, in-process against the simulated board's
// chip: a failed erase phase and a failed blank check leave the download on, so a later text is still a
// download text (wParam 6); the program phase's end, a failed verify's too, ends it (wParam 12).

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "agdi/driver_entry.h"
#include "agdi/driver_state.h"
#include "agdi/flash_files.h"
#include "agdi/setup_seam.h"
#include "tests/agdi/flash_fixture.h"

namespace flash_mode_test {

using namespace agditest;

namespace {

struct Text {
    uintptr_t wParam;
    std::string text;
};

std::vector<Text> &Texts() {
    static std::vector<Text> texts;
    return texts;
}

intptr_t Send(void *, uint32_t, uintptr_t wParam, intptr_t lParam) {
    if (wParam == AG_MSG_OUTPUT || wParam == AG_MSG_FLASHOUT)
        Texts().push_back({wParam, reinterpret_cast<const char *>(lParam)});
    return 0;
}

void Post(void *, uint32_t, uintptr_t, intptr_t) {}

// The program: one chunk of 16 bytes at 0x0100.
std::vector<uint8_t> &Program() {
    static std::vector<uint8_t> bytes(16, 0x5A);
    return bytes;
}

void *Callback(uint32_t code, void *arg) {
    static AgChunkRecord chunk, end;
    if (code != AG_CB_CHUNK) return nullptr;
    chunk = {0x0100, uint32_t(Program().size()), Program().data(), uint32_t(Program().size())};
    end = {};
    return arg ? &end : &chunk;
}

bool AcceptSetup(agdi::DriverOptions &) {
    return true;
}

// The JEDEC device without its sector erase: an erase of sectors fails at the first one.
std::string WithoutSectorErase() {
    std::string text = kJedecDevice;
    const size_t at = text.find("SECTOR_ERASE=");
    text.erase(at, text.find('\n', at) + 1 - at);
    return text;
}

} // namespace

TEST(DriverFlashMode, LaterTextsStayDownloadTextsUntilTheDownloadEnds) {
    struct Case {
        const char *name;
        uint32_t flags;
        bool eraseFails;     // the erase phase fails, else the program phase
        uint32_t failure;    // the failing phase's result
        uintptr_t laterKind; // the kind of a text after it
    };
    const Case cases[] = {
        {"sector erase", kSectorErase, true, 1, AG_MSG_FLASHOUT},
        {"blank check", kBlankCheck, false, 0xFF000105u, AG_MSG_FLASHOUT},
        {"verify", kProgram | kVerify, false, 0xFF000105u, AG_MSG_OUTPUT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConfigHome config;
        TempFolder folder;
        folder.write("SST.ini", WithoutSectorErase());
        qlbsim::BoardConfig board = ChipBoard("3.05");
        board.flash->stuck = {{0x0105, 0x00}}; // not blank, and never takes the program's byte
        BoardServer server(board);
        // The driver keeps both for the session: they live as long as the process.
        static AgTargetDescriptor descriptor;
        static AgHostWindow window{nullptr, &Send, &Post, nullptr};
        descriptor = {};
        std::snprintf(descriptor.options, sizeof descriptor.options, "%s", Options(c.flags, folder).c_str());
        std::snprintf(descriptor.device, sizeof descriptor.device, "8051");
        agdi::EnumTarget(&descriptor, 2);
        agdi::Init(AG_INIT_HOST_WINDOW, &window);
        agdi::Init(AG_INIT_CALLBACK, reinterpret_cast<void *>(&Callback));
        ASSERT_EQ(agdi::Init(AG_INIT_CONNECT, nullptr), 0u);
        Texts().clear();

        if (c.eraseFails) {
            EXPECT_EQ(agdi::Init(AG_INIT_FLASH_ERASE, nullptr), c.failure);
        } else {
            ASSERT_EQ(agdi::Init(AG_INIT_FLASH_ERASE, nullptr), 0u);
            EXPECT_EQ(agdi::Init(AG_INIT_FLASH_PROGRAM, nullptr), c.failure);
        }
        ASSERT_FALSE(Texts().empty());
        for (const Text &t : Texts())
            EXPECT_EQ(t.wParam, uintptr_t(AG_MSG_FLASHOUT)) << "the phase's own text: " << t.text;

        // A next call that writes a text: the set-up dialog's options do not fit the host's buffer.
        Texts().clear();
        agdi::SetFlashSetupDialog(&AcceptSetup);
        char tight[8] = "-F10";
        AgCapRecord record{"/tmp", tight, sizeof tight};
        agdi::Capabilities(110, &record);
        agdi::SetFlashSetupDialog(nullptr);
        ASSERT_EQ(Texts().size(), 1u);
        EXPECT_EQ(Texts()[0].text.rfind("*** Error: ", 0), 0u) << Texts()[0].text;
        EXPECT_EQ(Texts()[0].wParam, c.laterKind);

        // The connection's end ends the download in every case.
        agdi::Init(AG_INIT_END, nullptr);
        Texts().clear();
        agdi::SetFlashSetupDialog(&AcceptSetup);
        agdi::Capabilities(110, &record);
        agdi::SetFlashSetupDialog(nullptr);
        ASSERT_EQ(Texts().size(), 1u);
        EXPECT_EQ(Texts()[0].wParam, uintptr_t(AG_MSG_OUTPUT));
        agdi::Flash().table.Clear();
        agdi::State().options = {};
    }
}

} // namespace flash_mode_test
