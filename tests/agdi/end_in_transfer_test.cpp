// An end made from inside a transfer's call to the host, with work left: a progress call in the middle of
// a code transfer's upload (plain and banked) or of a flash download's erase, blank check, program and
// verify, or the host's first chunk of the program to flash. The transfer gives its work up there: the
// board gets no request and no piece after the end (qlbsim's log) but the stream end that stops a streamed
// read cut short, the host is asked for no chunk and shown nothing more, and the display the transfer
// opened is closed, once. An end at every kind of call a whole download makes (its chunk requests, texts
// and displays, in every step from the lock bits cleared to the lock bits set) leaves no text after it,
// none blaming the chip, and no success answered for work not done.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/agdi/board_server.h"
#include "tests/agdi/flash_fixture.h"
#include "tests/agdi/transfer_session.h"
#include "tests/platform/file_limits.h"

using namespace agditest;

namespace end_in_transfer_test {

// 2 banks selected by P1 (SFR 0x90 = 144), the bank area 0x8000..0xFFFF.
constexpr const char *kTwoBanks = " -BE1 -BX2 -BS32768 -BK65536 -BR144 -B0 -B1";

struct Operation {
    const char *name;
    uint32_t flags;      // the download's steps
    const char *options; // added to the download's options
    const char *display; // the end comes at its first percent between 0 and 100; null: at the first chunk
    bool endsAStream;    // the end comes inside a streamed read, whose end the board still gets
    bool answersFailure; // the operation's answer says the work was not done
    void (*prepare)(agdihost::AgdiHost &host);
    uint32_t (*run)(agdihost::AgdiHost &host);
};

void LoadTheLongProgram(agdihost::AgdiHost &host) {
    const std::vector<uint8_t> program = LongProgram();
    EXPECT_EQ(host.write(0xFF000000, program.data(), uint32_t(program.size()), 3), 0u);
}

void LoadBothBanks(agdihost::AgdiHost &host) {
    const std::vector<uint8_t> code(0x8000, 0x00);
    for (const uint32_t bank : {0x80u, 0x81u})
        EXPECT_EQ(host.write(0xFF000000 | bank << 16 | 0x8000, code.data(), uint32_t(code.size()), 3), 0u);
}

void LoadTheFlashImage(agdihost::AgdiHost &host) {
    host.setFlashImage(TwoRunImage());
}

uint32_t ReadCode(agdihost::AgdiHost &host) {
    uint8_t code[16] = {};
    return host.read(0xFF000000, code, sizeof code);
}

uint32_t ErasePhase(agdihost::AgdiHost &host) {
    return host.Init(AG_INIT_FLASH_ERASE, nullptr);
}

uint32_t BothPhases(agdihost::AgdiHost &host) {
    EXPECT_EQ(host.Init(AG_INIT_FLASH_ERASE, nullptr), 0u);
    return host.Init(AG_INIT_FLASH_PROGRAM, nullptr);
}

const Operation kOperations[] = {
    {"a go's code transfer", 0, " -L1", "Code memory upload. Please wait...", false, false,
     LoadTheLongProgram,
     [](agdihost::AgdiHost &h) {
         uint32_t until = 0x0010; // among the NOPs: a go that runs ends there by itself
         return h.GoStep(3, 0, &until);
     }},
    {"a code read's transfer", 0, " -L1", "Code memory upload. Please wait...", false, true,
     LoadTheLongProgram, ReadCode},
    {"a code read's transfer, the code cache on", 0, " -L1 -C1", "Code memory upload. Please wait...", false,
     true, LoadTheLongProgram, ReadCode},
    {"a banked transfer", 0, kTwoBanks, "Upload bank 0. Please wait...", false, true, LoadBothBanks,
     [](agdihost::AgdiHost &h) {
         uint8_t code[16] = {};
         return h.read(0xFF808000, code, sizeof code);
     }},
    {"a download's erase", kSectorErase, "", "Erase Flash Sectors...", false, true, LoadTheFlashImage,
     ErasePhase},
    {"a download's blank check", kBlankCheck, "", "Check Blank...", true, true, LoadTheFlashImage,
     BothPhases},
    {"a download's programming", kProgram, "", "Loading...", false, true, LoadTheFlashImage, BothPhases},
    {"a download's verify", kVerify, "", "Verifying...", true, true, LoadTheFlashImage, BothPhases},
    {"a download's chunk list", kProgram, "", nullptr, false, true, LoadTheFlashImage, BothPhases},
};

// What the board got after a point of its log: requests and pieces, on either pipe (a long one by its
// first bytes and its length).
std::vector<std::string> SentAfter(const BoardServer &server, size_t from) {
    const std::vector<std::string> log = server.log();
    std::vector<std::string> sent;
    for (size_t i = from; i < log.size(); ++i) {
        const std::string &line = log[i];
        if (line.rfind("P1 ", 0) != 0 && line.rfind("P2 ", 0) != 0) continue;
        sent.push_back(line.size() <= 27 ? line
                                         : line.substr(0, 19) + "... (" +
                                               std::to_string((line.size() - 3) / 2) + " bytes)");
    }
    return sent;
}

} // namespace end_in_transfer_test

