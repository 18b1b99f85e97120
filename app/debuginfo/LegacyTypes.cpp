#include "app/debuginfo/LegacyTypes.h"

#include "app/debuginfo/ReaderSupport.h"
#include "app/model/vars.h"

bool AddLegacyModule(const std::string &name) {
    if (ModuleTable.size() >= MaxModules) return false;
    ModuleTable.push_back({});
    ModuleTable.back().Name = name;
    return true;
}
