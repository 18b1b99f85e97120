#include "platform/ini_file.h"

#include "platform/bounded_read.h"
#include "platform/file_replace.h"
#include "platform/ini_values.h"

#include <iterator>
#include <list>
#include <unordered_map>
#include <unordered_set>

namespace platform {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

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

struct Line {
    enum Kind { Other, Header, Key };

    std::string text; // without its line end
    std::string eol;  // "\r\n", "\n", "\r", or "" for a last line without one
    Kind kind = Other;
    std::string name;   // section or key name as spelled (Header, Key)
    std::string folded; // the name for comparisons

    void Classify() {
        kind = Other;
        name.clear();
        folded.clear();
        const std::string_view t = Trim(text);
        if (t.empty() || t.front() == ';') return;
        if (t.front() == '[') {
            const std::size_t close = t.rfind(']');
            if (close == std::string_view::npos) return;
            kind = Header;
            name = Trim(t.substr(1, close - 1));
        } else {
            const std::size_t eq = t.find('=');
            if (eq == std::string_view::npos) return;
            const std::string_view key = Trim(t.substr(0, eq));
            if (key.empty()) return;
            kind = Key;
            name = key;
        }
        folded = FoldCase(name);
    }

    // The text after "=" with blanks removed (Key lines only).
    std::string_view RawValue() const {
        const std::string_view t(text);
        return Trim(t.substr(t.find('=') + 1));
    }
};

using LineList = std::list<Line>;

struct Section {
    struct KeyEntry {
        LineList::iterator first; // the line that counts
        std::size_t count;        // lines of this name in the section
    };

    LineList lines; // the header line first, except in the preamble before the first section
    std::unordered_map<std::string, KeyEntry> keys; // by folded key name

    void IndexKeys() {
        keys.clear();
        for (auto it = lines.begin(); it != lines.end(); ++it)
            if (it->kind == Line::Key) AddKey(it);
    }

    // For a line added after every line of its name.
    void AddKey(LineList::iterator line) {
        const auto [entry, added] = keys.try_emplace(line->folded, KeyEntry{line, 1});
        if (!added) ++entry->second.count;
    }

    const Line *FindKey(std::string_view key) const {
        const auto it = keys.find(FoldCase(key));
        return it == keys.end() ? nullptr : &*it->second.first;
    }

    void EraseFirstKey(std::unordered_map<std::string, KeyEntry>::iterator entry) {
        auto next = lines.erase(entry->second.first);
        if (--entry->second.count == 0) {
            keys.erase(entry);
            return;
        }
        // A later line of the same name now comes first.
        while (next->kind != Line::Key || next->folded != entry->first)
            ++next;
        entry->second.first = next;
    }
};

} // namespace

struct IniFile::Data {
    std::filesystem::path path;
    std::string loadError;
    std::string writeError;
    bool loadFailed = false;
    bool modified = false;
    bool bom = false;
    bool endsWithoutEol = false;
    std::string newline = "\r\n";
    // [0] is the preamble. Held by pointer: the key indexes point into the line lists.
    std::vector<std::unique_ptr<Section>> sections;
    std::unordered_map<std::string, std::size_t> sectionIndex; // folded name -> first section

