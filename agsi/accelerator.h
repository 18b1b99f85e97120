// Entry points of the arithmetic and floating-point accelerator: the callbacks the host runs as register
// watches or timers. The model itself is not built yet: these entry points are registered but do nothing.
#pragma once

namespace agsi {

void AcceleratorCallback();

} // namespace agsi
