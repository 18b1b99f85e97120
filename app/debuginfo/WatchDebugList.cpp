#include "app/debuginfo/WatchDebugList.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "app/debuginfo/TextUtil.h"
#include "app/debuginfo/WatchMemory.h"
#include "app/debuginfo/WatchText.h"
#include "app/model/vars.h"
#include "platform/bounded_read.h"
#include "platform/file_replace.h"

namespace {

// Unfolded rows nest at most this deep in a loaded file; deeper ones are folded.
constexpr unsigned MaxNesting = 64;
// A watch file holds at most this many bytes (about 100 000 rows).
constexpr std::size_t MaxWatchFileSize = std::size_t(64) << 20;

std::string LeadingSpaces(const std::string &name) {
    return name.substr(0, name.find_first_not_of(' '));
}

bool Expandable(std::uint8_t code, std::uint32_t index) {
    return WatchTypeUnfolds(code, index);
}

// The row shows the symbol: its place, type and scope.
void TakeSymbol(WatchType &row, const DebugSymbolType &symbol) {
    row.Address = symbol.Address;
    row.TypeCode = symbol.TypeCode;
    row.TypeIndex = symbol.TypeIndex;
    row.Space = symbol.Space;
    row.Module = symbol.Module;
    row.Scope = symbol.Scope;
    row.Depth = symbol.Depth;
    row.Expandable = Expandable(symbol.TypeCode, symbol.TypeIndex);
}

// A new row's value, read only while the main thread has the model: while a command has it the row
// shows no value until the command hands the model over (WatchValuesOwed).
void ReadWatchValueIfHeld(WatchType &row) {
    if (!WatchValuesOwed()) ReadWatchValue(row);
}

WatchType Child(const WatchType &parent, std::uint32_t token, std::string name, std::uint32_t address,
                std::uint8_t space, std::uint8_t code, std::uint32_t index, std::string path) {
    WatchType c;
    c.Name = ShortString(std::move(name));
    c.Address = address;
    c.Space = space;
    c.TypeCode = code;
    c.TypeIndex = index;
    c.Module = parent.Module;
    c.Scope = parent.Scope;
    c.Depth = parent.Depth;
    c.Parent = token;
    c.Expandable = Expandable(code, index);
    c.ScopePath = ShortString(std::move(path));
    ReadWatchValueIfHeld(c);
    return c;
}

// The rows an unfolding inserted; the count is used as 16 bits.
std::uint32_t ChildRows(const WatchType &row) {
    return row.ChildCount & 0xFFFF;
}

void PutLe(std::vector<std::uint8_t> &b, std::size_t at, std::uint32_t v, unsigned n) {
    for (unsigned i = 0; i < n; ++i)
        b[at + i] = std::uint8_t(v >> (8 * i));
}

std::uint32_t GetLe(std::span<const std::uint8_t> b, std::size_t at, unsigned n) {
    std::uint32_t v = 0;
    for (unsigned i = 0; i < n; ++i)
        v |= std::uint32_t(b[at + i]) << (8 * i);
    return v;
}

void PutShort(std::vector<std::uint8_t> &b, std::size_t at, const std::string &s) {
    const std::size_t n = std::min<std::size_t>(s.size(), 255);
    b[at] = std::uint8_t(n);
    std::memcpy(&b[at + 1], s.data(), n);
}

std::string GetShort(std::span<const std::uint8_t> b, std::size_t at) {
    return std::string(reinterpret_cast<const char *>(&b[at + 1]), b[at]);
}

// The rows an unfolding of `parent` inserts, each with `token`; false for a row that does not unfold.
bool MakeChildren(const WatchType &parent, std::uint32_t token, std::vector<WatchType> &children) {
    const std::string indent = LeadingSpaces(parent.Name);
    switch (parent.TypeCode) {
    case T_POINTERS: {
        const DebugPointerType &p = DebugPointerTypes[parent.TypeIndex];
        const std::uint32_t v = parent.Value.Data;
        children.push_back(Child(parent, token, indent + "  |-->*", PointerTargetAddress(v, p.Space),
                                 PointerTargetSpace(v, p.Space), p.TargetCode, p.TargetIndex,
                                 parent.ScopePath + "\\\\ |-->*"));
        return true;
    }
    case T_ARRAYS: {
        const DebugArrayType &a = DebugArrayTypes[parent.TypeIndex];
        const std::uint32_t size = WatchObjectSize(a.ElementCode, a.ElementIndex);
        const std::uint32_t count = a.Count & 0xFFFF;
        children.reserve(count);
        for (std::uint32_t k = 0; k < count; ++k) {
            const std::string name = "  [" + std::to_string(k) + "]";
            children.push_back(Child(parent, token, indent + name, parent.Address + k * size, parent.Space,
                                     a.ElementCode, a.ElementIndex,
                                     parent.ScopePath + "\\\\" + parent.Name + name));
        }
        return true;
    }
    case T_STRUCTURE: {
        const StructCountType &list = DebugMemberLists[DebugStructTypes[parent.TypeIndex].MembersIndex];
        for (std::uint32_t member : list.Indexes) {
            if (member >= DebugStructMembers.size()) continue;
            const DebugMemberType &m = DebugStructMembers[member];
            children.push_back(Child(parent, token, indent + "  |-->" + m.Name, parent.Address + m.Offset,
                                     parent.Space, m.TypeCode, m.TypeIndex,
                                     parent.ScopePath + "\\\\" + m.Name));
        }
        return true;
    }
    default:
        return false;
    }
}

// The children of the expansion below `at` (its token in the next row), each with its own subtree;
// returns the index after them. A folded row keeps the count of its last unfolding. Rows that break
// the shape are removed from `rows`.
std::size_t RepairSubtree(std::vector<WatchType> &rows, std::size_t at, unsigned depth,
                          std::set<std::uint32_t> &used) {
    WatchType &row = rows[at];
    row.Expandable = Expandable(row.TypeCode, row.TypeIndex);
    std::size_t next = at + 1;
    if (!row.Expanded) return next;
    const std::uint32_t token = next < rows.size() ? rows[next].Parent : 0;
    if (token == 0 || used.count(token) || !row.Expandable || depth >= MaxNesting) {
        // No child follows: only an array or structure without elements unfolds to nothing; any other
        // row marked unfolded is shown folded, so folding it cannot take rows that are not its own.
        if (!row.Expandable || ChildRows(row) != 0 || row.TypeCode == T_POINTERS) row.Expanded = 0;
        return next;
    }
    used.insert(token);
    std::uint32_t count = 0;
    // An unfolding makes at most 65535 rows; any more of the token are dropped as orphans.
    while (count < 0xFFFF && next < rows.size() && rows[next].Parent == token) {
        next = RepairSubtree(rows, next, depth + 1, used);
        ++count;
    }
    // The count the file gives must be the rows that follow, or folding would leave some behind.
    if (ChildRows(rows[at]) != count) rows[at].ChildCount = count;
    return next;
}

// Tokens for the rows unfolded anew on reading: none that a stored row carries.
class TokenSource {
  public:
    explicit TokenSource(const std::vector<WatchType> &rows) {
        for (const WatchType &row : rows)
            used_.insert(row.Parent);
    }
    std::uint32_t next() {
        while (used_.count(next_) != 0)
            ++next_;
        used_.insert(next_);
        return next_++;
    }

