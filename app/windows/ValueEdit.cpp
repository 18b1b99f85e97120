/*
 * Keeps an edit's value and text apart from any widget. Show and ShowNothing set both. DoubleClick
 * or StartEditable record lastValid_ and open the edit, and Type then replaces only the text.
 * Leave parses the text against max_ and falls back to lastValid_, while Cancel restores
 * lastValid_ directly; both close the edit again.
 */
#include "app/windows/ValueEdit.h"

#include <cstdio>

#include "platform/typed_number.h"

std::string HexText(uint32_t value, int digits) {
    char text[16];
    // The '*' width pads to `digits` hex digits, e.g. 0x1F with 4 digits gives "0x001F". A wider
    // value keeps all its digits.
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

std::optional<uint32_t> ValueInRange(std::string_view text, uint32_t max) {
    const std::optional<platform::TypedNumber> number = platform::ParseTypedNumber(text);
    // A negative number or one above max yields nothing. Comparing in int64_t keeps a max of
    // 0xFFFFFFFF exact.
    if (!number || number->Value < 0 || number->Value > int64_t(max)) return std::nullopt;
    return uint32_t(number->Value);
}

ValueEdit::ValueEdit(uint32_t max, int digits, int maxLength)
    : max_(max), digits_(digits), maxLength_(maxLength) {
    Show(0);
}

void ValueEdit::Show(uint32_t value) {
    value_ = value;
    text_ = HexText(value, digits_);
}

void ValueEdit::ShowNothing() {
    value_ = 0;
    text_.clear();
}

bool ValueEdit::DoubleClick() {
    // A second double-click on an edit that is already editable changes nothing and returns false.
    if (!enabled_ || !readOnly_ || displayOnly_) return false;
    StartEditable();
    emphasised_ = true;
    return true;
}

void ValueEdit::StartEditable() {
    if (displayOnly_) return;
    lastValid_ = value_;
    readOnly_ = false;
}

void ValueEdit::Type(std::string_view text) {
    if (!readOnly_) text_ = text;
}

bool ValueEdit::Leave() {
    if (readOnly_) return false;
    // With max 255, a typed 511 fails the range check, so the edit shows lastValid_ again, as does
    // text that does not parse.
    Show(ValueInRange(text_, max_).value_or(lastValid_));
    readOnly_ = true;
    emphasised_ = false;
    return true;
}

void ValueEdit::Cancel() {
    if (readOnly_) return;
    Show(lastValid_);
    readOnly_ = true;
    emphasised_ = false;
}
