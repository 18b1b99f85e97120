// The dialog "Power Management Unit": three control bits, and status bits that only display (a click on
// them is undone at once).
#include "agsi/dialog/presenters.h"
#include "agsi/sfr.h"

namespace agsi {

namespace {

using K = ControlKind;

// STOP, PMM and SWB are PCON bits; the status boxes show STATUS bits.
constexpr ControlSpec PmuControls[] = {
    {0, K::Group, "Power Management Unit", ""},    {0, K::Group, "Control", "Power Management Unit"},
    {3158, K::Check, "STOP:", "Control"},          {3191, K::Check, "PMM:", "Control"},
    {3192, K::Check, "SWB:", "Control"},           {0, K::Group, "Status register", "Power Management Unit"},
    {3193, K::Check, "HIP:", "Status register"},   {3194, K::Check, "LIP:", "Status register"},
    {3195, K::Check, "SPTA0:", "Status register"}, {3196, K::Check, "SPRA0:", "Status register"},
    {3197, K::Check, "SPTA1:", "Status register"}, {3198, K::Check, "SPRA1:", "Status register"},
};
// The Bit bindings set or clear PCON bits on a click and then refresh. For the ShownUndo bindings
// the generic click handler restores the box's previous state, so this dialog never writes STATUS.
constexpr Binding PmuBindings[] = {
    {3158, Bind::Bit, sfr::PCON, 0x02},         {3191, Bind::Bit, sfr::PCON, 0x01},
    {3192, Bind::Bit, sfr::PCON, 0x04},         {3193, Bind::ShownUndo, sfr::STATUS, 0x40},
    {3194, Bind::ShownUndo, sfr::STATUS, 0x20}, {3195, Bind::ShownUndo, sfr::STATUS, 0x02},
    {3196, Bind::ShownUndo, sfr::STATUS, 0x01}, {3197, Bind::ShownUndo, sfr::STATUS, 0x08},
    {3198, Bind::ShownUndo, sfr::STATUS, 0x04},
};

// Needs no overrides: the bindings cover every control, and the default snapshot reads the whole
// SFR space.
class PmuPresenter : public DialogPresenter {
  public:
    PmuPresenter() : DialogPresenter(PmuControls, PmuBindings) {}
};

} // namespace

std::unique_ptr<DialogPresenter> MakePmuPresenter() {
    return std::make_unique<PmuPresenter>();
}

} // namespace agsi