  private:
    std::set<std::uint32_t> used_{0};
    std::uint32_t next_ = 1;
};

struct Regrowth {
    std::vector<WatchType> &out;
    const std::vector<WatchType> &stored;
    TokenSource &tokens;
    // Rows a file can hold: types that grew since cannot make more of the rows unfolded. Once an
    // unfolding would pass it, nothing more unfolds.
    std::size_t budget = MaxWatchFileSize / WatchRecordSize;
};

// The stored children of the row at `at`, whose subtree ends at `end`: the rows after it that carry the
// token of the row that follows it.
std::vector<std::size_t> StoredChildren(const std::vector<WatchType> &stored, std::size_t at,
                                        std::size_t end) {
    std::vector<std::size_t> children;
    const std::uint32_t token = at + 1 < end ? stored[at + 1].Parent : 0;
    for (std::size_t j = at + 1; token != 0 && j < end; ++j)
        if (stored[j].Parent == token) children.push_back(j);
    return children;
}

// Unfolds out[at] from the type the program has now where its stored row (`from`, its subtree up to
// `end`) was unfolded, and each child likewise where the stored child of its name was; a child takes
// its namesake's display format. Children the type no longer has are left behind, new ones come folded.
void Regrow(Regrowth &g, std::size_t at, std::size_t from, std::size_t end, unsigned depth) {
    g.out[at].Expanded = 0;
    std::vector<WatchType> children;
    if (!g.stored[from].Expanded || depth >= MaxNesting || g.out.size() >= g.budget ||
        !Expandable(g.out[at].TypeCode, g.out[at].TypeIndex) ||
        !MakeChildren(g.out[at], g.tokens.next(), children))
        return;
    if (g.out.size() + children.size() > g.budget) {
        g.budget = 0;
        return;
    }
    g.out[at].Expanded = 1;
    g.out[at].ChildCount = std::uint32_t(children.size());
    const std::vector<std::size_t> stored = StoredChildren(g.stored, from, end);
    std::map<std::string, std::size_t> byName; // the first stored child of each name
    for (std::size_t k = 0; k < stored.size(); ++k)
        byName.try_emplace(g.stored[stored[k]].Name, k);
    for (WatchType &child : children) {
        const std::size_t me = g.out.size();
        g.out.push_back(std::move(child));
        const auto found = byName.find(g.out[me].Name);
        if (found == byName.end()) continue;
        const std::size_t k = found->second;
        g.out[me].DisplayFormat = g.stored[stored[k]].DisplayFormat;
        Regrow(g, me, stored[k], k + 1 < stored.size() ? stored[k + 1] : end, depth + 1);
    }
}

// Whether two runs of rows show the same: names, places, types, formats and unfoldings.
bool SameRows(const std::vector<WatchType> &a, std::size_t aFrom, const std::vector<WatchType> &b,
              std::size_t bFrom, std::size_t bEnd) {
    if (a.size() - aFrom != bEnd - bFrom) return false;
    for (std::size_t k = 0; k < bEnd - bFrom; ++k) {
        const WatchType &x = a[aFrom + k], &y = b[bFrom + k];
        if (x.Name != y.Name || x.Address != y.Address || x.Space != y.Space || x.TypeCode != y.TypeCode ||
            x.TypeIndex != y.TypeIndex || x.Module != y.Module || x.Scope != y.Scope || x.Depth != y.Depth ||
            x.DisplayFormat != y.DisplayFormat || x.Expanded != y.Expanded ||
            (x.Parent == 0) != (y.Parent == 0))
            return false;
    }
    return true;
}

// The rows of a file as the program loaded now has their symbols (DebugProgramSymbols). A watch whose
// symbol the program lacks keeps its stored rows, which show "not in scope": its place may hold another
// variable now.
std::vector<WatchType> BindToProgram(const std::vector<WatchType> &stored) {
    const DebugProgramSymbols symbols;
    TokenSource tokens(stored);
    std::vector<WatchType> out;
    Regrowth g{out, stored, tokens};
    std::size_t i = 0;
    while (i < stored.size()) {
        std::size_t end = i + 1;
        while (end < stored.size() && stored[end].Parent != 0)
            ++end;
        const std::optional<DebugWatchSymbol> found =
            stored[i].Parent == 0 ? symbols.Find(stored[i]) : std::nullopt;
        if (!found) {
            for (std::size_t j = i; j < end; ++j) {
                out.push_back(stored[j]);
                out.back().NotInScope = true;
            }
            i = end;
            continue;
        }
        const DebugSymbolType &s = *found->Symbol;
        WatchType row = stored[i];
        const bool moved = row.Address != s.Address || row.Space != s.Space || row.TypeCode != s.TypeCode;
        TakeSymbol(row, s);
        // The stored value is another place's or another type's.
        if (moved) {
            row.Value = {};
            ReadWatchValueIfHeld(row);
        }
        const std::size_t at = out.size();
        out.push_back(std::move(row));
        Regrow(g, at, i, end, 0);
        // Where the program left the watch as it was, the stored rows stay as the file holds them.
        if (SameRows(out, at, stored, i, end)) {
            out.resize(at);
            out.insert(out.end(), stored.begin() + std::ptrdiff_t(i), stored.begin() + std::ptrdiff_t(end));
        }
        i = end;
    }
    return out;
}

} // namespace

