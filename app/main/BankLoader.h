#pragma once
// Loading a banked project: every bank file into its bank (the runtime bank switch is in
// app/model/banking.h).

#include <string>

// Why a banked project of a file type without bank files (OMF2, BIN, CDB) is refused.
inline constexpr const char *BankedFileTypeText =
    "Code banking needs the program as Intel HEX or OMF object files; this project's file type has no bank "
    "files.";
// Why a banked project's program file of `fileType` cannot be loaded: BankedFileTypeText for a type
// without bank files, "" for OMF and HEX. Its open and the settings dialog's OK say it in these words.
std::string BankedFileTypeProblem(int fileType);

// Loads a banked project's program from its bank files (or sizes empty banks without a program file).
void LoadBankedProgram();
// Reads every bank file into its bank, then selects the current bank. False when the banks would take
// more memory than BankMemoryLimit: the message has been shown, the banks are emptied and
// ProjectOpen is 0.
bool LoadBankFiles();
// The caption of every refusal of a banked project, at its open and where its register is entered.
inline constexpr const char *BankingErrorCaption = "Code banking Error";

// Shows why the bank table cannot work (BankingErrorCaption).
void ShowBankingError(const std::string &text);
// The one refusal of a banked project: when `problem` is not empty, shows it (ShowBankingError),
// clears ProjectOpen and returns true; returns false and does nothing otherwise.
bool RefuseBanking(const std::string &problem);
