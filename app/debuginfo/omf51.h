#pragma once
// The OMF-51 reader of the default symbol model (contract of the readers: see ReadOmf.h).
#include <string>

#include "platform/bounded_read.h"

// Code into CodeMemory (or into the bank images when the file describes banks), LineMap,
// LineRecords, ModuleTable and the default symbol model.
platform::ReadReport LoadOmf51File(const std::string &path);
