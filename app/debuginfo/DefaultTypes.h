#pragma once
// Type numbering and forward references of the default-model readers (OMF-51 and OMF2).
//
// A type-definition entry gets the number TypeCounter; symbols, members, array elements and pointer
// targets refer to types by number. A number not defined yet is stored as T_UNKNOWN and remembered
// as a pending reference, patched at the next type reset when the number has been defined by then.
#include <cstdint>
#include <unordered_map>
#include <vector>

enum PendingKind : std::uint8_t {
    PK_POINTER_TARGET = 0, // DebugPointerTypes[Index]
    PK_ARRAY_ELEMENT = 1,  // DebugArrayTypes[Index] (the last dimension entry)
    PK_STRUCT_MEMBERS = 2, // DebugStructTypes[Index].MembersIndex
    PK_LIST_MEMBER = 3,    // DebugMemberLists[Index].Indexes[SubIndex]
    PK_MEMBER_TYPE = 4,    // DebugStructMembers[Index]
    PK_SYMBOL_TYPE = 6,    // DebugSymbols[Index], or DebugGlobalSymbols[Index] when Global
};

struct TypeRef {
    std::uint8_t Code;
    std::uint32_t Index;
};

struct PendingRef {
    std::uint32_t Number;
    PendingKind Kind;
    std::uint32_t Index;
    std::uint32_t SubIndex = 0;
    bool Global = false;
};

class DefaultTypeTable {
  public:
    // `firstNumber`: the first number of the defined types (32 for OMF-51, 128 for OMF2); numbers
    // below it are base types, mapped by `baseType`.
    DefaultTypeTable(std::uint32_t firstNumber, TypeRef (*baseType)(std::uint32_t));

    // The code and index of type number n for the field `target`; records a pending reference when n
    // is not defined yet.
    TypeRef resolve(std::uint32_t n, PendingRef target);
    // Registers the entry for the current TypeCounter.
    void define(TypeRef type) { typeMap_[typeCounter_] = type; }
    // Registers an array type for the current TypeCounter: one DebugArrayTypes entry per dimension
    // (an array without dimensions gets one entry of no elements), the last one carrying `element`.
    void defineArray(std::vector<std::uint32_t> counts, std::uint32_t element);
    // Every type-definition entry, registered or not, advances the counter.
    void advance() { ++typeCounter_; }
    // Patches what can be patched, forgets the rest and restarts the numbering.
    void reset();
    // The type a number names, when it is defined.
    const TypeRef *find(std::uint32_t n) const;

  private:
    void patch(const PendingRef &ref, TypeRef type);

    std::uint32_t first_;
    TypeRef (*baseType_)(std::uint32_t);
    std::uint32_t typeCounter_;
    std::unordered_map<std::uint32_t, TypeRef> typeMap_;
    std::vector<PendingRef> pending_;
};

// The reentrant-stack frame pointers (and XDATASTART of OMF2 files) from DebugSymbols.
void LocateReentrantStacks(bool withXdataStart);
