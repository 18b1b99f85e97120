/*
 * Stores one line item twice: as a line-start entry in the line map and as an appended line
 * record.
 */
#include "app/debuginfo/ReaderSupport.h"

void StoreLine(SourceIndexTableType &lineMap, CommentsTableType &records, std::uint32_t address,
               std::uint16_t module, std::uint32_t line, bool growLineMap) {
    if (growLineMap) GrowTo(lineMap, std::size_t(address) + 1);
    // Unless the map was grown, an address past its end gets only the record.
    if (address < lineMap.size()) lineMap[address] = {module, line, 1};
    records.push_back({address, module, line});
}
