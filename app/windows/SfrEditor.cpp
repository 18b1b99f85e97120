/*
 * Supplies the SFR editor's hint text and follows the code-bank select: IsBankSelectSfr tells
 * whether a stored value needs FollowBankSelect, which checks the bank switch before the open
 * program and source windows refresh from the bank it selects.
 */
#include "app/windows/SfrEditor.h"

#include "app/model/banking.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "app/windows/EditorHooks.h"

std::string SfrHint(const std::string &name, const std::string &note) {
    if (name.empty()) return "";
    std::string hint = "Name: " + name;
    if (!note.empty()) hint += "\r\nNote: " + note;
    return hint;
}

bool IsBankSelectSfr(uint8_t address) {
    return ProjectSettings.Banking == 1 && BankTable.BankSelectKind == BSK_SFR &&
           BankTable.BankSelectSfr == address;
}

void FollowBankSelect() {
    CheckBankSwitch();
    if (PrgWinOpen) RunEditorHook(EditorHooks.ProgramRunUpdate);
    if (SourceWinOpen) RunEditorHook(EditorHooks.SourceRunUpdate);
}
