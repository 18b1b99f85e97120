#include "app/model/accessmarks.h"

#include <iterator>

#include "app/model/marklog.h"

namespace {

uint8_t unusedMark;

// Marks set from outside the interpreter, any number of them between two steps.
void LogOutsideMark(uint8_t &mark) {
    AccessMarkLogType &log = AccessMarkLog;
    if (log.Count < std::size(log.Entries))
        log.Entries[log.Count++] = &mark;
    else
        log.ClearAll = true;
}

} // namespace

AccessMarkLogType AccessMarkLog = {{&unusedMark, &unusedMark, &unusedMark, &unusedMark}, 0, true};

void NoteIramMark(uint8_t address) {
    LogOutsideMark(CpuState.Iram[address].Written);
    LogOutsideMark(CpuState.Iram[address].Read);
}

void NoteSfrMark(uint8_t sfrAddress) {
    LogOutsideMark(SfrAt(sfrAddress).Written);
    LogOutsideMark(SfrAt(sfrAddress).Read);
}

void MarkAllAccessMarksForClearing() {
    AccessMarkLog.ClearAll = true;
}

void ResetAccessMarks() {
    AccessMarkLog.Count = 0;
    AccessMarkLog.ClearAll = true;
}
