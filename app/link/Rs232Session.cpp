/*
 * Starts a serial debug session and moves the program between the code image and the board.
 * Rs232OpenSession opens the port and handshakes before and after a target reset. Transfer then
 * uploads CodeMemory through Rs232ExchangeFrame, skipping enabled ROM areas and going bank by bank
 * when banking is on. It reads code back through VerifyCodeByte into CodeMemory within a freshly
 * reset compare report. Afterwards the target's internal memory, SFRs, PC and breakpoint status
 * are read and the breakpoints loaded. Every loop checks both link flags before each bank or
 * frame, and each bank is selected on the board and in the model before it is moved.
 */
#include "app/link/Rs232Session.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/link/LinkHooks.h"
#include "app/link/Progress.h"
#include "app/link/RomCompare.h"
#include "app/link/Rs232Link.h"
#include "app/link/Rs232TargetOps.h"
#include "app/model/banking.h"
#include "app/model/vars.h"

using namespace rs232;

namespace {

// Both flags must be up; the transfer loops test this before each bank or frame, so a link lost
// mid-transfer ends them early instead of walking the rest of the image.
bool Connected() {
    return Rs232BoardConnected && Rs232IpConnected;
}

// A negative percent leaves the gauge as it is, and a null view shows nothing.
void Gauge(ProgressView *view, uint64_t done, uint64_t total) {
    const int percent = ProgressPercent(done, total);
    if (view && percent >= 0) view->SetPercent(percent);
}

void Caption(ProgressView *view, const std::string &text) {
    if (view) view->SetCaption(text);
}

uint32_t ImageLength() {
    return uint32_t(CodeMemory.size());
}

// The board's bank-select SFR is written before the model's SelectBank, so the image of bank b
// goes into the bank just selected on the board.
void UploadBanks(ProgressView *view) {
    for (size_t b = 0; b < BankTable.BankSelectValues.size() && Connected(); ++b) {
        Caption(view, "Bank " + std::to_string(b) + " upload. Please wait...");
        Rs232SelectBank(uint8_t(b));
        SelectBank(uint8_t(b));
        Rs232WriteProgram(view);
    }
}

void DownloadBanks(ProgressView *view) {
    // One report over every bank, started anew: an earlier session's differences are not shown as this
    // read-back's.
    CompareReportReset();
    for (size_t b = 0; b < BankTable.BankSelectValues.size() && Connected(); ++b) {
        Caption(view, "Bank " + std::to_string(b) + " download. Please wait...");
        Rs232SelectBank(uint8_t(b));
        // Bank b's image is selected before its read-back: compared with another bank's image, the
        // differences listed would be wrong.
        SelectBank(uint8_t(b));
        Rs232ReadCodeRange(0, ImageLength(), ImageLength(), view);
        SaveBankImage(uint8_t(b));
    }
    // A link lost during the read ends the compare unfinished: no summary claims a count.
    if (Connected()) CompareReportSummary();
}

// Upload runs before any read-back, so a download compares the board against the image just
// written. With Download off, enabled ROM areas flagged for Compare or Download are still read,
// each as its own range with the area size as gauge total.
void Transfer(ProgressView *view) {
    const bool banked = ProjectSettings.Banking == 1;
    if (ProjectSettings.Upload == 1 && Connected()) {
        if (banked) {
            UploadBanks(view);
        } else {
            Caption(view, "Program memory upload. Please wait...");
            Rs232WriteProgram(view);
        }
    }
    if (ProjectSettings.Download == 1 && Connected()) {
        if (banked) {
            DownloadBanks(view);
        } else {
            Caption(view, "Program memory download. Please wait...");
            CompareReportReset();
            Rs232ReadCodeRange(0, ImageLength(), ImageLength(), view);
            // A link lost during the read ends the compare unfinished: no summary claims a count.
            if (Connected()) CompareReportSummary();
        }
    } else if (ProjectSettings.RomEnable == 1 && Connected()) {
        Caption(view, "Program memory download. Please wait...");
        CompareReportReset();
        for (const RomAreaType &area : ProjectSettings.RomAreas)
            if ((area.Compare == 1 || area.Download == 1) && area.Size > 0)
                Rs232ReadCodeRange(area.Address, area.Address + area.Size, area.Size, view);
        if (Connected()) CompareReportSummary();
    }
}

} // namespace

