#include "agsi/accelerator.h"

namespace agsi {

void AcceleratorCallback() {}

} // namespace agsi