    void Parse(std::string_view text) {
        Data fresh;
        fresh.path = std::move(path);
        *this = std::move(fresh);
        sections.push_back(std::make_unique<Section>());
        if (text.substr(0, kBom.size()) == kBom) {
            bom = true;
            text.remove_prefix(kBom.size());
        }
        std::size_t crlf = 0, lf = 0, cr = 0;
        while (!text.empty()) {
            Line line;
            const std::size_t end = text.find_first_of("\r\n");
            if (end == std::string_view::npos) {
                line.text = text;
                text = {};
            } else {
                line.text = text.substr(0, end);
                const std::size_t eolLength =
                    (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1;
                line.eol = text.substr(end, eolLength);
                text.remove_prefix(end + eolLength);
                (line.eol == "\r\n" ? crlf : line.eol == "\n" ? lf : cr)++;
            }
            line.Classify();
            if (line.kind == Line::Header) sections.push_back(std::make_unique<Section>());
            sections.back()->lines.push_back(std::move(line));
        }
        for (auto &section : sections)
            section->IndexKeys();
        const Line *last = LastLine();
        endsWithoutEol = last && last->eol.empty();
        if (lf > crlf && lf >= cr)
            newline = "\n";
        else if (cr > crlf && cr > lf)
            newline = "\r";
        IndexSections();
    }

    void IndexSections() {
        sectionIndex.clear();
        for (std::size_t i = 1; i < sections.size(); ++i)
            sectionIndex.emplace(sections[i]->lines.front().folded, i);
    }

    const Section *Find(std::string_view name) const {
        const auto it = sectionIndex.find(FoldCase(name));
        return it == sectionIndex.end() ? nullptr : sections[it->second].get();
    }
    Section *Find(std::string_view name) { return const_cast<Section *>(std::as_const(*this).Find(name)); }

    Line *LastLine() {
        for (auto it = sections.rbegin(); it != sections.rend(); ++it)
            if (!(*it)->lines.empty()) return &(*it)->lines.back();
        return nullptr;
    }

    // A line that was the file's last may have had no line end; it needs one before a line follows it.
    void EnsureEol(Line &line) {
        if (line.eol.empty()) line.eol = newline;
    }

    // Keeps the file's ending as it was: without a final line end when it had none.
    void FixEnd() {
        if (Line *last = LastLine())
            last->eol = endsWithoutEol ? "" : (last->eol.empty() ? newline : last->eol);
        modified = true;
    }

    static Line MakeLine(std::string text, const std::string &eol) {
        Line line;
        line.text = std::move(text);
        line.eol = eol;
        line.Classify();
        return line;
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
    const FileBytes file = ReadWholeFile(d_->path.string(), kMaxFileSize);
    if (file.Status == ReadStatus::Missing) return true;
    if (file.Status != ReadStatus::Ok) {
        d_->loadFailed = true;
        d_->loadError = ReadErrorText(file, d_->path.string());
        return false;
    }
    d_->Parse(std::string_view(reinterpret_cast<const char *>(file.Bytes.data()), file.Bytes.size()));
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
    if (d_->bom) text += kBom;
    for (const auto &section : d_->sections)
        for (const Line &line : section->lines) {
            text += line.text;
            text += line.eol;
        }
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
    if (!ReplaceFileContents(d_->path, Text(), {}, &d_->writeError)) return false;
    d_->modified = false;
    return true;
}

const std::string &IniFile::WriteError() const {
    return d_->writeError;
}

bool IniFile::SectionExists(std::string_view section) const {
    return d_->Find(section) != nullptr;
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
    const Section *s = d_->Find(section);
    return s && s->FindKey(key);
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    const Section *s = d_->Find(section);
    const Line *line = s ? s->FindKey(key) : nullptr;
    return std::string(line ? Unquote(line->RawValue()) : defaultValue);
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
    const Section *s = d_->Find(section);
    if (!s) return values;
    std::unordered_set<std::string> seen;
    for (const Line &line : s->lines)
        if (line.kind == Line::Key && seen.insert(line.folded).second)
            values.emplace_back(line.name, Unquote(line.RawValue()));
    return values;
}

std::vector<std::string> IniFile::ReadSections() const {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (std::size_t i = 1; i < d_->sections.size(); ++i) {
        const Line &header = d_->sections[i]->lines.front();
        if (seen.insert(header.folded).second) names.push_back(header.name);
    }
    return names;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    const std::string sectionName = OneLine(Trim(section));
    const std::string keyName = OneLine(Trim(key));
    const std::string text = OneLine(value);
    Data &d = *d_;
    Section *s = d.Find(sectionName);
    if (!s) {
        if (Line *last = d.LastLine()) d.EnsureEol(*last);
        auto added = std::make_unique<Section>();
        added->lines.push_back(Data::MakeLine("[" + sectionName + "]", d.newline));
        added->lines.push_back(Data::MakeLine(keyName + "=" + text, d.newline));
        added->IndexKeys();
        d.sections.push_back(std::move(added));
        d.sectionIndex.emplace(FoldCase(sectionName), d.sections.size() - 1);
        d.FixEnd();
        return;
    }

    const auto found = s->keys.find(FoldCase(keyName));
    if (found != s->keys.end()) {
        Line &line = *found->second.first;
        if (line.RawValue() == text) return;
        line.text = line.name + "=" + text; // the file's own spelling of the key
        d.modified = true;
        return;
    }

    // After the section's last non-blank line; a section found by name always starts with its header.
    auto at = s->lines.end();
    while (std::prev(at) != s->lines.begin() && Trim(std::prev(at)->text).empty())
        --at;
    d.EnsureEol(*std::prev(at));
    const auto added = s->lines.insert(at, Data::MakeLine(keyName + "=" + text, d.newline));
    s->AddKey(added);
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
    Section *s = d_->Find(Trim(section));
    if (!s) return;
    const auto found = s->keys.find(FoldCase(Trim(key)));
    if (found == s->keys.end()) return;
    s->EraseFirstKey(found);
    d_->FixEnd();
}

void IniFile::EraseSection(std::string_view section) {
    const auto it = d_->sectionIndex.find(FoldCase(Trim(section)));
    if (it == d_->sectionIndex.end()) return;
    d_->sections.erase(d_->sections.begin() + static_cast<std::ptrdiff_t>(it->second));
    d_->IndexSections();
    d_->FixEnd();
}

} // namespace platform