void AddWatchDebugSymbol(const DebugSymbolType &symbol, bool global) {
    WatchType row;
    row.Name = ShortString(symbol.Name);
    TakeSymbol(row, symbol);
    row.ScopePath = WatchScopePath(symbol, global);
    ReadWatchValueIfHeld(row);
    WatchDebugList.push_back(std::move(row));
}

std::uint32_t NewWatchToken() {
    std::uint32_t highest = 0;
    for (const WatchType &row : WatchDebugList)
        highest = std::max(highest, row.Parent);
    if (highest < 0xFFFFFFFF) return highest + 1;
    std::set<std::uint32_t> used;
    for (const WatchType &row : WatchDebugList)
        used.insert(row.Parent);
    std::uint32_t token = 1;
    while (used.count(token))
        ++token;
    return token;
}

void DeleteChildRows(std::uint32_t token, std::uint32_t count, std::size_t start) {
    // Only rows carrying the token go, so a count larger than the list holds removes no stranger.
    for (std::uint32_t removed = 0; removed < count && token != 0 && start < WatchDebugList.size() &&
                                    WatchDebugList[start].Parent == token;
         ++removed) {
        const WatchType &row = WatchDebugList[start];
        if (row.Expanded && start + 1 < WatchDebugList.size())
            DeleteChildRows(WatchDebugList[start + 1].Parent, ChildRows(row), start + 1);
        WatchDebugList.erase(WatchDebugList.begin() + std::ptrdiff_t(start));
    }
}

