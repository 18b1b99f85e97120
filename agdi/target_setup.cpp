/*
 * Holds an editable copy of the driver options behind a setup dialog, plus the text shown in each
 * edit box, keyed by control id. Lists and check boxes (Select, Click) change the options at once.
 * Typed text (Type) is only stored, and is parsed into an option when the box loses focus (Leave),
 * after which ShowEdits rewrites every edit from the options. Ok applies the cross-field checks on
 * banking and the exclude window. Text, Checked, Enabled, Items and Index read the state back for
 * display, and Focus picks the help line.
 */
#include "agdi/target_setup.h"

#include <algorithm>
#include <cstdio>

#include "agdi/dialog_number.h"

namespace agdi {

namespace {

// The clock is clamped to this value, while a chain value above kChainCap becomes 0 rather than
// being clamped; kExcludeWindow is the longest exclude window Ok allows.
constexpr uint32_t kClockCap = 635;
constexpr uint32_t kChainCap = 255;
constexpr uint32_t kExcludeWindow = 2048;
constexpr uint32_t kWordLimit = 0x10000;
constexpr uint32_t kByteLimit = 0x100;

struct HelpText {
    int id;
    const char *text;
};

constexpr HelpText kHelp[] = {
    {kSetupPort, "It lets you select communication interface between Debug IP and Qelbrin board."},
    {kSetupCacheXdata, "This check enable/disable XDATA cache."},
    {kSetupIrPrefix, "This box is for setting JTAG chain."},
    {kSetupIrPostfix, "This box is for setting JTAG chain."},
    {kSetupDrPrefix, "This box is for setting JTAG chain."},
    {kSetupDrPostfix, "This box is for setting JTAG chain."},
    {kSetupClock, "You can set CPU clock frequency here."},
    {kSetupDownload, "This check lets you enable/disable read from program memory due initialization."},
    {kSetupUpload, "This check lets you enable/disable write to program memory due initialization."},
    {kSetupBanking, "This check enable banking program memory mode."},
    {kSetupBanks, "It lets you select number of banks."},
    {kSetupBankStart, "It sets bank start address."},
    {kSetupBankEnd, "It sets bank end address."},
    {kSetupBankSfr,
     "Here you can define the address of register which switch memory banks (only in SFR memory "
     "space)."},
    {kSetupBankList, "Select bank"},
    {kSetupBankSelect, "Configure bits in switching register to switch banks"},
    {kSetupCacheCode, "This check enable/disable CODE cache."},
    {kSetupExclude, "This check enable/disable exclude cache space"},
    {kSetupExcludeStart, "It sets exclude cache space start address"},
    {kSetupExcludeEnd, "It sets exclude cache space end address"},
};

// Output longer than the 64-byte buffer is cut off by snprintf, so the strings passed here must
// stay short.
template <class... Args> std::string Format(const char *format, Args... args) {
    char text[64];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// The JTAG chain and clock fields: the first four characters, decimal digits only; anything else is 0.
uint32_t ShortDecimal(std::string_view text) {
    // At most four digits are read, so the value never exceeds 9999 and cannot overflow. For
    // example, "12345" reads as 1234, "12a" and "-5" read as 0, and empty text reads as 0.
    text = text.substr(0, 4);
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return value;
}

// Null for any other id, which lets Leave fall through to the next kind of field; ShowEdits
// dereferences it only for the four chain ids.
uint8_t *ChainField(DriverOptions &options, int id) {
    switch (id) {
    case kSetupIrPrefix:
        return &options.irPrefix;
    case kSetupIrPostfix:
        return &options.irPostfix;
    case kSetupDrPrefix:
        return &options.drPrefix;
    case kSetupDrPostfix:
        return &options.drPostfix;
    default:
        return nullptr;
    }
}

uint32_t *WordField(DriverOptions &options, int id) {
    switch (id) {
    case kSetupExcludeStart:
        return &options.excludeStart;
    case kSetupExcludeEnd:
        return &options.excludeEnd;
    case kSetupBankStart:
        return &options.bankStart;
    case kSetupBankEnd:
        return &options.bankEnd;
    default:
        return nullptr;
    }
}

} // namespace

TargetSetup::TargetSetup(const DriverOptions &options) : options_(options) {
    ShowEdits();
}

// Any text typed but not yet left is overwritten here. Chain values are shown in decimal and
// address words as four hex digits, for example 0x8000.
void TargetSetup::ShowEdits() {
    for (int id : {kSetupIrPrefix, kSetupIrPostfix, kSetupDrPrefix, kSetupDrPostfix})
        texts_[id] = Format("%d", *ChainField(options_, id));
    texts_[kSetupClock] = Format("%d", options_.clock);
    for (int id : {kSetupExcludeStart, kSetupExcludeEnd, kSetupBankStart, kSetupBankEnd})
        texts_[id] = Format("0x%.4X", *WordField(options_, id));
    texts_[kSetupBankSfr] = Format("0x%.2X", options_.bankSfr);
    ShowBankSelect();
}

void TargetSetup::ShowBankSelect() {
    // A chosen bank can end up past the count, for example bank 5 after the count drops from 8 to
    // 2; it falls back to bank 0. With a count of 0 the select box is left empty.
    if (chosenBank_ >= options_.bankCount) chosenBank_ = 0;
    texts_[kSetupBankSelect] =
        chosenBank_ < options_.bankCount ? Format("0x%.2X", options_.bankSelect[chosenBank_]) : "";
}

void TargetSetup::Select(int id, int index) {
    switch (id) {
    case kSetupPort:
        if (index == 0 || index == 1) options_.interface = static_cast<uint8_t>(index);
        break;
    case kSetupBanks:
        if (index < 0 || index > 3) return;
        // Index 0..3 gives 2, 4, 8 or 16 banks, matching the order of the Items list and the
        // reverse mapping in Index.
        options_.bankCount = static_cast<uint8_t>(2 << index);
        ShowBankSelect();
        break;
    case kSetupBankList:
        if (index < 0 || index >= options_.bankCount) return;
        chosenBank_ = index;
        ShowBankSelect();
        break;
    default:
        break;
    }
}

void TargetSetup::Click(int id, bool checked) {
    switch (id) {
    case kSetupCacheXdata:
        // Bit 0x02 of flags is the one Checked reports for the XDATA cache box.
        options_.flags = checked ? options_.flags | 0x02 : options_.flags & ~0x02u;
        break;
    case kSetupDownload:
        options_.readBack = checked;
        break;
    case kSetupUpload:
        options_.upload = checked;
        break;
    case kSetupCacheCode:
        options_.codeCache = checked;
        break;
    case kSetupExclude:
        options_.excludeEnable = checked;
        break;
    case kSetupBanking:
        options_.bankEnable = checked;
        // Turning banking on with no banks gives 2, so the bank list and the select box have
        // entries.
        if (checked && options_.bankCount == 0) options_.bankCount = 2;
        ShowBankSelect();
        break;
    default:
        break;
    }
}

// Only ids that ShowEdits has given a text are stored, and nothing is parsed until Leave or Ok.
void TargetSetup::Type(int id, std::string_view text) {
    if (auto it = texts_.find(id); it != texts_.end()) it->second = text;
}

void TargetSetup::Leave(int id) {
    auto it = texts_.find(id);
    if (it == texts_.end()) return;
    const std::string text = it->second;
    if (uint8_t *chain = ChainField(options_, id)) {
        // An out-of-range value becomes 0 rather than the cap: "300" gives 0.
        const uint32_t value = ShortDecimal(text);
        *chain = static_cast<uint8_t>(value > kChainCap ? 0 : value);
    } else if (uint32_t *word = WordField(options_, id)) {
        *word = DialogNumber(text, kWordLimit);
    } else if (id == kSetupClock) {
        // "9999" gives 635, and non-digit text gives 0.
        options_.clock = static_cast<uint16_t>(std::min(ShortDecimal(text), kClockCap));
    } else if (id == kSetupBankSfr) {
        options_.bankSfr = DialogNumber(text, kByteLimit);
    } else if (id == kSetupBankSelect && chosenBank_ < options_.bankCount) {
        // The select value is written only while the chosen bank lies within the current count.
        options_.bankSelect[chosenBank_] = static_cast<uint8_t>(DialogNumber(text, kByteLimit));
    }
    // The edit then shows the value as it was stored, in its fixed format.
    ShowEdits();
}

// When several entries match, the last one wins; an id with no entry leaves the previous help line
// in place.
void TargetSetup::Focus(int id) {
    for (const HelpText &help : kHelp)
        if (help.id == id) help_ = help.text;
}

void TargetSetup::Ok() {
    DriverOptions &o = options_;
    // A bank area that is empty or runs backwards cannot be switched.
    if (o.bankEnable && (o.bankSfr < 0x80 || o.bankEnd <= o.bankStart)) o.bankEnable = 0;
    // The exclude bounds are parsed again from the edit texts, so values typed but never left
    // still take effect.
    o.excludeStart = DialogNumber(texts_[kSetupExcludeStart], kWordLimit);
    o.excludeEnd = DialogNumber(texts_[kSetupExcludeEnd], kWordLimit);
    // The window is dropped only when the code cache is on and the end does not lie past the
    // start.
    if (o.codeCache && o.excludeEnable && o.excludeEnd <= o.excludeStart) o.excludeEnable = 0;
    // The window stays a code address: it is cut at 0xFFFF as well as at its length.
    if (o.excludeEnable && o.excludeEnd - o.excludeStart > kExcludeWindow)
        o.excludeEnd = std::min<uint32_t>(o.excludeStart + kExcludeWindow, 0xFFFF);
    ShowEdits();
}

std::string TargetSetup::Text(int id) const {
    // The help id has no edit entry; it returns the line that Focus last chose.
    if (id == kSetupHelp) return help_;
    auto it = texts_.find(id);
    return it == texts_.end() ? std::string() : it->second;
}

bool TargetSetup::Checked(int id) const {
    switch (id) {
    case kSetupCacheXdata:
        return options_.flags & 0x02;
    case kSetupDownload:
        return options_.readBack;
    case kSetupUpload:
        return options_.upload;
    case kSetupCacheCode:
        return options_.codeCache;
    case kSetupExclude:
        return options_.excludeEnable;
    case kSetupBanking:
        return options_.bankEnable;
    default:
        return false;
    }
}

bool TargetSetup::Enabled(int id) const {
    // Interface 1 is the second port entry ("JTAG"). The chain fields are enabled only for it, and
    // the clock fields only for the other interface.
    const bool jtag = options_.interface == 1;
    switch (id) {
    case kSetupIrPrefix:
    case kSetupIrPostfix:
    case kSetupDrPrefix:
    case kSetupDrPostfix:
    case kSetupIrPrefixLabel:
    case kSetupIrPostfixLabel:
    case kSetupDrPrefixLabel:
    case kSetupDrPostfixLabel:
        return jtag;
    case kSetupClock:
    case kSetupClockLabel:
    case kSetupClockUnit:
        return !jtag;
    case kSetupExclude:
        return options_.codeCache;
    case kSetupExcludeStart:
    case kSetupExcludeEnd:
        return options_.codeCache && options_.excludeEnable;
    case kSetupBanks:
    case kSetupBankList:
    case kSetupBankStart:
    case kSetupBankEnd:
    case kSetupBankSfr:
    case kSetupBankSelect:
        return options_.bankEnable;
    default:
        return true;
    }
}

std::vector<std::string> TargetSetup::Items(int id) const {
    switch (id) {
    case kSetupPort:
        return {"WYRL", "JTAG"};
    case kSetupBanks:
        return {"2", "4", "8", "16"};
    case kSetupBankList: {
        std::vector<std::string> items;
        for (int bank = 0; bank < options_.bankCount; ++bank)
            items.push_back(Format("BANK %d switch : 0x%.2X  ", bank, options_.bankSelect[bank]));
        return items;
    }
    default:
        return {};
    }
}

int TargetSetup::Index(int id) const {
    switch (id) {
    case kSetupPort:
        return options_.interface == 1 ? 1 : 0;
    case kSetupBanks:
        // This reverses 2 << index; any other count, including 0, shows the first entry ("2").
        return options_.bankCount == 4 ? 1 : options_.bankCount == 8 ? 2 : options_.bankCount == 16 ? 3 : 0;
    case kSetupBankList:
        // Returns -1 when no valid bank is chosen, for example when the count is 0.
        return chosenBank_ < options_.bankCount ? chosenBank_ : -1;
    default:
        return -1;
    }
}

} // namespace agdi
