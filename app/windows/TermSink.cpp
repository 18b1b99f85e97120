/*
 * Converts each batch of terminal bytes to UTF-8 text. afterCr_ carries over between Feed calls
 * whether the last byte seen was a CR.
 */
#include "app/windows/TermSink.h"

std::string TerminalTextSink::Feed(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // NUL is skipped before afterCr_ is updated, so CR NUL LF still gives a single break.
        if (byte == 0) continue;
        const bool afterCr = afterCr_;
        afterCr_ = byte == '\r';
        if (byte == '\r' || (byte == '\n' && !afterCr)) {
            text.push_back('\n');
        } else if (byte == '\n') {
            continue;
        } else if (byte < 0x80) {
            text.push_back(c);
        } else {
            // A Latin-1 byte becomes two UTF-8 bytes: 0xE9 gives 0xC0|3 = 0xC3, then 0x80|0x29 =
            // 0xA9.
            text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return text;
}
