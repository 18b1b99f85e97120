#pragma once
// The OMF2 reader of the default symbol model (contract of the readers: see ReadOmf.h).
#include <string>

// Code into CodeMemory, LineMap, LineRecords, ModuleTable and the default symbol model; no banks.
bool LoadOmf251File(const std::string& path);
