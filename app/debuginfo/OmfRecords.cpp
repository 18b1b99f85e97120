/*
 * Splits OMF-51 and OMF2 object files into records and maps each format's own bytes (pointer
 * kinds, symbol space bytes, base type numbers) to the model's codes. WalkOmfFile reads a whole
 * file within the size bound and passes each record to a handler in file order. DetectOmfKind
 * reads only the head of a file and tells the formats apart by the text of its leading translator
 * records. The walker stops at a record cut short and remembers it, and the walk turns that into
 * the format's corrupt-file report.
 */
#include "app/debuginfo/OmfRecords.h"

#include "app/model/VexoTypes.h"

bool OmfRecordWalker::next(OmfRecord &record) {
    // Once a record has been cut short, every later call returns false as well.
    if (truncated_ || file_.atEnd()) return false;
    record.Start = file_.pos();
    record.Type = file_.u8();
    record.Length = file_.le16();
    ByteCursor body = file_.take(record.Length);
    // The type byte and length have been consumed, but a cut-short record is not handed out.
    if (file_.truncated()) {
        truncated_ = true;
        return false;
    }
    // L counts the checksum, so the content is L - 1 bytes; a length of 0 gives empty content.
    record.Content = body.take(record.Length > 0 ? record.Length - 1u : 0u);
    return true;
}

std::string TranslatorPath(std::span<const std::uint8_t> content) {
    auto at = [&](std::size_t i) -> char { return i < content.size() ? char(content[i]) : '\0'; };
    // When byte 1 is zero, the fields sit two bytes further on. at() yields '\0' past the end, so
    // short content fails the tool check instead of being read out of range.
    std::size_t k = at(1) != 0 ? 0 : 2;
    char tool = at(k + 2);
    if ((tool != 'A' && tool != 'C') || at(k + 3) != '5' || at(k + 4) != '1') return {};
    std::string path;
    for (std::size_t i = k + 7; i < content.size() && content[i] != '"'; ++i)
        path += char(content[i]);
    return path;
}

std::uint8_t Omf51PointerSpace(std::uint8_t kind) {
    switch (kind) {
    case 1:
        return MS_IDATA;
    case 2:
        return MS_XDATA;
    case 3:
        return MS_PDATA;
    case 4:
        return MS_DATA;
    default:
        return MS_CODE;
    }
}

// Example: byte 9 maps to MS_XDATA_STACK in OMF-51, or to CODE when withStacks is false, and to
// MS_PDATA in OMF2.
std::uint8_t OmfSymbolSpace(std::uint8_t b, OmfFormat format, bool withStacks) {
    struct Space {
        std::uint8_t Byte;
        std::uint8_t Omf51;
        std::uint8_t Omf2;
    };
    // MS_CODE where a format has no such byte.
    static constexpr Space spaces[] = {
        {1, MS_XDATA, MS_XDATA},         {2, MS_DATA, MS_DATA},
        {3, MS_IDATA, MS_IDATA},         {4, MS_BIT, MS_BIT},
        {8, MS_CODE, MS_HDATA},          {9, MS_XDATA_STACK, MS_PDATA},
        {10, MS_PDATA_STACK, MS_CODE},   {11, MS_IDATA_STACK, MS_CODE},
        {0x40, MS_CODE, MS_XDATA_STACK}, {0x41, MS_CODE, MS_PDATA_STACK},
        {0x42, MS_CODE, MS_IDATA_STACK},
    };
    for (const Space &s : spaces) {
        if (s.Byte != b) continue;
        const std::uint8_t space = format == OmfFormat::Omf51 ? s.Omf51 : s.Omf2;
        const bool stack = space == MS_XDATA_STACK || space == MS_PDATA_STACK || space == MS_IDATA_STACK;
        return stack && !withStacks ? std::uint8_t(MS_CODE) : space;
    }
    return MS_CODE;
}

std::uint8_t OmfBaseCode(std::uint32_t n, std::uint8_t other) {
    switch (n) {
    case 1:
        return T_BIT;
    case 2:
        return T_SCHAR;
    case 3:
        return T_UCHAR;
    case 4:
        return T_SINT;
    case 5:
        return T_UINT;
    case 6:
        return T_SLONG;
    case 7:
        return T_ULONG;
    case 12:
        return T_FLOAT;
    default:
        return other;
    }
}

platform::ReadReport OmfCorrupt(OmfFormat format) {
    return format == OmfFormat::Omf51
               ? platform::ReadFailure("OMF file error",
                                       "Selected project source file is corrupted or it is not Keil OMF.")
               : platform::ReadFailure("OMF2 file error",
                                       "Selected project source file is corrupted or it is not Keil OMF2.");
}

platform::ReadReport WalkOmfFile(const std::string &path, OmfFormat format, bool translatorFirst,
                                 const std::function<void(OmfRecord &)> &handle) {
    const platform::FileBytes file = platform::ReadWholeFile(path, MaxObjectFileSize);
    // A file over the bound gets the format's message, not the read error text.
    if (file.Status == platform::ReadStatus::TooBig) return OmfCorrupt(format);
    if (file.Status != platform::ReadStatus::Ok) {
        return platform::ReadFailure(OmfCorrupt(format).Caption, platform::ReadErrorText(file, path));
    }
    if (translatorFirst && (file.Bytes.empty() || file.Bytes[0] != 0x70)) return OmfCorrupt(format);
    OmfRecordWalker walker(file.Bytes);
    OmfRecord record;
    while (walker.next(record))
        handle(record);
    // Records before a cut-short one have already reached the handler even though the walk reports
    // failure.
    return walker.truncated() ? OmfCorrupt(format) : platform::ReadReport{};
}

std::uint8_t DetectOmfKind(const std::string &path) {
    // The leading translator records are looked at; the first is whole within its largest length.
    const platform::FileBytes head = platform::ReadFileHead(path, 0x10000 + 3);
    if (head.Status != platform::ReadStatus::Ok || head.Bytes.empty() || head.Bytes[0] != 0x70) return 0;
    OmfRecordWalker walker(head.Bytes);
    OmfRecord record;
    // Stops at the first record that is not a translator record or at one that the head cuts
    // short.
    while (walker.next(record) && record.Type == 0x70) {
        std::string text;
        for (std::uint8_t b : record.Content.bytes())
            text += (b >= 0x20 && b <= 0x7F) ? char(b) : ' ';
        if (text.find("OMF2") != std::string::npos) return 2;
    }
    // Also the answer when no translator record names OMF2 or the head ends partway through a
    // record.
    return 1;
}
