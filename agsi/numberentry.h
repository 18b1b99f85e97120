// Numbers typed into the peripheral dialogs: binary ("b"/"B" suffix), octal ("o"/"O"), hexadecimal ("h"/"H"
// suffix or "0x"/"0X" prefix) or decimal, shown back as "0x%02X", "0x%04X" or "0x%06X".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace agsi {

struct NumberEntry {
    enum Status { Valid, Invalid, OutOfRange } status;
    uint32_t value; // when Valid
};

// Reads at most the first 99 characters of the text; a number above the limit, however large, is
// OutOfRange.
NumberEntry ReadNumberEntry(std::string_view text, uint32_t limit);

std::string FormatByte(uint32_t value);
std::string FormatWord(uint32_t value);
std::string FormatTriByte(uint32_t value);

// An edit control of a dialog, as the number entry helpers see it.
class EditField {
  public:
    virtual ~EditField() = default;
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string &text) = 0;
};

void FormatByteField(EditField &edit, uint32_t value);
void FormatWordField(EditField &edit, uint32_t value);
void FormatTriByteField(EditField &edit, uint32_t value);

// The value typed into the edit, shown back normalised; or -1 after the "Invalid number" or "Out of range"
// box, with the previous value shown again.
int32_t ParseByteEntry(EditField &edit, uint32_t previous);
int32_t ParseWordEntry(EditField &edit, uint32_t previous);
int32_t ParseTriByteEntry(EditField &edit, uint32_t previous);

extern const char *const InvalidNumberText;
extern const char *const OutOfRangeText;

} // namespace agsi
