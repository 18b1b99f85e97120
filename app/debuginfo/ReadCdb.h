#pragma once
// The SDCC symbol-file reader (contract of the readers: see ReadOmf.h).
#include <string>

#include "platform/bounded_read.h"
#include "platform/paths.h"

// An SDCC ".cdb" file into the legacy symbol model, LineMap and LineRecords. Called after the
// program's Intel HEX image has been loaded into CodeMemory. Module sources are looked up in the
// project's folder, then beside the .cdb file, through `listings` when given (the loader's, which
// found the image), else through listings of the read's own: each folder is listed once.
platform::ReadReport ReadCdbFile(const std::string &path, platform::FolderListings *listings = nullptr);
