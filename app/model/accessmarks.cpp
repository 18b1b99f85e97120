/*
 * Turns the access marks logged by the last step into set Written/Read flags, after clearing the
 * marks shown before them. Each mark that gets set is recorded in the fixed Shown list, so that
 * the next showing resets just those marks. When that list overflows, or after a reset, the next
 * showing instead clears every mark of internal RAM, the SFRs and XDATA.
 */
#include "app/model/accessmarks.h"

#include <iterator>

#include "app/model/marklog.h"

namespace {

// A mark that stays set until the next step's marks are shown.
void AddShown(uint8_t &mark) {
    AccessMarkLogType &log = AccessMarkLog;
    // A full list can no longer say which marks to clear, so a clear of all marks is requested
    // instead.
    if (log.ShownCount < std::size(log.Shown))
        log.Shown[log.ShownCount++] = &mark;
    else
        log.ClearAll = true;
}

void ClearShownMarks() {
    AccessMarkLogType &log = AccessMarkLog;
    if (log.ClearAll) {
        for (auto &cell : CpuState.Iram.CommandSide())
            cell.Written = cell.Read = 0;
        for (auto &sfr : CpuState.Sfr)
            sfr.Written = sfr.Read = 0;
        XdataMemory.Written = XdataMemory.Read = 0;
        log.ClearAll = false;
    } else {
        for (unsigned i = 0; i < log.ShownCount; ++i)
            *log.Shown[i] = 0;
    }
    log.ShownCount = 0;
}

} // namespace

AccessMarkLogType AccessMarkLog = {{}, 0, false, {}, 0, true};

void ShowAccessMarks() {
    AccessMarkLogType &log = AccessMarkLog;
    // No step has run since the last showing, so the marks on screen are still current and must
    // not be cleared.
    if (!log.Pending) return;
    log.Pending = false;
    ClearShownMarks();
    for (unsigned i = 0; i < log.Count; ++i) {
        *log.Entries[i] = 1;
        AddShown(*log.Entries[i]);
    }
}

void NoteIramMark(uint8_t address) {
    AddShown(CpuState.Iram.CommandSide()[address].Written);
    AddShown(CpuState.Iram.CommandSide()[address].Read);
}

void NoteSfrMark(uint8_t sfrAddress) {
    AddShown(SfrAt(sfrAddress).Written);
    AddShown(SfrAt(sfrAddress).Read);
}

void MarkAllAccessMarksForClearing() {
    AccessMarkLog.Count = 0;
    AccessMarkLog.Pending = false;
    AccessMarkLog.ClearAll = true;
}

void ResetAccessMarks() {
    AccessMarkLog.Count = 0;
    AccessMarkLog.Pending = false;
    AccessMarkLog.ShownCount = 0;
    AccessMarkLog.ClearAll = true;
}
