#pragma once
// The OMF2 reader of the default symbol model (contract of the readers: see ReadOmf.h).
#include <cstdint>
#include <string>

#include "platform/bounded_read.h"

// Code into CodeMemory, LineMap, LineRecords, ModuleTable and the default symbol model; no banks.
platform::ReadReport LoadOmf251File(const std::string &path);

// The bit address of a global bit symbol of an OMF2 file, from its item address.
std::uint32_t Omf2GlobalBitAddress(std::uint32_t itemAddress);
