/*
 * Holds the state of the two external-memory dialogs. The page form copies XramPage when
 * constructed and writes it back on OK. The go-to form keeps an address edit: it remembers its
 * value on a double-click and restores it when the edit is left with an invalid entry.
 */
#include "app/windows/XramDialogs.h"

#include <algorithm>
#include <cstdio>

#include "app/model/constants.h"
#include "app/model/vars.h"
#include "app/windows/XramWindow.h"
#include "platform/typed_number.h"

XramPageForm::XramPageForm() : page_(XramPage) {}

void XramPageForm::PageEditExit(std::string_view text) {
    const std::optional<platform::TypedNumber> number = platform::ParseTypedNumber(text);
    // For example, 300 gives 255 and -5 gives 0.
    page_ = number ? int(std::clamp<int64_t>(number->Value, 0, 255)) : 0;
}

void XramPageForm::OkButtonClick() {
    XramPage = uint8_t(page_);
    // The window is used only when both XramWinOpen is set and a window is registered.
    XramWindow *window = XramWinOpen ? XramWindow::Open() : nullptr;
    if (!window) return;
    window->GetLowHighAddr();
    if (ProjectSettings.TargetType == 0)
        window->ResetUpdate();
    else if (window->Repaint)
        window->Repaint();
}

namespace {

std::string GotoText(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", unsigned(value));
    return text;
}

} // namespace

void XramGotoForm::ViewAddrEditDblClick() {
    remembered_ = value_;
    editable_ = true;
}

void XramGotoForm::ViewAddrEditExit(std::string_view typed) {
    if (!editable_) return;
    const std::optional<platform::TypedNumber> number = platform::ParseTypedNumber(typed);
    value_ =
        number && number->Value >= 0 && number->Value <= 0xFFFFFF ? uint32_t(number->Value) : remembered_;
    // The "%06X" width pads to six digits, matching the "0x000000" the form starts with.
    text_ = GotoText(value_);
    editable_ = false;
}

int XramGotoForm::OkButtonClick() {
    XramWindow *window = XramWinOpen ? XramWindow::Open() : nullptr;
    if (!window) {
        // With no window open, only the page is kept: address 0x12ABCD sets XramPage to 0x12.
        XramPage = uint8_t(value_ >> 16);
        return -1;
    }
    return window->GoTo(value_);
}
