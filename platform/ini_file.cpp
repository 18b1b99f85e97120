#include "platform/ini_file.h"

#include "platform/bounded_read.h"
#include "platform/file_replace.h"
#include "platform/folded_hash.h"
#include "platform/ini_values.h"

#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace platform {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::string_view Unquote(std::string_view text) {
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        return text.substr(1, text.size() - 2);
    return text;
}

// A line break inside a written name or value would split the line and could open a section.
std::string OneLine(std::string_view text) {
    std::string line(text);
    for (char &c : line)
        if (c == '\r' || c == '\n') c = ' ';
    return line;
}

// One line of a text: [begin, begin + length) without its line end, which is eolLength bytes.
struct LineSpan {
    std::size_t begin = 0, length = 0, eolLength = 0;
    std::size_t End() const { return begin + length + eolLength; }
};

// The line that starts at `at`; CRLF, LF and a lone CR end a line.
LineSpan LineAt(std::string_view text, std::size_t at) {
    LineSpan line{at, 0, 0};
    const std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) {
        line.length = text.size() - at;
        return line;
    }
    line.length = end - at;
    line.eolLength = (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1;
    return line;
}

enum class Kind { Other, Header, Key };

// What a line is, and its section or key name as spelled.
Kind Classify(std::string_view line, std::string_view *name = nullptr) {
    const std::string_view t = Trim(line);
    if (t.empty() || t.front() == ';') return Kind::Other;
    if (t.front() == '[') {
        const std::size_t close = t.rfind(']');
        if (close == std::string_view::npos) return Kind::Other;
        if (name) *name = Trim(t.substr(1, close - 1));
        return Kind::Header;
    }
    const std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) return Kind::Other;
    const std::string_view key = Trim(t.substr(0, eq));
    if (key.empty()) return Kind::Other;
    if (name) *name = key;
    return Kind::Key;
}

// Where the line after the last non-blank line of `text` starts, found from the end (only trailing
// blank lines are looked at).
std::size_t AfterLastNonBlankLine(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        std::size_t lineEnd = end;
        if (text[lineEnd - 1] == '\n') {
            --lineEnd;
            if (lineEnd > 0 && text[lineEnd - 1] == '\r') --lineEnd;
        } else if (text[lineEnd - 1] == '\r') {
            --lineEnd;
        }
        const std::size_t before =
            lineEnd == 0 ? std::string_view::npos : text.find_last_of("\r\n", lineEnd - 1);
        const std::size_t start = before == std::string_view::npos ? 0 : before + 1;
        if (!Trim(text.substr(start, lineEnd - start)).empty()) return end;
        end = start;
    }
    return 0;
}

// The text after "=" with blanks removed (key lines only).
std::string_view RawValue(std::string_view line) {
    return Trim(line.substr(line.find('=') + 1));
}

