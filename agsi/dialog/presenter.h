// The toolkit-free half of a peripheral dialog: its control table, its set-up, its refresh from the host's
// registers and its answers to the user's clicks, typed entries and selections. A view builds the window
// from the table and shows what the presenter sends to its sink.
#pragma once

#include "agsi/numberentry.h"
#include "agsi/vtr.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>

namespace agsi {

enum class ControlKind : uint8_t { Group, Edit, ReadOnly, Check, Radio, Combo, Label };

// One control of a dialog. Groups have id 0 and frame the controls that name them (a title may end in
// "#n" to tell two groups of one title apart); a control's text is its label (or the box's own text for
// check and radio buttons).
struct ControlSpec {
    int id;
    ControlKind kind;
    const char *text;
    const char *group; // title of the framing group, "" for none
    std::span<const char *const> items = {};
};

// What a presenter asks of the window that shows it.
class DialogSink {
  public:
    virtual ~DialogSink() = default;
    virtual void SetText(int id, const std::string &text) = 0;
    virtual std::string Text(int id) const = 0;
    virtual void SetChecked(int id, bool checked) = 0;
    virtual bool Checked(int id) const = 0;
    virtual void SetIndex(int id, int index) = 0;
    virtual void SetEnabled(int id, bool enabled) = 0;
};

// How a control follows a register; the presenter handles `Own` controls itself.
enum class Bind : uint8_t {
    Own,
    Byte,      // edit or read-only field of an SFR; leaving the edit writes it and refreshes
    Bit,       // check box of SFR bits; a click sets or clears them and refreshes
    PinBit,    // check box of VTR bits (reg is a Vtr); a click sets or clears them; disabled under "-h"
    Field,     // combo box of adjoining SFR bits; a selection writes them and refreshes
    Shown,     // display-only check box of SFR bits; a click's mark stays
    ShownUndo, // display-only check box of SFR bits; a click is undone at once
};
struct Binding {
    int id;
    Bind bind;
    uint32_t reg;
    uint32_t mask = 0xFF;
};

class DialogPresenter {
  public:
    DialogPresenter(std::span<const ControlSpec> controls, std::span<const Binding> bindings)
        : controls_(controls), bindings_(bindings) {}
    virtual ~DialogPresenter() = default;

    std::span<const ControlSpec> Controls() const { return controls_; }

    // When the dialog opens: pin controls disabled under "-h", the class's own set-up; the next refresh
    // rewrites every control.
    void SetUp(DialogSink &sink);
    // Runs the model where the dialog's peripheral asks for it, reads the registers once and rewrites the
    // controls whose values changed since the last refresh.
    void Refresh(DialogSink &sink);

    // The user's actions: a click of a check box or radio button (the sink shows its state after the
    // click), an edit left, a combo box's selection.
    void Clicked(DialogSink &sink, int id);
    void EditLeft(DialogSink &sink, int id);
    void Selected(DialogSink &sink, int id, int index);

  protected:
    virtual void OnSetUp(DialogSink &) {}
    virtual void RunModel() {}
    // The fields computed from the registers just read.
    virtual void ShowComputed(DialogSink &) {}
    // Own controls; the generic bindings handle the rest.
    virtual void OnClicked(DialogSink &, int) {}
    virtual void OnEditLeft(DialogSink &, int) {}
    virtual void OnSelected(DialogSink &, int, int) {}
    // The part of the SFR space one refresh reads.
    virtual std::pair<uint32_t, uint32_t> SnapshotRange() const { return {0x80, 128}; }

    uint8_t Sfr(uint32_t sfr) const { return sfrs_[sfr & 0x7F]; }
    uint32_t VtrValue(Vtr vtr) const { return vtrs_[static_cast<int>(vtr)]; }

    // Rewrite a control only when what it shows changed (every one on the first refresh).
    void ShowText(DialogSink &sink, int id, const std::string &text);
    void ShowChecked(DialogSink &sink, int id, bool checked);
    void ShowIndex(DialogSink &sink, int id, int index);

    // The number entry of an edit, shown through the sink.
    class Edit : public EditField {
      public:
        Edit(DialogPresenter &presenter, DialogSink &sink, int id) : p_(presenter), sink_(sink), id_(id) {}
        std::string Text() const override { return sink_.Text(id_); }
        void SetText(const std::string &text) override;

      private:
        DialogPresenter &p_;
        DialogSink &sink_;
        int id_;
    };

  private:
    std::span<const ControlSpec> controls_;
    std::span<const Binding> bindings_;
    bool first_ = true;
    bool validating_ = false; // a box shown while an entry is read takes the focus away once more
    uint8_t sfrs_[128] = {};
    uint32_t vtrs_[static_cast<int>(Vtr::Count)] = {};
    std::map<int, std::string> shownText_;
    std::map<int, int> shownValue_;
};

} // namespace agsi
