/*
 * Keeps one log file, flash_debug.txt in the current folder, open between OpenFlashLog and
 * CloseFlashLog, and writes each entry as a CR LF terminated line. Every writer tests the handle
 * first, so while no log is open (debugging off, or the file could not be created) each call does
 * nothing. A global reset closes the file.
 */
#include "app/link/FlashLog.h"

#include <cstdio>
#include <string>

#include "app/model/constants.h"
#include "app/model/vars.h"
#include "platform/messages.h"

namespace {

// The open log, or null when none is open.
struct FlashLogState {
    std::FILE *File = nullptr;
};
FlashLogState Log;

const GlobalResetEntry Reset{[] { CloseFlashLog(); }};

// Callers have already checked that Log.File is open, so the writes here never see a null handle.
void Line(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), Log.File);
    std::fputs("\r\n", Log.File);
}

} // namespace

void OpenFlashLog() {
    // Closing first means a second open truncates the file instead of leaving the old handle open.
    CloseFlashLog();
    if (!FlashDebugEnabled) return;
    // In the current folder.
    const char *file = "flash_debug.txt";
    Log.File = std::fopen(file, "wb");
    FlashLogOpen = Log.File != nullptr;
    if (!Log.File)
        platform::ShowMessage("Flash debug", std::string("Cannot create ") + file + ".",
                              platform::MessageKind::Warning);
}

void CloseFlashLog() {
    if (Log.File) std::fclose(Log.File);
    Log.File = nullptr;
    FlashLogOpen = false;
}

void WriteFlashLog(std::string_view text) {
    if (!Log.File) return;
    Line("");
    Line(text);
}

void LogFlashBusCycle(uint32_t address, uint8_t data, bool write) {
    if (!Log.File) return;
    char line[32];
    // The address is masked to 24 bits, so 0x01005555 prints as "W:0x005555".
    std::snprintf(line, sizeof line, "%c:0x%06X #0x%02X", write ? 'W' : 'R', address & 0xFFFFFFu, data);
    Line(line);
}

void LogFlashHexDump(size_t count, const uint8_t *buffer) {
    if (!Log.File) return;
    for (size_t i = 0; i < count; ++i) {
        char line[32];
        // The index is in hex, at least two digits: byte 10 prints as "0A  0x..".
        std::snprintf(line, sizeof line, "%02zX  0x%02X", i, buffer[i]);
        Line(line);
    }
}
