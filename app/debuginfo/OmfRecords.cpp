#include "app/debuginfo/OmfRecords.h"

#include "app/model/VexoTypes.h"

bool OmfRecordWalker::next(OmfRecord &record) {
    if (truncated_ || file_.atEnd()) return false;
    record.Start = file_.pos();
    record.Type = file_.u8();
    record.Length = file_.le16();
    ByteCursor body = file_.take(record.Length);
    if (file_.truncated()) {
        truncated_ = true;
        return false;
    }
    record.Content = body.take(record.Length > 0 ? record.Length - 1u : 0u);
    return true;
}

std::string TranslatorPath(std::span<const std::uint8_t> content) {
    auto at = [&](std::size_t i) -> char { return i < content.size() ? char(content[i]) : '\0'; };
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