bool ToggleWatchExpansion(std::size_t index) {
    if (index >= WatchDebugList.size()) return false;
    WatchType &row = WatchDebugList[index];
    if (!Expandable(row.TypeCode, row.TypeIndex)) return false;
    if (row.Expanded) {
        if (index + 1 < WatchDebugList.size())
            DeleteChildRows(WatchDebugList[index + 1].Parent, ChildRows(row), index + 1);
        WatchDebugList[index].Expanded = 0;
        return true;
    }
    std::vector<WatchType> children;
    if (row.NotInScope || !MakeChildren(row, NewWatchToken(), children)) return false;
    WatchDebugList[index].Expanded = 1;
    WatchDebugList[index].ChildCount = std::uint32_t(children.size());
    WatchDebugList.insert(WatchDebugList.begin() + std::ptrdiff_t(index + 1),
                          std::make_move_iterator(children.begin()), std::make_move_iterator(children.end()));
    return true;
}

void DeleteWatchRow(std::size_t index) {
    if (index >= WatchDebugList.size() || WatchDebugList[index].Parent != 0) return;
    if (WatchDebugList[index].Expanded) ToggleWatchExpansion(index);
    WatchDebugList.erase(WatchDebugList.begin() + std::ptrdiff_t(index));
}

void SetWatchDisplayFormat(std::size_t index, std::uint8_t format) {
    if (index < WatchDebugList.size() && format <= AS_BIN) WatchDebugList[index].DisplayFormat = format;
}