// Names (compared without regard to case) to small numbers, in a flat open-addressing table: four
// bytes a slot, at most half of them used. The names are not stored: `nameOf` gives the name of a
// number from the text, so the table costs a few bytes per entry whatever the names' length.
class NameIndex {
  public:
    template <class NameOf> std::optional<uint32_t> Find(std::string_view name, const NameOf &nameOf) const {
        if (slots_.empty()) return std::nullopt;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = FoldedHash(name) & mask;; i = (i + 1) & mask) {
            if (slots_[i] == 0) return std::nullopt;
            if (EqualsIgnoringCase(nameOf(slots_[i] - 1), name)) return slots_[i] - 1;
        }
    }

    // Adds `value` under its name unless the name is there already (the first one stays).
    template <class NameOf> void AddIfNew(uint32_t value, const NameOf &nameOf) {
        if ((count_ + 1) * 2 > slots_.size()) Grow(nameOf);
        const std::string_view name = nameOf(value);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = FoldedHash(name) & mask;; i = (i + 1) & mask) {
            if (slots_[i] == 0) {
                slots_[i] = value + 1;
                ++count_;
                return;
            }
            if (EqualsIgnoringCase(nameOf(slots_[i] - 1), name)) {
                duplicates_ = true;
                return;
            }
        }
    }

    // Takes `value` out (its name must still be readable); the entries after it in its probe run
    // move up, so every other name is still found.
    template <class NameOf> void Remove(uint32_t value, const NameOf &nameOf) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = FoldedHash(nameOf(value)) & mask;
        while (slots_[i] != value + 1)
            i = (i + 1) & mask;
        slots_[i] = 0;
        --count_;
        for (std::size_t j = (i + 1) & mask; slots_[j] != 0; j = (j + 1) & mask) {
            const uint32_t moved = slots_[j];
            slots_[j] = 0;
            std::size_t k = FoldedHash(nameOf(moved - 1)) & mask;
            while (slots_[k] != 0)
                k = (k + 1) & mask;
            slots_[k] = moved;
        }
    }

    // Room for n entries without growing.
    void Reserve(std::size_t n) {
        std::size_t size = 16;
        while (size < 2 * n + 2)
            size *= 2;
        slots_.assign(size, 0);
        count_ = 0;
    }

    // A name came more than once: only its first entry is in the table.
    bool Duplicates() const { return duplicates_; }

    // Every value above `after` moves by `delta` (the text before it grew or shrank).
    void Shift(uint32_t after, int64_t delta) {
        for (uint32_t &slot : slots_)
            if (slot != 0 && slot - 1 > after) slot = uint32_t(int64_t(slot) + delta);
    }

  private:
    template <class NameOf> void Grow(const NameOf &nameOf) {
        std::vector<uint32_t> old;
        old.swap(slots_);
        slots_.assign(old.empty() ? 16 : old.size() * 2, 0);
        const std::size_t mask = slots_.size() - 1;
        for (const uint32_t slot : old) {
            if (slot == 0) continue;
            std::size_t i = FoldedHash(nameOf(slot - 1)) & mask;
            while (slots_[i] != 0)
                i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    std::vector<uint32_t> slots_; // value + 1; 0 is a free slot
    std::size_t count_ = 0;
    bool duplicates_ = false;
};

void AppendUtf8(std::string &out, uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// UTF-16 (after its byte-order mark) as UTF-8; a lone surrogate or odd last byte becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size() / 2);
    const auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? uint32_t(a << 8 | b) : uint32_t(b << 8 | a);
    };
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        uint32_t c = unit(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 &&
            unit(i + 2) < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    if (i < bytes.size()) AppendUtf8(out, 0xFFFD);
    return out;
}

// UTF-8 as UTF-16; a byte that starts no valid sequence becomes U+FFFD.
std::string Utf8ToUtf16(std::string_view text, bool bigEndian) {
    std::string out;
    out.reserve(text.size() * 2);
    const auto put = [&out, bigEndian](uint32_t u) {
        out += char(bigEndian ? u >> 8 : u & 0xFF);
        out += char(bigEndian ? u & 0xFF : u >> 8);
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        uint32_t c = extra == 0 ? b : extra == 1 ? b & 0x1F : extra == 2 ? b & 0x0F : b & 0x07;
        bool valid = extra >= 0 && i + extra < text.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = c << 6 | (next & 0x3F);
        }
        if (!valid || c > 0x10FFFF) {
            put(0xFFFD);
            ++i;
            continue;
        }
        i += std::size_t(extra) + 1;
        if (c >= 0x10000) {
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
    }
    return out;
}

enum class Encoding { Plain, Utf8Bom, Utf16Le, Utf16Be };

} // namespace

// The text lives in one buffer as read; a section that is changed moves into a string of its own.
// A section costs twelve bytes and its slot in the name index; the keys of a section are indexed
// when a key of it is first looked up. So reading a file takes a small multiple of its size and time
// linear in it.
struct IniFile::Data {
    struct Section {
        uint32_t begin = 0, length = 0; // in `base`, while `own` is -1
        int32_t own = -1;               // index in `owned`
    };

    std::filesystem::path path;
    std::string loadError;
    std::string writeError;
    bool loadFailed = false;
    bool modified = false;
    Encoding encoding = Encoding::Plain;
    bool endsWithoutEol = false;
    std::string newline = "\r\n";
    std::string base;
    std::vector<std::string> owned;
    std::vector<Section> sections;                            // [0] is the preamble before the first header
    NameIndex sectionNames;                                   // the first section of each name
    mutable std::unordered_map<uint32_t, NameIndex> keyNames; // by section: the first line of each key

    std::string_view SectionText(std::size_t s) const {
        const Section &section = sections[s];
        if (section.own >= 0) return owned[std::size_t(section.own)];
        return std::string_view(base).substr(section.begin, section.length);
    }

    std::string &OwnText(std::size_t s) {
        Section &section = sections[s];
        if (section.own < 0) {
            owned.emplace_back(SectionText(s));
            section.own = int32_t(owned.size() - 1);
        }
        return owned[std::size_t(section.own)];
    }

