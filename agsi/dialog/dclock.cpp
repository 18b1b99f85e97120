// The main-clock dialog: the clock model's counters, the off-chip code range and the processor choice. It
// writes no SFR.
#include "agsi/clock.h"
#include "agsi/dialog/presenters.h"

namespace agsi {

namespace {

using K = ControlKind;

// Ids pair with the fields that ShowComputed fills and that the handlers read; the group entries
// (id 0) only frame them.
constexpr ControlSpec ClockControls[] = {
    {0, K::Group, "Current state of processor", ""},
    {3338, K::ReadOnly, "Instruction number:", "Current state of processor"},
    {3339, K::ReadOnly, "Clock periods:", "Current state of processor"},
    {0, K::Group, "Off-chip code", ""},
    {3332, K::Edit, "Begin: ", "Off-chip code"},
    {3333, K::Edit, "End:", "Off-chip code"},
    {0, K::Group, "Processor select", ""},
    {3334, K::Radio, "Arvel", "Processor select"},
    {3335, K::Radio, "Fenwick", "Processor select"},
};

class DClockPresenter : public DialogPresenter {
  public:
    DClockPresenter() : DialogPresenter(ClockControls, {}) {}

  protected:
    // A count of 0 makes Refresh read no SFR at all, since every field here comes from the clock
    // model's globals.
    std::pair<uint32_t, uint32_t> SnapshotRange() const override { return {0x80, 0}; }
    // Runs on every refresh, but ShowText and ShowChecked pass on only values that changed since
    // the last one.
    void ShowComputed(DialogSink &sink) override {
        ShowText(sink, 3338, std::to_string(InstructionCount));
        ShowText(sink, 3339, std::to_string(CycleCount));
        ShowText(sink, 3332, FormatTriByte(OffChipCodeRange.begin));
        ShowText(sink, 3333, FormatTriByte(OffChipCodeRange.end));
        ShowChecked(sink, 3334, ProcessorSelect == 0);
        ShowChecked(sink, 3335, ProcessorSelect == 1);
    }
    // Only the two range edits are own controls. The current value is passed as the fallback, and
    // a negative result leaves the range as it was. Otherwise the other end goes to
    // SetOffChipCodeRange unchanged.
    void OnEditLeft(DialogSink &sink, int id) override {
        if (id != 3332 && id != 3333) return;
        Edit edit(*this, sink, id);
        const bool begin = id == 3332;
        const int32_t value = ParseTriByteEntry(edit, begin ? OffChipCodeRange.begin : OffChipCodeRange.end);
        if (value < 0) return;
        if (begin)
            SetOffChipCodeRange(static_cast<uint32_t>(value), OffChipCodeRange.end);
        else
            SetOffChipCodeRange(OffChipCodeRange.begin, static_cast<uint32_t>(value));
    }
    // Reads the radio button's state after the click: a checked Arvel box selects 0 and a cleared
    // one selects 1; the Fenwick box works the other way round.
    void OnClicked(DialogSink &sink, int id) override {
        if (id == 3334) SetProcessorSelect(sink.Checked(3334) ? 0 : 1);
        if (id == 3335) SetProcessorSelect(sink.Checked(3335) ? 1 : 0);
    }
};

} // namespace

std::unique_ptr<DialogPresenter> MakeDClockPresenter() {
    return std::make_unique<DClockPresenter>();
}

} // namespace agsi