TEST(DriverEndInsideATransfer, TheTransferSendsShowsAndAsksNothingMoreAndClosesItsDisplayOnce) {
    for (const end_in_transfer_test::Operation &op : end_in_transfer_test::kOperations) {
        const testing_support::HangGuard guard(120);
        SCOPED_TRACE(op.name);
        ConfigHome config;
        TempFolder folder;
        folder.write("SST.ini", kJedecDevice);
        qlbsim::BoardConfig board = ChipBoard("3.05");
        board.streamChunk = 64; // a streamed read of the first chunk to verify shows its percent on its way
        BoardServer server(board);
        const std::unique_ptr<agdihost::AgdiHost> host =
            LoadedHost("8051", Options(op.flags, folder) + op.options);
        ASSERT_EQ(host->connect(), 0u);
        op.prepare(*host);

        bool ended = false;
        size_t logFrom = 0, progressFrom = 0;
        unsigned chunksAfter = 0;
        std::string display;
        const auto end = [&] {
            ended = true;
            logFrom = server.log().size();
            progressFrom = host->progress().size();
            host->Init(AG_INIT_END, nullptr);
        };
        host->progressHook = [&](const agdihost::ProgressEvent &e) {
            if (e.job == 1) display = e.text;
            if (!ended && op.display && display == op.display && e.job == 3 && e.percent > 0 &&
                e.percent < 100)
                end();
        };
        host->chunkHook = [&] {
            if (ended)
                ++chunksAfter;
            else if (!op.display)
                end();
        };
        const uint32_t answer = op.run(*host);

        ASSERT_TRUE(ended) << "the end was never made";
        EXPECT_EQ(end_in_transfer_test::SentAfter(server, logFrom),
                  op.endsAStream ? std::vector<std::string>{"P1 23"} : std::vector<std::string>{})
            << "the board got more after the end";
        const std::vector<agdihost::ProgressEvent> progress = host->progress();
        std::vector<uint32_t> jobsAfter;
        for (size_t i = progressFrom; i < progress.size(); ++i)
            jobsAfter.push_back(progress[i].job);
        EXPECT_EQ(jobsAfter, op.display ? std::vector<uint32_t>{2} : std::vector<uint32_t>{})
            << "after the end the display is closed, once, and nothing more is shown";
        EXPECT_EQ(chunksAfter, 0u) << "a chunk was asked for after the end";
        if (op.answersFailure) {
            EXPECT_NE(answer, 0u) << "success answered for work given up";
        }
    }
}

