#pragma once
// The flash debug log "flash_debug.txt": every flash bus cycle and step of a programming sequence, written
// only when the program was started with "-flash". Lines end in CR LF.

#include <cstdint>
#include <string_view>

// Creates or truncates the log in the project's folder when FlashDebugEnabled, and sets FlashLogOpen. A log
// that cannot be created is reported once per sequence; programming goes on without it.
void OpenFlashLog();
// Closes the file; FlashLogOpen goes down.
void CloseFlashLog();
// An empty line, then the text.
void WriteFlashLog(std::string_view text);
// "W:0x005555 #0xAA" (write) or "R:..." (read).
void LogFlashBusCycle(uint32_t address, uint8_t data, bool write);
// One line per byte: "0A  0x3F".
void LogFlashHexDump(size_t count, const uint8_t *buffer);