// Each frame expects one reply byte whose result is not checked, so only a lost link stops the
// loop. Example with 512-byte frames over 0 .. 1030: frames at 0 and 512 carry 128 words, the one
// at 1024 carries (6 + 3) / 4 = 2 words. The gauge after each frame counts a whole frame.
void Rs232WriteCodeRange(uint32_t start, uint32_t end, uint32_t total, ProgressView *view) {
    Gauge(view, start, total);
    for (uint32_t a = start; a < end && Connected(); a += kCodeFrameBytes) {
        // The last frame holds only the words that hold bytes of the range: an excluded ROM area
        // right after it is not written.
        const uint32_t n = std::min(end - a, kCodeFrameBytes);
        Rs232ExchangeFrame(CodeWriteFrame({CodeMemory.data(), CodeMemory.size()}, a, (n + 3) / 4), 1);
        Gauge(view, uint64_t(a) + kCodeFrameBytes, total);
    }
}

void Rs232WriteCode(ProgressView *view) {
    Rs232WriteCodeRange(0, ImageLength(), ImageLength(), view);
}

void Rs232WriteProgram(ProgressView *view) {
    const uint32_t length = ImageLength();
    if (ProjectSettings.RomEnable != 1) {
        Rs232WriteCode(view);
        return;
    }
    // The pieces of the image outside both ROM areas, in address order.
    std::vector<std::pair<uint32_t, uint32_t>> pieces{{0, length}};
    // Each area is cut out of every piece in turn: a piece keeps its part below the area's start
    // and its part past its end. Example: image 0x10000 with an area at 0x2000 of size 0x1000
    // leaves 0 .. 0x2000 and 0x3000 .. 0x10000. The area's end is computed in 64 bits so that
    // Address + Size cannot wrap.
    for (const RomAreaType &area : ProjectSettings.RomAreas) {
        if (area.Size == 0) continue;
        const uint64_t lo = area.Address, hi = uint64_t(area.Address) + area.Size;
        std::vector<std::pair<uint32_t, uint32_t>> next;
        for (auto [from, to] : pieces) {
            if (from < lo) next.emplace_back(from, uint32_t(std::min<uint64_t>(to, lo)));
            if (to > hi) next.emplace_back(uint32_t(std::max<uint64_t>(from, hi)), to);
        }
        pieces = next;
    }
    // Empty pieces are skipped; all pieces share the image length as gauge total, so the bar runs
    // once over the whole upload.
    for (auto [from, to] : pieces)
        if (to > from) Rs232WriteCodeRange(from, to, length, view);
}

// Per-byte mode reads 128 bytes a frame and expects exactly n; word mode asks for whole words, so
// n = 6 expects 8 bytes and the last two are dropped. A failed exchange ends the read at that
// frame. Each byte passes VerifyCodeByte before it replaces the image byte, and bytes past the
// image are not stored.
void Rs232ReadCodeRange(uint32_t start, uint32_t end, uint32_t total, ProgressView *view) {
    const bool perByte = Rs232PerByte();
    const uint32_t step = perByte ? kCodeFrameBytesPerByte : kCodeFrameBytes;
    Gauge(view, start, total);
    for (uint32_t a = start; a < end && Connected(); a += step) {
        const uint32_t n = std::min(step, end - a);
        const size_t expected = perByte ? n : (n + 3) / 4 * 4;
        if (!Rs232ExchangeFrame(CodeReadFrame(a, n, perByte), expected)) break;
        for (uint32_t i = 0; i < n && a + i < CodeMemory.size(); ++i) {
            VerifyCodeByte(a + i, Rs232RxBuffer[i]);
            CodeMemory[a + i] = Rs232RxBuffer[i];
        }
        Gauge(view, uint64_t(a) + step, total);
    }
}

bool Rs232OpenSession() {
    if (!Rs232OpenPort()) return false;
    // Created before the handshakes so that it lives through the whole transfer; it is released
    // before RestoreAfterConnect runs.
    std::unique_ptr<ProgressView> progress;
    if (LinkHooks.CreateProgress) progress = LinkHooks.CreateProgress();
    if (!Rs232Handshake()) return false;
    // The reset expects no reply, so only the second handshake shows that the board and the debug
    // IP answer again after it.
    Rs232ExchangeFrame({SER_RESET}, 0);
    if (!Rs232Handshake()) return false;
    Transfer(progress.get());
    if (Connected()) {
        // A banked transfer leaves its last bank selected; bank 0 is selected again on the board
        // and in the model before the state reads.
        if (ProjectSettings.Banking == 1) {
            Rs232SelectBank(0);
            SelectBank(0);
        }
        Rs232ReadIdm();
        Rs232ReadSfrs();
        Rs232ReadPc();
        Rs232ReadBreakStatus();
    }
    if (Connected() && LinkHooks.LoadBreakpoints) LinkHooks.LoadBreakpoints();
    progress.reset();
    // A link lost anywhere in the transfer or the state reads makes the session fail, which tells
    // the caller to close the project.
    if (!Connected()) return false;
    if (LinkHooks.RestoreAfterConnect) LinkHooks.RestoreAfterConnect();
    return true;
}
