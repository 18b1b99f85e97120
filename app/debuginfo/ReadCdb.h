#pragma once
// The SDCC symbol-file reader (contract of the readers: see ReadOmf.h).
#include <string>

#include "platform/bounded_read.h"

// An SDCC ".cdb" file into the legacy symbol model, LineMap and LineRecords. Called after the
// program's Intel HEX image has been loaded into CodeMemory. Module sources are looked up in the
// project's folder, then beside the .cdb file.
platform::ReadReport ReadCdbFile(const std::string &path);
