/*
 * Tells a file's object format: 0 when it cannot be read, is empty or does not begin with byte
 * 0x70; 2 when a leading 0x70 record's printable text holds "OMF2"; otherwise 1.
 */
#include <vector>

#include "app/debuginfo/OmfRecords.h"
#include "app/debuginfo/ReadOmf.h"

std::uint8_t DetectOmfKind(const std::string &path) {
    std::vector<std::uint8_t> file;
    if (!ReadWholeFile(path, file) || file.empty() || file[0] != 0x70) return 0;
    OmfRecordWalker walker(file);
    OmfRecord record;
    // Only the leading translator records are looked at.
    while (walker.next(record) && record.Type == 0x70) {
        std::string text;
        for (std::uint8_t b : record.Content.bytes())
            text += (b >= 0x20 && b <= 0x7F) ? char(b) : ' ';
        if (text.find("OMF2") != std::string::npos) return 2;
    }
    return 1;
}
