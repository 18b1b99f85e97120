#include "app/debuginfo/DebugInfo.h"

#include <algorithm>
#include <unordered_set>

#include "app/debuginfo/LegacyTypes.h"
#include "app/debuginfo/TextUtil.h"
#include "app/model/vars.h"
#include "platform/folded_hash.h"

bool FindMainAddress(std::uint32_t &address) {
    // A function in CODE wins over any other symbol named "main", so a variable "Main" declared after
    // the function never becomes the run-to-main stop; of either kind the last one wins.
    int best = 0; // 0 none, 1 another symbol, 2 a function in CODE
    auto take = [&](std::uint32_t at, bool code) {
        const int rank = code ? 2 : 1;
        if (rank < best) return;
        best = rank;
        address = at;
    };
    if (LegacySymbolMode) {
        for (const PublicSymbolType &p : PublicSymbols) {
            if (LowerCase(p.Name) != "main" || p.Module >= ModuleTable.size()) continue;
            const auto &symbols = ModuleTable[p.Module].Symbols;
            if (p.SymbolIndex >= symbols.size()) continue;
            const LegacySymbolType &s = symbols[p.SymbolIndex];
            take(s.Address, s.Space == MS_CODE && (s.TypeCode == LT_FUNCTION || s.TypeCode == LT_CODE_LABEL));
        }
    } else {
        for (const DebugSymbolType &s : DebugSymbols) {
            if (LowerCase(s.Name) != "main") continue;
            take(s.Address, s.Space == MS_CODE && (s.TypeCode == T_FUNCTIONS || s.TypeCode == T_LABEL));
        }
    }
    return best != 0;
}

void SortLineRecords(CommentsTableType &records) {
    // A stable sort on (address descending, line descending) gives exactly the order of the two
    // bubble passes: the second pass reorders only records of one address and never moves a record
    // past one of another address. Addresses compare as signed 32-bit values.
    std::stable_sort(records.begin(), records.end(),
                     [](const CommentsEntryType &a, const CommentsEntryType &b) {
                         auto addrA = std::int32_t(a.Address), addrB = std::int32_t(b.Address);
                         if (addrA != addrB) return addrA > addrB;
                         return a.Line > b.Line;
                     });
}

void BuildPublicSymbols() {
    PublicSymbols.clear();
    std::unordered_set<std::string, platform::KeyedNameHasher> seen;
    for (std::size_t m = 0; m < ModuleTable.size(); ++m) {
        const auto &symbols = ModuleTable[m].Symbols;
        for (std::size_t k = 0; k < symbols.size(); ++k) {
            // A static is a symbol of its own module: another module's symbol of its name does not
            // hide it (guards against a second module's "count" having no entry to watch it by).
            const std::string key =
                symbols[k].FileScope ? std::to_string(m) + "$" + symbols[k].Name : symbols[k].Name;
            if (!seen.insert(key).second) continue;
            PublicSymbols.push_back(
                {symbols[k].Name, symbols[k].TypeCode, std::uint16_t(m), std::uint32_t(k)});
        }
    }
    // The two bubble sorts (name, then type code) amount to a stable sort by (type code, name).
    std::stable_sort(PublicSymbols.begin(), PublicSymbols.end(),
                     [](const PublicSymbolType &a, const PublicSymbolType &b) {
                         if (a.TypeCode != b.TypeCode) return a.TypeCode < b.TypeCode;
                         return LowerCase(a.Name) < LowerCase(b.Name);
                     });
}
