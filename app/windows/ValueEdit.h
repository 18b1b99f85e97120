#pragma once
// The value edit of the dialogs and register windows, without its widget: read-only until a
// double-click, emphasised (blue, bold, underlined) while the user edits, and validated when the
// focus leaves it. An entry that is no number or lies outside the edit's range brings back the
// value the edit showed when it became editable.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// "0x" and at least `digits` upper-case hexadecimal digits.
std::string HexText(uint32_t value, int digits);

// The typed number of `text` (platform::ParseTypedNumber) when it lies in 0..max; else nothing.
std::optional<uint32_t> ValueInRange(std::string_view text, uint32_t max);

// What Enter in an edit does to the focus; it never presses OK.
enum class EnterFocus {
    OkAndBack, // to OK and back to the edit: the edit is validated and keeps the focus
    Ok,        // to OK: the edit is validated
    Owner,     // where the edit's owner says (ValueEditWidget::EnterPressed)
};

class ValueEdit {
  public:
    // An edit of 0..max shown with `digits` hexadecimal digits, at most `maxLength` characters
    // (0: no limit).
    ValueEdit(uint32_t max, int digits, int maxLength);

    // Shows `value` (the program writes the edit; any entry under way is dropped).
    void Show(uint32_t value);
    // Shows no value (an empty text, Value() 0) until the next Show.
    void ShowNothing();
    // The value the edit shows (the last valid entry while the user edits).
    uint32_t Value() const { return value_; }

    // The user's double-click: a read-only, enabled edit that is not display only becomes editable
    // and keeps the value it shows as its last valid entry. False when nothing changed.
    bool DoubleClick();
    // An edit that starts editable without a double-click: its last valid entry is the value it
    // shows now. A display-only edit stays read-only.
    void StartEditable();
    // The text the user typed.
    void Type(std::string_view text);
    // The focus left the edit: an editable edit validates its text, shows the accepted value or
    // its last valid entry, and turns read-only and plain. False when it was read-only already.
    bool Leave();
    // An edit being typed in shows its last valid entry again, read-only and plain; nothing else.
    void Cancel();

    void SetEnabled(bool enabled) { enabled_ = enabled; }
    // An edit that only shows its register: no way of the user's makes it editable.
    void SetDisplayOnly(bool displayOnly) { displayOnly_ = displayOnly; }

    const std::string &Text() const { return text_; }
    bool IsEnabled() const { return enabled_; }
    bool IsReadOnly() const { return readOnly_; }
    // Blue, bold and underlined; otherwise the window text colour and a plain font.
    bool IsEmphasised() const { return emphasised_; }
    int MaxLength() const { return maxLength_; }

  private:
    uint32_t max_;
    int digits_;
    int maxLength_;
    uint32_t value_ = 0;
    uint32_t lastValid_ = 0;
    std::string text_;
    bool enabled_ = true;
    bool readOnly_ = true;
    bool displayOnly_ = false;
    bool emphasised_ = false;
};
