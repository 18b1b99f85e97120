#pragma once
// Kind detection of object files and the legacy OMF-51 reader.
//
// Every reader here and in omf51.h, omf251.h, ReadOmf2.h and ReadCdb.h follows one contract: it
// returns true when the whole file was read. When the file cannot be opened, is cut short or lacks the
// records it must hold, the reader has already shown the system's message, keeps what it read in the
// tables and returns false. The caller sizes the per-address arrays either way.
#include <cstdint>
#include <string>

// 0: not an object file (first byte not 0x70, or empty); 2: a leading translator record names OMF2;
// 1: OMF-51. Reads the file only and never shows a message.
std::uint8_t DetectOmfKind(const std::string &path);

// An OMF-51 file into the legacy symbol model, CodeMemory, LineMap and LineRecords.
bool ReadOmfFile(const std::string &path);

// One file of a banked OMF-51 project: with `first` the common file (symbols, code and the common
// flags), otherwise a bank file (code, scopes and line numbers only).
bool ReadOmfBankFile(const std::string &path, bool first);