    std::string_view SectionName(uint32_t s) const {
        std::string_view name;
        const std::string_view text = SectionText(s);
        Classify(text.substr(0, LineAt(text, 0).length), &name);
        return name;
    }

    void Parse(std::string_view text) {
        Data fresh;
        fresh.path = std::move(path);
        *this = std::move(fresh);
        if (text.substr(0, kBom.size()) == kBom) {
            encoding = Encoding::Utf8Bom;
            text.remove_prefix(kBom.size());
        }
        base.assign(text);
        Split();
    }

    // The sections of `base`, the line-end style and the name index.
    void Split() {
        const std::string_view text(base);
        sections.push_back(Section{});
        std::size_t crlf = 0, lf = 0, cr = 0;
        LineSpan line;
        for (std::size_t at = 0; at < text.size(); at = line.End()) {
            line = LineAt(text, at);
            if (line.eolLength == 2)
                ++crlf;
            else if (line.eolLength == 1)
                (text[line.begin + line.length] == '\n' ? lf : cr)++;
            if (Classify(text.substr(line.begin, line.length)) == Kind::Header) {
                sections.back().length = uint32_t(at - sections.back().begin);
                sections.push_back(Section{uint32_t(at), 0, -1});
            }
        }
        sections.back().length = uint32_t(text.size() - sections.back().begin);
        endsWithoutEol = !text.empty() && text.back() != '\n' && text.back() != '\r';
        if (lf > crlf && lf >= cr)
            newline = "\n";
        else if (cr > crlf && cr > lf)
            newline = "\r";
        IndexSections();
    }

    void IndexSections() {
        sectionNames = NameIndex();
        sectionNames.Reserve(sections.size());
        keyNames.clear();
        const auto nameOf = [this](uint32_t s) { return SectionName(s); };
        for (std::size_t s = 1; s < sections.size(); ++s)
            sectionNames.AddIfNew(uint32_t(s), nameOf);
    }

    std::optional<uint32_t> Find(std::string_view name) const {
        return sectionNames.Find(name, [this](uint32_t s) { return SectionName(s); });
    }

    // The key name of the line at `offset` in section s.
    std::string_view KeyName(uint32_t s, uint32_t offset) const {
        const std::string_view text = SectionText(s);
        std::string_view name;
        Classify(text.substr(offset, LineAt(text, offset).length), &name);
        return name;
    }

    const NameIndex &Keys(uint32_t s) const {
        const auto found = keyNames.find(s);
        if (found != keyNames.end()) return found->second;
        NameIndex &keys = keyNames[s];
        const std::string_view text = SectionText(s);
        const auto nameOf = [this, s](uint32_t offset) { return KeyName(s, offset); };
        LineSpan line;
        for (std::size_t at = 0; at < text.size(); at = line.End()) {
            line = LineAt(text, at);
            if (Classify(text.substr(at, line.length)) == Kind::Key) keys.AddIfNew(uint32_t(at), nameOf);
        }
        return keys;
    }

    // The offset in section s of the first line of `key`.
    std::optional<uint32_t> FindKey(uint32_t s, std::string_view key) const {
        return Keys(s).Find(key, [this, s](uint32_t offset) { return KeyName(s, offset); });
    }

    std::optional<std::string_view> Value(std::string_view section, std::string_view key) const {
        const std::optional<uint32_t> s = Find(section);
        if (!s) return std::nullopt;
        const std::optional<uint32_t> offset = FindKey(*s, key);
        if (!offset) return std::nullopt;
        const std::string_view text = SectionText(*s);
        return RawValue(text.substr(*offset, LineAt(text, *offset).length));
    }

    // The last section that holds text, or -1.
    int64_t LastFilled() const {
        for (std::size_t s = sections.size(); s-- > 0;)
            if (!SectionText(s).empty()) return int64_t(s);
        return -1;
    }

    // A line that was the file's last may have had no line end; it needs one before a line follows it.
    void EnsureEol() {
        const int64_t last = LastFilled();
        if (last < 0) return;
        const std::string_view text = SectionText(std::size_t(last));
        if (text.back() != '\n' && text.back() != '\r') OwnText(std::size_t(last)) += newline;
    }

    // Keeps the file's ending as it was: without a final line end when it had none.
    void FixEnd() {
        modified = true;
        const int64_t last = LastFilled();
        if (last < 0) return;
        const char lastChar = SectionText(std::size_t(last)).back();
        const bool hasEol = lastChar == '\n' || lastChar == '\r';
        if (endsWithoutEol && hasEol) {
            std::string &own = OwnText(std::size_t(last));
            own.pop_back();
            if (lastChar == '\n' && !own.empty() && own.back() == '\r') own.pop_back();
        } else if (!endsWithoutEol && !hasEol) {
            OwnText(std::size_t(last)) += newline;
        }
    }
};