void CycleWatchDisplayFormat(std::size_t index) {
    if (index >= WatchDebugList.size() || WatchDebugList[index].TypeCode == T_BIT) return;
    WatchType &row = WatchDebugList[index];
    row.DisplayFormat = std::uint8_t((row.DisplayFormat + 1) % 3);
}

std::vector<bool> WatchDebugRunUpdate() {
    std::vector<bool> changed(WatchDebugList.size(), false);
    for (std::size_t i = 0; i < WatchDebugList.size(); ++i) {
        WatchType &row = WatchDebugList[i];
        const WatchValue before = row.Value;
        // Its place may hold another variable; its children are not in scope either.
        if (row.NotInScope) continue;
        if (row.TypeCode <= T_POINTERS || row.TypeCode == T_VOID) {
            ReadWatchValue(row);
            changed[i] = !(row.Value == before);
        }
        if (!row.Expanded || ChildRows(row) == 0 || i + 1 >= WatchDebugList.size()) continue;
        const std::uint32_t token = WatchDebugList[i + 1].Parent;
        if (token == 0) continue;
        // The children in order (their own subtrees skipped), moved to the parent's current place.
        std::vector<std::size_t> kids;
        for (std::size_t j = i + 1; j < WatchDebugList.size() && WatchDebugList[j].Parent != 0;) {
            if (WatchDebugList[j].Parent != token) {
                ++j;
                continue;
            }
            kids.push_back(j++);
        }
        if (row.TypeCode == T_POINTERS && !kids.empty()) {
            const DebugPointerType *p = DebugPointerOf(row.TypeIndex);
            if (!p) continue;
            WatchDebugList[kids[0]].Address = PointerTargetAddress(row.Value.Data, p->Space);
            WatchDebugList[kids[0]].Space = PointerTargetSpace(row.Value.Data, p->Space);
        } else if (row.TypeCode == T_ARRAYS && row.TypeIndex < DebugArrayTypes.size()) {
            const DebugArrayType &a = DebugArrayTypes[row.TypeIndex];
            const std::uint32_t size = WatchObjectSize(a.ElementCode, a.ElementIndex);
            for (std::size_t k = 0; k < kids.size(); ++k) {
                WatchDebugList[kids[k]].Address = row.Address + std::uint32_t(k) * size;
                WatchDebugList[kids[k]].Space = row.Space;
            }
        } else if (row.TypeCode == T_STRUCTURE && row.TypeIndex < DebugStructTypes.size() &&
                   DebugStructTypes[row.TypeIndex].MembersIndex < DebugMemberLists.size()) {
            const StructCountType &list = DebugMemberLists[DebugStructTypes[row.TypeIndex].MembersIndex];
            for (std::size_t k = 0; k < kids.size() && k < list.Indexes.size(); ++k) {
                if (list.Indexes[k] >= DebugStructMembers.size()) continue;
                WatchDebugList[kids[k]].Address = row.Address + DebugStructMembers[list.Indexes[k]].Offset;
                WatchDebugList[kids[k]].Space = row.Space;
            }
        }
    }
    return changed;
}

std::vector<std::uint8_t> EncodeWatchRecord(const WatchType &row) {
    std::vector<std::uint8_t> b = row.Record;
    b.resize(WatchRecordSize, 0);
    PutShort(b, 0, row.Name);
    PutLe(b, 256, row.Value.Kind, 2);
    if (row.Value.Kind == WV_BOOLEAN) PutLe(b, 264, row.Value.Data, 2);
    if (row.Value.Kind == WV_BYTE || row.Value.Kind == WV_WORD || row.Value.Kind == WV_LONG)
        PutLe(b, 264, row.Value.Data, 4);
    PutLe(b, 272, row.Address, 4);
    b[276] = row.TypeCode;
    PutLe(b, 280, row.TypeIndex, 4);
    b[284] = row.Space;
    PutLe(b, 288, row.Module, 4);
    PutLe(b, 292, row.Scope, 4);
    b[296] = row.Depth;
    b[297] = row.DisplayFormat;
    PutLe(b, 300, row.Parent, 4);
    PutLe(b, 304, row.ChildCount, 4);
    b[308] = row.Expandable;
    b[309] = row.Expanded;
    PutShort(b, 310, row.ScopePath);
    return b;
}

