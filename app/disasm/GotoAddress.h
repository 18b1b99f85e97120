#pragma once
// The go-to-address dialog's field, without the dialog: its text, the check when the field is left
// and what "Ok" does. Each dialog owns one; all of them share one last valid address.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// "0x" and upper-case hex digits, at least 4 on 16-bit cores and 6 on 24-bit cores.
std::string GotoAddressText(uint32_t address);
// The field's maximum length for typing: 6 on 16-bit cores, else 8.
int GotoAddressMaxLength();
// A decimal number or "0x" and hex digits; nothing for any other text, a sign included.
std::optional<uint64_t> ReadGotoAddress(std::string_view text);

// The last valid address of the go-to dialogs, one for all of them.
extern uint32_t LastGotoAddress;

class GotoAddressField {
  public:
    // The field shows the address (the program counter when the dialog opens), which becomes the
    // last valid address.
    explicit GotoAddressField(uint32_t address);

    const std::string &Text() const { return text_; }

    // A double-click starts editing: the text shown becomes the last valid address (a text that is
    // no address keeps the one before).
    void StartEditing(const std::string &typed);
    // Leaving the field: a number within code memory is shown normalised; any other text (not a
    // number, negative, above the highest code address) brings back the last valid address.
    // Returns the text now shown.
    const std::string &Leave(const std::string &typed);
    // "Ok" and Enter: the address to show when the number typed lies within code memory, nothing
    // for one beyond it; a text that is no number takes the leaving rule. Never fails; the dialog
    // closes either way.
    std::optional<uint32_t> Ok(const std::string &typed);

  private:
    std::string text_;
};