IniFile::IniFile() : d_(std::make_unique<Data>()) {
    d_->Parse({});
}

IniFile::IniFile(std::filesystem::path path) : IniFile() {
    Load(std::move(path));
}

IniFile::~IniFile() = default;

IniFile::IniFile(IniFile &&other) : IniFile() {
    d_.swap(other.d_);
}

IniFile &IniFile::operator=(IniFile &&other) noexcept {
    d_.swap(other.d_);
    return *this;
}

bool IniFile::Load(std::filesystem::path path) {
    d_->path = std::move(path);
    d_->Parse({});
    d_->loadFailed = false;
    d_->loadError.clear();
    // Only a regular file is opened, so a FIFO or device in place of the file cannot block the read.
    FileBytes file = ReadWholeFile(d_->path.string(), kMaxFileSize);
    if (file.Status == ReadStatus::Missing) return true;
    if (file.Status != ReadStatus::Ok) {
        d_->loadFailed = true;
        d_->loadError = ReadErrorText(file, d_->path.string());
        return false;
    }
    const std::string_view bytes(reinterpret_cast<const char *>(file.Bytes.data()), file.Bytes.size());
    // A file with a UTF-16 byte-order mark (as Windows editors save it) is read as the profile
    // functions read it, as text, and written back in UTF-16.
    if (bytes.substr(0, 2) == kUtf16LeBom || bytes.substr(0, 2) == kUtf16BeBom) {
        const bool bigEndian = bytes.substr(0, 2) == kUtf16BeBom;
        const std::string text = Utf16ToUtf8(bytes.substr(2), bigEndian);
        std::vector<std::uint8_t>().swap(file.Bytes);
        d_->Parse(text);
        d_->encoding = bigEndian ? Encoding::Utf16Be : Encoding::Utf16Le;
        return true;
    }
    d_->Parse(bytes);
    return true;
}

IniFile IniFile::FromText(std::string_view text) {
    IniFile ini;
    ini.d_->Parse(text);
    return ini;
}

const std::filesystem::path &IniFile::FileName() const {
    return d_->path;
}

void IniFile::SetFileName(std::filesystem::path path) {
    d_->path = std::move(path);
    d_->loadFailed = false;
    d_->modified = true;
}

const std::string &IniFile::LoadError() const {
    return d_->loadError;
}

std::string IniFile::Text() const {
    std::string text;
    if (d_->encoding == Encoding::Utf8Bom) text += kBom;
    for (std::size_t s = 0; s < d_->sections.size(); ++s)
        text += d_->SectionText(s);
    return text;
}

bool IniFile::Modified() const {
    return d_->modified;
}

bool IniFile::UpdateFile() {
    if (d_->loadFailed) {
        d_->writeError = "not written, the file could not be read: " + d_->loadError;
        return false;
    }
    if (d_->path.empty()) {
        d_->writeError = "no file name";
        return false;
    }
    if (!d_->modified) return true;
    const bool utf16 = d_->encoding == Encoding::Utf16Le || d_->encoding == Encoding::Utf16Be;
    const bool bigEndian = d_->encoding == Encoding::Utf16Be;
    const std::string text =
        utf16 ? std::string(bigEndian ? kUtf16BeBom : kUtf16LeBom) + Utf8ToUtf16(Text(), bigEndian) : Text();
    if (!ReplaceFileContents(d_->path, text, {}, &d_->writeError)) return false;
    d_->modified = false;
    return true;
}

const std::string &IniFile::WriteError() const {
    return d_->writeError;
}

bool IniFile::SectionExists(std::string_view section) const {
    return d_->Find(section).has_value();
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
    return d_->Value(section, key).has_value();
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    const std::optional<std::string_view> value = d_->Value(section, key);
    return std::string(value ? Unquote(*value) : defaultValue);
}

std::int32_t IniFile::ReadInteger(std::string_view section, std::string_view key,
                                  std::int32_t defaultValue) const {
    return StrToIntDef(ReadString(section, key, ""), defaultValue);
}

std::int32_t IniFile::ReadNumber(std::string_view section, std::string_view key,
                                 std::string_view defaultText) const {
    return StrToInt(ReadString(section, key, defaultText));
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> names;
    for (auto &[name, value] : ReadSectionValues(section))
        names.push_back(std::move(name));
    return names;
}

