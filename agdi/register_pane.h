#pragma once
// The register pane the driver registers with the host once per connection: 27 items in the groups
// "Regs" and "Sys", formatted from the pane's own copy of the register block.

#include "agdi/agdi.h"

namespace agdi {

// The pane record, its items reset for a new connection.
AgPaneRecord *RegisterPaneRecord();

} // namespace agdi
