#pragma once
// The go-to-address dialog's field, without the dialog: its text, the check when the field is left
// and what "Ok" does. Each dialog owns one; all of them share one last valid address.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// "0x" and upper-case hex digits, at least 4 on 16-bit cores and 6 on 24-bit cores.
std::string GotoAddressText(uint32_t address);
// The field's maximum length for typing: 6 on 16-bit cores, else 8.
int GotoAddressMaxLength();
// A decimal number or "0x" and hex digits, "-" in front of a negative one; nothing for any other
// text (empty, blanks, "0x", a name).
std::optional<int64_t> ReadGotoAddress(std::string_view text);
// The conversion error of a text that is no number: "'xyz' is not a valid integer value".
std::string GotoNotANumberMessage(std::string_view typed);

// The last valid address of the go-to dialogs, one for all of them.
extern uint32_t LastGotoAddress;

// What "Ok" and Enter do with the text typed.
struct GotoOk {
    enum Kind {
        Show,      // highlight Address in the program window, then close
        Close,     // a number outside code memory: close without highlighting
        NotANumber // report the conversion error; the dialog stays open with the text as typed
    } What;
    uint32_t Address;
};

class GotoAddressField {
  public:
    // The field shows the address (the program counter when the dialog opens), which becomes the
    // last valid address. `codeLength`: the length of the code memory the program window lists (a
    // running command may switch to a bank of another length meanwhile).
    GotoAddressField(uint32_t address, size_t codeLength);

    const std::string &Text() const { return text_; }

    // A double-click starts editing: the text shown becomes the last valid address (a negative
    // number keeps the one before). False for a text that is no number: the conversion error is
    // reported and nothing changes.
    bool StartEditing(const std::string &typed);
    // Leaving the field: a number within code memory is shown normalised; any other text (not a
    // number, negative, above the highest code address) brings back the last valid address.
    // Returns the text now shown.
    const std::string &Leave(const std::string &typed);
    // "Ok" and Enter: show a number within code memory, close on one outside it (negative too),
    // refuse a text that is no number.
    GotoOk Ok(const std::string &typed) const;

  private:
    // The address when the number lies within code memory; a negative one lies in none.
    std::optional<uint32_t> CodeAddress(std::optional<int64_t> value) const;

    std::string text_;
    size_t codeLength_;
};
