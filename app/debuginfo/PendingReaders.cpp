// Placeholders until the readers land: every one reports that it could not read the file.
#include "app/debuginfo/DebugInfo.h"
#include "app/debuginfo/ReadCdb.h"
#include "app/debuginfo/ReadOmf.h"
#include "app/debuginfo/ReadOmf2.h"
#include "app/debuginfo/omf251.h"
#include "app/debuginfo/omf51.h"

void ClearDebugInfo() {}
bool FindMainAddress(std::uint32_t&) { return false; }
bool ReadOmfFile(const std::string&) { return false; }
bool ReadOmfBankFile(const std::string&, bool) { return false; }
bool LoadOmf51File(const std::string&) { return false; }
bool LoadOmf251File(const std::string&) { return false; }
bool ReadOmf2File(const std::string&) { return false; }
bool ReadCdbFile(const std::string&) { return false; }
