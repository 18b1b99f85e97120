#include "agsi/extint.h"

namespace agsi {

void ExtIntCallback() {}

} // namespace agsi
