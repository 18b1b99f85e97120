#pragma once
// The legacy OMF2 reader (contract of the readers: see ReadOmf.h).
#include <string>

#include "platform/bounded_read.h"

// An OMF2 file into the legacy symbol model, CodeMemory, LineMap and LineRecords.
platform::ReadReport ReadOmf2File(const std::string &path);
