#pragma once
// The legacy OMF-51 reader.
//
// Every reader here and in omf51.h, omf251.h, ReadOmf2.h and ReadCdb.h follows one contract: it fills
// the model's tables and shows nothing. When the file cannot be read, is cut short or lacks the records
// it must hold, it keeps what it read in the tables and returns the message (caption and text) for the
// caller to show. The caller sizes the per-address arrays either way.
#include <string>

#include "platform/bounded_read.h"

// An OMF-51 file into the legacy symbol model, CodeMemory, LineMap and LineRecords.
platform::ReadReport ReadOmfFile(const std::string &path);

// One file of a banked OMF-51 project: with `first` the common file (symbols, code and the common
// flags), otherwise a bank file (code, scopes and line numbers only).
platform::ReadReport ReadOmfBankFile(const std::string &path, bool first);