WatchType DecodeWatchRecord(std::span<const std::uint8_t> b) {
    WatchType row;
    if (b.size() < WatchRecordSize) return row;
    row.Name = GetShort(b, 0);
    const std::uint16_t kind = std::uint16_t(GetLe(b, 256, 2));
    const std::uint32_t data = GetLe(b, 264, 4);
    switch (kind) {
    case WV_BOOLEAN:
        row.Value = {WV_BOOLEAN, (data & 0xFFFF) != 0 ? 0xFFFFu : 0u};
        break;
    case WV_BYTE:
        row.Value = {WV_BYTE, data & 0xFF};
        break;
    case WV_WORD:
        row.Value = {WV_WORD, data & 0xFFFF};
        break;
    case WV_LONG:
        row.Value = {WV_LONG, data};
        break;
    default:
        break;
    }
    row.Address = GetLe(b, 272, 4);
    row.TypeCode = b[276];
    row.TypeIndex = GetLe(b, 280, 4);
    row.Space = b[284];
    row.Module = GetLe(b, 288, 4);
    row.Scope = GetLe(b, 292, 4);
    row.Depth = b[296];
    row.DisplayFormat = b[297];
    row.Parent = GetLe(b, 300, 4);
    row.ChildCount = GetLe(b, 304, 4);
    row.Expandable = b[308];
    row.Expanded = b[309];
    row.ScopePath = GetShort(b, 310);
    row.Record.assign(b.begin(), b.begin() + WatchRecordSize);
    return row;
}

void RepairWatchList(std::vector<WatchType> &rows) {
    std::vector<WatchType> kept;
    std::set<std::uint32_t> used;
    // Top-level rows, each with its subtree; a child row without its parent is dropped.
    std::size_t i = 0;
    while (i < rows.size()) {
        if (rows[i].Parent != 0) {
            ++i;
            continue;
        }
        const std::size_t end = RepairSubtree(rows, i, 0, used);
        for (std::size_t j = i; j < end; ++j)
            kept.push_back(rows[j]);
        i = end;
    }
    rows = std::move(kept);
}

WatchFileResult LoadWatchDebugList(const std::string &path) {
    const platform::FileBytes file = platform::ReadWholeFile(path, MaxWatchFileSize);
    static const std::uint8_t header[6] = {5, 'v', '2', '.', '0', '2'};
    if (file.Status != platform::ReadStatus::Ok || file.Bytes.size() < 6 ||
        !std::equal(header, header + 6, file.Bytes.begin()))
        return WatchFileResult::Refused;
    const std::size_t n = (file.Bytes.size() - 6) / WatchRecordSize;
    if (n == 0) return WatchFileResult::Loaded;
    std::vector<WatchType> rows;
    rows.reserve(n);
    const std::span<const std::uint8_t> bytes(file.Bytes);
    for (std::size_t k = 0; k < n; ++k)
        rows.push_back(DecodeWatchRecord(bytes.subspan(6 + k * WatchRecordSize, WatchRecordSize)));
    if (DebugProgramHasSymbols()) rows = BindToProgram(rows);
    RepairWatchList(rows);
    // The rows keep the values the file stored; the next RunUpdate reads them.
    WatchDebugList = std::move(rows);
    return WatchFileResult::Loaded;
}

bool SaveWatchDebugList(const std::string &path) {
    std::string contents("\x05v2.02", 6);
    for (const WatchType &row : WatchDebugList) {
        const std::vector<std::uint8_t> b = EncodeWatchRecord(row);
        contents.append(reinterpret_cast<const char *>(b.data()), b.size());
    }
    return platform::ReplaceFileContents(path, contents);
}
