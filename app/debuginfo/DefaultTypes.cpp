/*
 * Numbers the types of a default-model read. resolve maps a number below the first defined number
 * through the base-type function, a defined number through the map, and any other number to a
 * placeholder plus a pending reference. reset then patches the pending references the map can
 * answer, and restarts the numbering. LocateReentrantStacks separately picks the frame-pointer
 * symbols out of DebugSymbols.
 */
#include "app/debuginfo/DefaultTypes.h"

#include "app/model/vars.h"

DefaultTypeTable::DefaultTypeTable(std::uint32_t firstNumber, TypeRef (*baseType)(std::uint32_t))
    : first_(firstNumber), baseType_(baseType), typeCounter_(firstNumber) {}

TypeRef DefaultTypeTable::resolve(std::uint32_t n, PendingRef target) {
    // Base types are never pending.
    if (n < first_) return baseType_(n);
    if (const TypeRef *t = find(n)) return *t;
    target.Number = n;
    pending_.push_back(target);
    // The field keeps this placeholder unless the number is defined before the next reset.
    return {T_UNKNOWN, 0};
}

void DefaultTypeTable::defineArray(std::vector<std::uint32_t> counts, std::uint32_t element) {
    if (counts.empty()) counts.push_back(0);
    // For counts {3, 4} with 10 entries already present, entry 10 is {3, T_ARRAYS, 11} and entry
    // 11 is {4, T_UNKNOWN, 0}; the type is registered as {T_ARRAYS, 10}.
    std::uint32_t first = std::uint32_t(DebugArrayTypes.size());
    for (std::size_t k = 0; k < counts.size(); ++k) {
        bool last = k + 1 == counts.size();
        DebugArrayTypes.push_back(
            {counts[k], std::uint8_t(last ? T_UNKNOWN : T_ARRAYS), last ? 0 : first + std::uint32_t(k) + 1});
    }
    std::uint32_t lastIndex = std::uint32_t(DebugArrayTypes.size() - 1);
    // The pending reference names the innermost entry, so a later patch sets its element type.
    TypeRef t = resolve(element, {0, PK_ARRAY_ELEMENT, lastIndex});
    DebugArrayTypes[lastIndex].ElementCode = t.Code;
    DebugArrayTypes[lastIndex].ElementIndex = t.Index;
    define({T_ARRAYS, first});
}

const TypeRef *DefaultTypeTable::find(std::uint32_t n) const {
    auto it = typeMap_.find(n);
    return it == typeMap_.end() ? nullptr : &it->second;
}

void DefaultTypeTable::patch(const PendingRef &ref, TypeRef type) {
    // Every reference names an entry appended during this read; the checks only guard the indexes.
    switch (ref.Kind) {
    case PK_POINTER_TARGET:
        if (ref.Index < DebugPointerTypes.size()) {
            DebugPointerTypes[ref.Index].TargetCode = type.Code;
            DebugPointerTypes[ref.Index].TargetIndex = type.Index;
        }
        break;
    case PK_ARRAY_ELEMENT:
        if (ref.Index < DebugArrayTypes.size()) {
            DebugArrayTypes[ref.Index].ElementCode = type.Code;
            DebugArrayTypes[ref.Index].ElementIndex = type.Index;
        }
        break;
    case PK_STRUCT_MEMBERS:
        // Here and for list members, only the index is patched; the code of the resolved type is
        // not used.
        if (ref.Index < DebugStructTypes.size()) DebugStructTypes[ref.Index].MembersIndex = type.Index;
        break;
    case PK_LIST_MEMBER:
        if (ref.Index < DebugMemberLists.size() && ref.SubIndex < DebugMemberLists[ref.Index].Indexes.size())
            DebugMemberLists[ref.Index].Indexes[ref.SubIndex] = type.Index;
        break;
    case PK_MEMBER_TYPE:
        if (ref.Index < DebugStructMembers.size()) {
            DebugStructMembers[ref.Index].TypeCode = type.Code;
            DebugStructMembers[ref.Index].TypeIndex = type.Index;
        }
        break;
    case PK_SYMBOL_TYPE: {
        auto &table = ref.Global ? DebugGlobalSymbols : DebugSymbols;
        if (ref.Index < table.size()) {
            table[ref.Index].TypeCode = type.Code;
            table[ref.Index].TypeIndex = type.Index;
        }
        break;
    }
    }
}

void DefaultTypeTable::reset() {
    // A reference whose number is still undefined is dropped, so its field stays T_UNKNOWN.
    for (const PendingRef &ref : pending_)
        if (const TypeRef *t = find(ref.Number)) patch(ref, *t);
    pending_.clear();
    typeMap_.clear();
    typeCounter_ = first_;
}

void LocateReentrantStacks(bool withXdataStart) {
    for (const DebugSymbolType &s : DebugSymbols) {
        // Each later match overwrites an earlier one; a name that is absent leaves its field as it
        // was.
        if (s.Name == "?C_XBP")
            ReentrantStackInfo.XbpAddress = s.Address;
        else if (s.Name == "?C_PBP")
            ReentrantStackInfo.PbpAddress = s.Address;
        else if (s.Name == "?C_IBP")
            ReentrantStackInfo.IbpAddress = s.Address;
        else if (withXdataStart && s.Name == "XDATASTART")
            ReentrantStackInfo.XdataBase = s.Address & 0xFFFF0000u;
    }
}
