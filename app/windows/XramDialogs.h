#pragma once
// The page dialog and the go-to dialog of the external data memory window, without widgets. Both
// set XramPage; the window repaints only when it is still open.

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr const char *XramPageCaption = "External Data Memory page";
inline constexpr const char *XramGotoCaption = "Go to address..";
inline constexpr const char *XramPageOkCaption = "OK";
inline constexpr const char *XramGotoOkCaption = "Go to";
inline constexpr int XramGotoMaxLength = 8;
inline constexpr int XramPageMaxLength = 3;

// TXramPageForm: a spin edit 0..255 and OK.
class XramPageForm {
  public:
    XramPageForm(); // PageEdit := XramPage
    int PageEdit() const { return page_; }
    // Leaving the spin edit: a number above 255 becomes 255, one below 0 becomes 0, a text that
    // is not a number reads as 0.
    void PageEditExit(std::string_view text);
    // XramPage := the page; the open window repaints (simulator) or only waits for its timer to
    // read and reload the new range (hardware).
    void OkButtonClick();

  private:
    int page_ = 0;
};

// TXRAMGotoForm: a read-only value edit that a double-click makes writable, and "Go to".
class XramGotoForm {
  public:
    const std::string &Text() const { return text_; } // "0x000000" at start
    bool Editable() const { return editable_; }
    // ViewAddrEditDblClick: remembers the value and makes the edit writable.
    void ViewAddrEditDblClick();
    // ViewAddrEditExit (only while writable): a number of 0..0xFFFFFF is shown as "0x" + at least
    // six hex digits; anything else brings back the remembered value. Then read-only again.
    void ViewAddrEditExit(std::string_view typed);
    uint32_t Value() const { return value_; }
    // OkButtonClick: the address's page becomes XramPage; the open window repaints with the
    // address's row at the top. Returns that row, or -1 when the window has closed meanwhile.
    int OkButtonClick();

  private:
    std::string text_ = "0x000000";
    uint32_t value_ = 0;
    uint32_t remembered_ = 0;
    bool editable_ = false;
};