namespace end_in_transfer_test {

struct Download {
    const char *name;
    uint32_t flags;
    const char *file; // the Intel device with lock commands, else the JEDEC one
};

const Download kDownloads[] = {
    {"Intel: identity, lock bits cleared, sector erase, blank check, program, verify, lock bits set",
     kReadId | kClearLock | kSectorErase | kBlankCheck | kProgram | kVerify | kSetLock, "INTEL.ini"},
    {"JEDEC: chip erase, program, verify", kChipErase | kProgram | kVerify, "SST.ini"},
};

// A download's run, both phases, in a session of its own: its calls to the host, what it answered, said and
// sent after the end, and the chip after each phase.
struct DownloadRun {
    std::vector<std::string> calls;
    uint32_t erase = 0, program = 0;
    std::vector<std::string> textsAfterTheEnd, sentAfterTheEnd;
    unsigned erasesAfterTheErasePhase = 0;
    std::vector<qlbsim::LockChange> lockChangesAfterTheErasePhase;
    std::vector<uint8_t> cells;
    std::vector<uint32_t> lockedSectors;
};

// With `endAt` the host ends the session in the download's call to it of that number (from 1).
DownloadRun RunDownload(const Download &d, std::optional<size_t> endAt) {
    ConfigHome config;
    TempFolder folder;
    folder.write("SST.ini", kJedecDevice);
    folder.write("INTEL.ini", kIntelDevice);
    qlbsim::BoardConfig board = std::string(d.file) == "INTEL.ini" ? IntelBoard("3.05") : ChipBoard("3.05");
    board.streamChunk = 4096; // a few percents for each read of the chip
    BoardServer server(board);
    const std::unique_ptr<agdihost::AgdiHost> host = LoadedHost("8051", Options(d.flags, folder, d.file));
    EXPECT_EQ(host->connect(), 0u);
    host->setFlashImage(TwoRunImage());
    DownloadRun run;
    size_t logFrom = 0, outputsFrom = 0;
    bool ended = false;
    std::string display;
    const auto called = [&](const std::string &call) {
        run.calls.push_back(call);
        if (ended || !endAt || run.calls.size() != *endAt) return;
        ended = true;
        logFrom = server.log().size();
        host->Init(AG_INIT_END, nullptr);
        outputsFrom = host->outputs().size();
    };
    host->progressHook = [&](const agdihost::ProgressEvent &e) {
        if (e.job == 1) display = e.text;
        called((e.job == 1 ? "open " : e.job == 2 ? "close " : "percent ") + display);
    };
    host->outputHook = [&](const agdihost::Output &o) { called("output " + o.text); };
    host->chunkHook = [&] { called("chunk"); };
    const qlbsim::FlashChip &chip = *server.board().flash();
    run.erase = host->Init(AG_INIT_FLASH_ERASE, nullptr);
    run.erasesAfterTheErasePhase = chip.eraseCount();
    run.lockChangesAfterTheErasePhase = chip.lockChanges();
    run.program = host->Init(AG_INIT_FLASH_PROGRAM, nullptr);
    host->progressHook = nullptr;
    host->outputHook = nullptr;
    host->chunkHook = nullptr;
    if (ended) {
        const std::vector<std::string> texts = host->outputTexts();
        run.textsAfterTheEnd.assign(texts.begin() + long(outputsFrom), texts.end());
        run.sentAfterTheEnd = SentAfter(server, logFrom);
    }
    run.cells = chip.cells();
    run.lockedSectors = chip.lockedSectors();
    host->end();
    return run;
}

// The calls to end at (from 1): every call but a percent, and the first and last percent of each display.
std::vector<size_t> Moments(const std::vector<std::string> &calls) {
    std::vector<size_t> moments;
    for (size_t i = 0; i < calls.size(); ++i) {
        const bool percent = calls[i].rfind("percent ", 0) == 0;
        if (!percent || i == 0 || calls[i - 1] != calls[i] || i + 1 == calls.size() ||
            calls[i + 1] != calls[i])
            moments.push_back(i + 1);
    }
    return moments;
}

} // namespace end_in_transfer_test

TEST(DriverEndInsideADownload, AnEndAtAnyCallLeavesNoTextAndNoSuccessForWorkNotDone) {
    using end_in_transfer_test::DownloadRun, end_in_transfer_test::RunDownload;
    for (const end_in_transfer_test::Download &d : end_in_transfer_test::kDownloads) {
        SCOPED_TRACE(d.name);
        const DownloadRun whole = RunDownload(d, std::nullopt);
        ASSERT_EQ(whole.erase, 0u);
        ASSERT_EQ(whole.program, 0u);
        for (const size_t at : end_in_transfer_test::Moments(whole.calls)) {
            const testing_support::HangGuard guard(120);
            SCOPED_TRACE("the end in call " + std::to_string(at) + ": " + whole.calls[at - 1]);
            const DownloadRun cut = RunDownload(d, at);
            EXPECT_EQ(cut.textsAfterTheEnd, std::vector<std::string>{})
                << "the download spoke after the host's end";
            for (const std::string &sent : cut.sentAfterTheEnd)
                EXPECT_EQ(sent, "P1 23") << "the board got more after the end";
            if (cut.erase == 0) {
                EXPECT_EQ(cut.erasesAfterTheErasePhase, whole.erasesAfterTheErasePhase)
                    << "the erase phase answered success for an erase not made";
                EXPECT_EQ(cut.lockChangesAfterTheErasePhase, whole.lockChangesAfterTheErasePhase)
                    << "the erase phase answered success with lock bits left set";
            }
            if (cut.erase == 0 && cut.program == 0) {
                EXPECT_TRUE(cut.cells == whole.cells)
                    << "the download answered success for a chip not written";
                EXPECT_EQ(cut.lockedSectors, whole.lockedSectors)
                    << "the download answered success with lock bits not set";
            }
        }
    }
}