std::vector<std::pair<std::string, std::string>> IniFile::ReadSectionValues(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> values;
    const std::optional<uint32_t> s = d_->Find(section);
    if (!s) return values;
    std::unordered_set<std::string, FoldedNameHasher> seen;
    const std::string_view text = d_->SectionText(*s);
    LineSpan line;
    for (std::size_t at = 0; at < text.size(); at = line.End()) {
        line = LineAt(text, at);
        const std::string_view lineText = text.substr(at, line.length);
        std::string_view name;
        if (Classify(lineText, &name) == Kind::Key && seen.insert(FoldCase(name)).second)
            values.emplace_back(std::string(name), std::string(Unquote(RawValue(lineText))));
    }
    return values;
}

std::vector<std::string> IniFile::ReadSections() const {
    std::vector<std::string> names;
    std::unordered_set<std::string, FoldedNameHasher> seen;
    for (std::size_t s = 1; s < d_->sections.size(); ++s) {
        const std::string_view name = d_->SectionName(uint32_t(s));
        if (seen.insert(FoldCase(name)).second) names.emplace_back(name);
    }
    return names;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    const std::string sectionName = OneLine(Trim(section));
    const std::string keyName = OneLine(Trim(key));
    const std::string text = OneLine(value);
    Data &d = *d_;
    const std::optional<uint32_t> found = d.Find(sectionName);
    if (!found) {
        d.EnsureEol();
        d.sections.push_back(Data::Section{});
        const std::size_t s = d.sections.size() - 1;
        d.OwnText(s) = "[" + sectionName + "]" + d.newline + keyName + "=" + text + d.newline;
        d.sectionNames.AddIfNew(uint32_t(s), [&d](uint32_t i) { return d.SectionName(i); });
        d.FixEnd();
        return;
    }
    const uint32_t s = *found;
    const std::string_view sectionText = d.SectionText(s);

    if (const std::optional<uint32_t> at = d.FindKey(s, keyName)) {
        const LineSpan line = LineAt(sectionText, *at);
        const std::string_view lineText = sectionText.substr(*at, line.length);
        if (RawValue(lineText) == text) return;
        std::string_view spelled;
        Classify(lineText, &spelled);
        const std::string replacement = std::string(spelled) + "=" + text; // the file's own spelling
        d.OwnText(s).replace(*at, line.length, replacement);
        d.keyNames[s].Shift(*at, int64_t(replacement.size()) - int64_t(line.length));
        d.modified = true;
        return;
    }

    // After the section's last non-blank line; a section found by name always starts with its header.
    std::size_t insertAt = AfterLastNonBlankLine(sectionText);
    std::string &own = d.OwnText(s);
    if (insertAt > 0 && own[insertAt - 1] != '\n' && own[insertAt - 1] != '\r') {
        own.insert(insertAt, d.newline); // the file's last line, which had no line end
        insertAt += d.newline.size();
    }
    own.insert(insertAt, keyName + "=" + text + d.newline);
    // Every key line lies before the insertion point: only the new line needs its place in the index.
    d.keyNames[s].AddIfNew(uint32_t(insertAt), [&d, s](uint32_t offset) { return d.KeyName(s, offset); });
    d.FixEnd();
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, IniBoolText(value));
}

void IniFile::WriteTrueFalse(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, TrueFalseText(value));
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
    const std::optional<uint32_t> s = d_->Find(Trim(section));
    if (!s) return;
    const std::optional<uint32_t> at = d_->FindKey(*s, Trim(key));
    if (!at) return;
    const LineSpan line = LineAt(d_->SectionText(*s), *at);
    NameIndex &keys = d_->keyNames[*s];
    if (keys.Duplicates()) {
        d_->keyNames.erase(*s); // a later line of the same name now comes first: indexed anew
    } else {
        keys.Remove(*at, [this, s](uint32_t offset) { return d_->KeyName(*s, offset); });
        keys.Shift(*at, -int64_t(line.length + line.eolLength));
    }
    d_->OwnText(*s).erase(*at, line.length + line.eolLength);
    d_->FixEnd();
}

void IniFile::EraseSection(std::string_view section) {
    const std::optional<uint32_t> s = d_->Find(Trim(section));
    if (!s) return;
    d_->sections.erase(d_->sections.begin() + std::ptrdiff_t(*s));
    d_->IndexSections();
    d_->FixEnd();
}

} // namespace platform
