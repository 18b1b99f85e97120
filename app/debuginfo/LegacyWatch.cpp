/*
 * Keeps the legacy watch list (LegacyWatches). AddLegacyWatch and Binder copy a symbol's type
 * graph out of ModuleTable into flat pointer, array and structure descriptor lists. RowBuilder
 * walks those lists to build display rows, reading values, and records each shown node's 1-based
 * row number in them. The row lookups, toggles, deletes and format setters find nodes by those
 * numbers, so they act on the rows of the last build. Encoder and Decoder write and read the
 * "v2.00" byte stream of a watch file, and LoadWatchList rebinds decoded lists to the loaded
 * program's symbols through Binder.
 */
#include "app/debuginfo/LegacyWatch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <tuple>

#include "app/debuginfo/ByteCursor.h"
#include "app/debuginfo/LegacyTypes.h"
#include "app/debuginfo/TextUtil.h"
#include "app/debuginfo/WatchBoardFetch.h"
#include "app/debuginfo/WatchMemory.h"
#include "app/debuginfo/WatchText.h"
#include "app/model/vars.h"
#include "platform/bounded_read.h"
#include "platform/file_replace.h"

namespace {

// The most LoadWatchList asks the bounded read for, 64 MiB; a read that does not end with an Ok
// status makes the load Refused and leaves the lists as they were.
constexpr std::size_t MaxLegacyFileSize = std::size_t(64) << 20;

// Marks a tree with no descriptor: CopyWatchTree returns it for an index the source lists lack,
// and arrayType passes it to typeName for arrays whose elements have no descriptors.
constexpr std::uint32_t NoDescriptor = 0xFFFFFFFF;

// The kinds whose type needs a descriptor index into WatchTypes, WatchArrays or WatchStructures;
// every other code is shown from the code alone, and a bit-field keeps its packed layout in the
// descriptor field instead.
bool Described(std::uint8_t code) {
    return code == T_POINTERS || code == T_ARRAYS || code == T_STRUCTURE;
}

// %0*X pads to at least `digits` hex digits: Hex(0x3F, 4) gives "0x003F", and a wider value prints
// all its digits; the 16-byte buffer holds "0x", eight digits and the terminator.
std::string Hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// A pointer target's own address: at least 6 digits for the code, XDATA and HDATA of OMF2
// programs, 2 for DATA, 4 for the others.
std::string PointerTargetAddressText(std::uint32_t address, std::uint8_t space) {
    // For example 0x1234 in XDATA of an OMF2 program gives "0x001234", and 0x30 in DATA gives
    // "0x30".
    const bool wide = space == MS_CODE || space == MS_XDATA || space == MS_HDATA;
    if (ProjectSettings.FileType == FT_OMF2 && wide) return Hex(address, 6);
    return Hex(address, space == MS_DATA ? 2 : 4);
}

// The byte that holds a bit, on every core: bit-addressable RAM below 0x80, the SFR above.
std::uint32_t LegacyBitByte(std::uint32_t bit) {
    // Bit 0x0B lies in byte 0x20 + 1 = 0x21; bit 0x93 lies in SFR byte 0x90, the bit number with
    // its low three bits cleared.
    return bit < 0x80 ? 0x20 + bit / 8 : bit & 0xF8;
}

bool LegacyReadBit(std::uint32_t bit) {
    // Bytes from 0x80 up are read as SFRs, lower ones from internal RAM; bit & 7 picks the bit, so
    // bit 0x0B reads bit 3 of IRAM byte 0x21.
    const std::uint32_t byte = LegacyBitByte(bit) & 0xFF;
    const std::uint8_t value = byte >= 0x80 ? SfrAt(byte).Value : CpuState.Iram[byte].Value;
    return (value >> (bit & 7)) & 1;
}

// Multiplies the dimensions from index `from` to the end, 1 for an empty range: {2, 3, 4} from 0
// gives 24, from 1 gives 12. Once the running product passes MaxArrayNodes it returns
// MaxArrayNodes + 1, so callers comparing against the limit see it exceeded and the product grows
// no further.
std::uint64_t Product(const std::vector<std::uint32_t> &d, std::size_t from) {
    std::uint64_t p = 1;
    for (std::size_t k = from; k < d.size(); ++k) {
        p *= d[k];
        if (p > MaxArrayNodes) return MaxArrayNodes + 1;
    }
    return p;
}

// Pre-order size of a sub-array node of `level` (1-based) counting sub-array nodes only.
std::uint64_t SubtreeSize(const std::vector<std::uint32_t> &d, unsigned level) {
    // Counts the node itself plus, level by level downwards, each child sub-array's subtree;
    // elements are not counted. For {2, 3, 4}, level 1 gives 1 + 3 * 1 = 4 (the node and its three
    // sub-arrays) and level 2 gives 1; for {2, 3, 4, 5}, level 1 gives 1 + 3 * (1 + 4) = 16. It
    // saturates like Product.
    std::uint64_t size = 1;
    for (std::size_t l = d.size() - 1; l-- > level;) {
        size = 1 + std::uint64_t(d[l]) * size; // d[l] is the count of level l + 1
        if (size > MaxArrayNodes) return MaxArrayNodes + 1;
    }
    return size;
}

// Copies the module's type graph into the watch lists, within `room`: one for each descriptor, member
// and array node (MaxCopyWeight for one watch).
class DescriptorCopier {
  public:
    DescriptorCopier(const DebugModuleType &module, LegacyWatchLists &lists, std::size_t room)
        : m_(module), l_(lists), room_(room) {}

    // The descriptor of a type, or false when it cannot be copied (the watch then shows "?").
    bool copy(std::uint8_t code, std::uint32_t index, std::uint32_t &descriptor, unsigned depth = 0) {
        // The depth test comes first, so a call refused for depth is not counted; count_ counts
        // every copy() on this copier, recursion included, so one graph holds at most
        // MaxWatchDescriptors descriptors.
        if (depth > MaxWatchNesting || ++count_ > MaxWatchDescriptors) return false;
        if (code == T_POINTERS) {
            // A pointer weighs 1. Its index is the list size before the push, and the caller
            // receives it even when the target later fails.
            if (index >= m_.Pointers.size() || !take(1)) return false;
            const PointerSymbolType p = m_.Pointers[index];
            WatchPointerType w{p.Size, p.TargetCode, p.Space, 0, 0, 0, 0};
            descriptor = std::uint32_t(l_.WatchTypes.size());
            l_.WatchTypes.push_back(w);
            std::uint32_t target = 0;
            if (Described(p.TargetCode)) {
                // A target that cannot be copied leaves the pointer with an unknown target, named
                // "* void"; if the cause was room, full_ is now set and CopyModuleType discards
                // the whole copy. WatchTypes is indexed anew rather than through a reference
                // because the recursion pushes onto it and may reallocate it.
                if (!copy(p.TargetCode, p.TargetIndex, target, depth + 1))
                    l_.WatchTypes[descriptor].TargetCode = LT_UNKNOWN;
                else
                    l_.WatchTypes[descriptor].TargetDescriptor = target;
            }
            return true;
        }
        if (code == T_ARRAYS) {
            if (index >= m_.Arrays.size()) return false;
            const ArraySymbolType a = m_.Arrays[index];
            // An array needs at least one dimension and weighs 1 plus its node count: {2, 3, 4}
            // weighs 1 + 8 sub-array nodes + 24 elements = 33. The count is tested against
            // MaxArrayNodes first, so a saturated count never reaches take.
            if (a.Dimensions.empty() || ArrayNodeCount(a.Dimensions) > MaxArrayNodes ||
                !take(1 + ArrayNodeCount(a.Dimensions)))
                return false;
            WatchArrayType w;
            w.Dimensions = a.Dimensions;
            w.ElementCode = a.ElementCode;
            w.ElementSize = elementSize(a.ElementCode, a.ElementIndex);
            const std::uint64_t nodes = ArrayNodeCount(a.Dimensions);
            // Each node, sub-array or element, gets its own unfold flag, row number and display
            // format, all starting at zero; SubArrayNode and the element offset in arrayLevel
            // index these vectors.
            w.ExpandedFlags.assign(nodes, 0);
            w.Rows.assign(nodes, 0);
            w.Formats.assign(nodes, 0);
            descriptor = std::uint32_t(l_.WatchArrays.size());
            l_.WatchArrays.push_back(std::move(w));
            // Only pointer and structure elements need descriptors, and each element gets its own
            // copy so each unfolds on its own: a 2 x 3 array of structures makes six structure
            // descriptors.
            if (a.ElementCode == T_POINTERS || a.ElementCode == T_STRUCTURE) {
                const std::uint64_t elements = Product(a.Dimensions, 0);
                // When the element copies could push the count past MaxWatchDescriptors, the array
                // is kept with elements of unknown type instead of failing the whole watch.
                if (elements + count_ > MaxWatchDescriptors) {
                    l_.WatchArrays[descriptor].ElementCode = LT_UNKNOWN;
                    return true;
                }
                for (std::uint64_t e = 0; e < elements; ++e) {
                    std::uint32_t d = 0;
                    // One element that fails turns every element unknown and drops the descriptors
                    // gathered so far; the array itself still counts as copied. WatchArrays is
                    // indexed anew because the recursion may reallocate it.
                    if (!copy(a.ElementCode, a.ElementIndex, d, depth + 1)) {
                        l_.WatchArrays[descriptor].ElementCode = LT_UNKNOWN;
                        l_.WatchArrays[descriptor].Descriptors.clear();
                        return true;
                    }
                    l_.WatchArrays[descriptor].Descriptors.push_back(d);
                }
            }
            return true;
        }
        if (code == T_STRUCTURE) {
            // A structure weighs 1 plus one per member, taken before anything is pushed, so a
            // structure that does not fit adds nothing.
            if (index >= m_.Structures.size() ||
                !take(1 + std::uint64_t(m_.Structures[index].Elements.size())))
                return false;
            const StructureSymbolType s = m_.Structures[index];
            WatchStructureType w;
            w.TagName = s.TagName;
            w.Size = s.Size;
            w.ExpandedFlags.assign(s.Elements.size(), 0);
            w.Rows.assign(s.Elements.size(), 0);
            descriptor = std::uint32_t(l_.WatchStructures.size());
            l_.WatchStructures.push_back(std::move(w));
            // Members keep declaration order; member k's flag and row sit at index k of
            // ExpandedFlags and Rows.
            for (const StructureElementType &e : s.Elements) {
                // A bit-field's layout is its descriptor.
                WatchElementType we{e.Name, e.TypeCode, e.Offset,
                                    e.TypeCode == LT_BIT_FIELD ? e.TypeIndex : 0, 0};
                // A member whose type cannot be copied stays, with the unknown code;
                // WatchStructures is indexed anew after the recursion for the same reallocation
                // reason.
                if (Described(e.TypeCode) && !copy(e.TypeCode, e.TypeIndex, we.Descriptor, depth + 1))
                    we.TypeCode = LT_UNKNOWN;
                l_.WatchStructures[descriptor].Elements.push_back(we);
            }
            return true;
        }
        return false;
    }

    // Whether a copy ran out of room.
    bool full() const { return full_; }
    // What is left of the room; CopyModuleType hands it back to its caller only when the copy
    // succeeded.
    std::size_t room() const { return room_; }

  private:
    // Once a weight does not fit, full_ stays set and every later take fails, even a smaller one,
    // so the copy stops growing; room_ shrinks only by weights that fit. With room 10, take(4)
    // leaves 6, and take(7) then marks the copier full.
    bool take(std::uint64_t weight) {
        if (weight > room_) full_ = true;
        if (full_) return false;
        room_ -= std::size_t(weight);
        return true;
    }

    // The byte size arrayLevel multiplies element indices by; 0 for a pointer or structure index
    // outside the module's lists.
    std::uint32_t elementSize(std::uint8_t code, std::uint32_t index) const {
        if (code == T_POINTERS) return index < m_.Pointers.size() ? m_.Pointers[index].Size : 0;
        if (code == T_STRUCTURE) return index < m_.Structures.size() ? m_.Structures[index].Size : 0;
        return ScalarTypeSize(code);
    }

    const DebugModuleType &m_;
    LegacyWatchLists &l_;
    // Calls of copy() so far, across the whole recursion.
    std::size_t count_ = 0;
    std::size_t room_;
    bool full_ = false;
};

// Indexed directly by the type code for every code up to T_FLOAT, so the order follows those
// codes.
const char *const ScalarNames[] = {"bit",          "signed char",     "unsigned char",     "signed int",
                                   "unsigned int", "signed long int", "unsigned long int", "float"};

class RowBuilder {
  public:
    // held_ is fixed at construction: without the model no memory is read and values needing a
    // read show blank. With fetch, each in-scope watched object is fetched from the board before
    // its row is built.
    RowBuilder(LegacyWatchLists &l, char separator, bool fetch = false)
        : l_(l), separator_(separator), fetch_(fetch), held_(!WatchValuesOwed()) {}

    // Nodes not shown keep the row they were last shown in, which the file stores and a double-click
    // on that row flips.
    std::vector<LegacyWatchRow> build() {
        // Watches come in list order, each watch's row followed at once by the rows of its
        // unfolded nodes, depth first.
        for (std::uint32_t w = 0; w < l_.WatchList.size(); ++w) {
            WatchSymbolType &watch = l_.WatchList[w];
            watch_ = w;
            // The scope follows the PC, which is the command's too.
            if (held_) FollowThePc(watch);
            // Without the model the scope is not tested, so rows show blank values rather than
            // "not in scope".
            inScope_ = !held_ || LegacyWatchInScope(watch);
            if (fetch_ && held_ && inScope_) {
                const WatchedObjectRead read = WatchedObject(watch);
                // The bytes of the object's whole extent (WatchedObject) are fetched before its
                // value and its nodes are read.
                FetchLegacyObjectFromBoard(read.Address, read.Size);
            }
            LegacyWatchRow row;
            // The Item lets callers map the row back to this watch and its descriptor.
            row.Item = {LegacyItemKind::Watch, w, watch.Descriptor, 0};
            object(row, watch.Name, watch.Address, watch.Space, watch.TypeCode, watch.Descriptor,
                   watch.DisplayFormat);
            row.Mark = Described(watch.TypeCode) ? (watch.Expanded ? "-" : "+") : "";
            // push returns the 1-based row number, so a Row of 0 means never shown;
            // ToggleLegacyRow and DeleteLegacyRow ignore row 0.
            watch.Row = push(row);
            // Nested rows come only when the descriptor is in the lists, so a watch of unknown
            // type shows just its own row.
            if (watch.Expanded && valid(watch.TypeCode, watch.Descriptor))
                nested(watch.TypeCode, watch.Descriptor, watch.Address, watch.Space, "", 0);
        }
        return std::move(rows_);
    }

    // The value text of a watch as its row shows it.
    std::string watchValue(std::uint32_t w) {
        // Sets the current watch and its scope as build does, but neither follows the PC nor
        // fetches; LegacyWatchValues calls FollowThePc first.
        const WatchSymbolType &watch = l_.WatchList[w];
        watch_ = w;
        inScope_ = LegacyWatchInScope(watch);
        return valueText(watch.Address, watch.Space, watch.TypeCode, watch.Descriptor, watch.DisplayFormat);
    }

  private:
    std::uint32_t push(LegacyWatchRow row) {
        rows_.push_back(std::move(row));
        return std::uint32_t(rows_.size());
    }

    // A descriptor is usable only for the three described kinds and only while it indexes into the
    // matching list; any other code, or an index past its list, fails.
    bool valid(std::uint8_t code, std::uint32_t d) const {
        return (code == T_POINTERS && d < l_.WatchTypes.size()) ||
               (code == T_ARRAYS && d < l_.WatchArrays.size()) ||
               (code == T_STRUCTURE && d < l_.WatchStructures.size());
    }

    std::string typeName(std::uint8_t code, std::uint32_t d, unsigned depth = 0) const {
        // Nesting is cut at MaxTypeDepth with "...", so a long chain of pointers gives a bounded
        // name.
        if (depth > MaxTypeDepth) return "...";
        if (code <= T_FLOAT) return ScalarNames[code];
        // A bit-field's d is its packed layout, not a list index: 0x92 unpacks to position 2,
        // width 3, signed, and reads "signed:3".
        if (code == LT_BIT_FIELD) {
            const BitFieldType field = UnpackBitField(d);
            return (field.Signed ? "signed:" : "unsigned:") + std::to_string(field.Width);
        }
        if (!valid(code, d)) return code == LT_CODE_LABEL || code == LT_FUNCTION ? "void" : "?";
        if (code == T_POINTERS) {
            const WatchPointerType &p = l_.WatchTypes[d];
            // The readers give a target of no known type (void) the unknown code.
            if (p.TargetCode > T_FLOAT && !valid(p.TargetCode, p.TargetDescriptor)) return "* void";
            // A pointer's name puts "* " before its target's, so a pointer to a pointer to
            // unsigned int reads "* * unsigned int".
            return "* " + typeName(p.TargetCode, p.TargetDescriptor, depth + 1);
        }
        if (code == T_STRUCTURE) return l_.WatchStructures[d].TagName;
        // Arrays list their dimensions before the element type: [2][3] of signed int reads "[2][3]
        // signed int".
        return arrayType(l_.WatchArrays[d], 0, depth);
    }

    std::string arrayType(const WatchArrayType &a, std::size_t level, unsigned depth) const {
        std::string text;
        // Dimensions from `level` on only, so a sub-array row of a {2, 3} array shows "[3]" and
        // the element type.
        for (std::size_t k = level; k < a.Dimensions.size(); ++k)
            text += "[" + std::to_string(a.Dimensions[k]) + "]";
        // Every element of an array has the same type: the first element's descriptor names it.
        const std::uint32_t element = a.Descriptors.empty() ? NoDescriptor : a.Descriptors.front();
        return text + " " + typeName(a.ElementCode, element, depth + 1);
    }

    // Value, address, memory and type of an object.
    void object(LegacyWatchRow &row, const std::string &name, std::uint32_t address, std::uint8_t space,
                std::uint8_t code, std::uint32_t d, std::uint8_t format) {
        row.Name = name;
        row.Address = addressText(address, space);
        row.Memory = memoryText(address, space);
        row.Type = typeName(code, d);
        row.Value = valueText(address, space, code, d, format);
    }

    std::string addressText(std::uint32_t a, std::uint8_t space) const {
        // Code and XDATA addresses take six digits, masked to 16 bits when the PC is 16-bit and to
        // 24 bits otherwise; a bit shows its byte and bit number, so bit 0x0B shows "0x21.3".
        // BDATA and spaces past MS_REGISTERS get no address text.
        if (space == MS_CODE || space == MS_XDATA) return Hex(IsPc16Bit() ? a & 0xFFFF : a & 0xFFFFFF, 6);
        if (space == MS_HDATA) return Hex(a & 0xFFFFFF, 6);
        if (space == MS_PDATA) return Hex(a, 4);
        if (space == MS_BIT) return Hex(LegacyBitByte(a), 2) + "." + std::to_string(a & 7);
        if (space == MS_BDATA || space > MS_REGISTERS) return "";
        return WatchAddressText(a, space);
    }

    static std::string memoryText(std::uint32_t a, std::uint8_t space) {
        if (space == MS_BDATA || space == MS_GENERIC || space == MS_XDATA_STACK || space > MS_REGISTERS)
            return "";
        return MemorySpaceText(a, space);
    }

    std::string valueText(std::uint32_t a, std::uint8_t space, std::uint8_t code, std::uint32_t d,
                          std::uint8_t format) const {
        // Order matters: out of scope wins over every other text, and a missing location or an
        // unknown space is reported before any read.
        if (!inScope_) return "not in scope";
        // A register-space watch at address 0xFFFFFFFF has no place to read.
        if (space == MS_REGISTERS && a == 0xFFFFFFFF) return "no location";
        if (space > MS_REGISTERS) return "?";
        // Without the model a value that must be read shows nothing until a hand-over reads it.
        if (!held_ && (code <= T_FLOAT || code == T_POINTERS || code == LT_BIT_FIELD)) return "";
        std::uint32_t v = 0;
        switch (code) {
        // A bit in register space shows "?"; any other bit is read through LegacyBitByte from IRAM
        // or the SFRs.
        case T_BIT:
            if (space == MS_REGISTERS) return "?";
            return LegacyReadBit(a) ? "1" : "0";
        case T_SCHAR:
        case T_UCHAR:
            // A failed read shows "?"; byte values get one leading space before the formatted
            // number.
            if (!ReadWatchBytes(a, space, 1, v)) return "?";
            return " " + ScalarValueText(code, v, format, "", separator_);
        case T_SINT:
        case T_UINT:
            if (!ReadWatchBytes(a, space, 2, v)) return "?";
            return ScalarValueText(code, v, format, "", separator_);
        case T_SLONG:
        case T_ULONG:
        case T_FLOAT:
            if (!ReadWatchBytes(a, space, 4, v)) return "?";
            // A signalling NaN is shown quiet, as the processor would load it.
            if (code == T_FLOAT && (v & 0x7F800000) == 0x7F800000 && (v & 0x7FFFFF)) v |= 0x400000;
            // Binary is not offered for 32-bit values, so a stored binary format shows as default;
            // the signalling NaN 0x7F800001 is shown as 0x7FC00001.
            return ScalarValueText(code, v, format == AS_BIN ? std::uint8_t(AS_DEFAULT) : format, "",
                                   separator_);
        case T_POINTERS: {
            // A pointer shows its raw value with two hex digits per byte of its declared size: a
            // 3-byte pointer holding 0x1234 reads "0x001234".
            if (!valid(code, d) || !pointerValue(a, space, l_.WatchTypes[d].Size, v)) return "?";
            return Hex(v, 2 * l_.WatchTypes[d].Size);
        }
        case LT_BIT_FIELD: {
            // Reads as many bytes as the field spans from the member's offset, then extracts its
            // bits; position 6 and width 4 read 2 bytes.
            const BitFieldType field = UnpackBitField(d);
            if (!ReadWatchBytes(a, space, BitFieldBytes(field), v)) return "?";
            return std::to_string(BitFieldValue(field, v));
        }
        case T_ARRAYS:
            // Aggregates show only a placeholder; their contents get rows of their own.
            return valid(code, d) ? "[...]" : "?";
        case T_STRUCTURE:
            return valid(code, d) ? "{..}" : "?";
        default:
            return "?";
        }
    }

    static bool pointerValue(std::uint32_t a, std::uint8_t space, std::uint8_t size, std::uint32_t &v) {
        return ReadPointerValue(a, space, size, v);
    }

    // The rows below an unfolded object.
    void nested(std::uint8_t code, std::uint32_t d, std::uint32_t address, std::uint8_t space,
                const std::string &prefix, unsigned depth) {
        // Depth grows by one per nested level, sub-array levels included; rows stop past four
        // times MaxWatchNesting, and an invalid descriptor adds none.
        if (depth > MaxWatchNesting * 4 || !valid(code, d)) return;
        if (code == T_ARRAYS)
            arrayLevel(d, 1, 0, address, space, prefix, depth);
        else if (code == T_STRUCTURE)
            members(d, address, space, prefix, depth);
        else
            pointerTarget(d, address, space, prefix, depth);
    }

    // Rows for one level of an array. Sub-array nodes are numbered in pre-order; element nodes
    // follow all sub-array nodes, at the array's node count minus its element count plus the
    // element's row-major index. firstElement is the row-major index of the first element under
    // this level's parent.
    void arrayLevel(std::uint32_t d, unsigned level, std::uint64_t parentNode, std::uint64_t firstElement,
                    std::uint32_t address, std::uint8_t space, const std::string &prefix, unsigned depth) {
        WatchArrayType &a = l_.WatchArrays[d];
        const std::size_t n = a.Dimensions.size();
        const std::uint32_t count = a.Dimensions[level - 1];
        // Elements in one entry of this level: for {2, 3, 4} at level 1 it is 12, so with 2-byte
        // elements entry [1] starts 24 bytes in.
        const std::uint64_t inner = Product(a.Dimensions, level);
        for (std::uint32_t i = 0; i < count; ++i) {
            LegacyWatchRow row;
            const std::string name = prefix + "[" + std::to_string(i) + "]";
            const std::uint32_t at = address + std::uint32_t(i * inner * a.ElementSize);
            if (level < n) {
                // Pre-order numbering puts each sub-array node's whole subtree of sub-array nodes
                // right after it.
                const std::uint64_t node = SubArrayNode(a.Dimensions, level, parentNode, i);
                // A node beyond the per-node vectors stops the level rather than index past them.
                if (node >= a.Rows.size()) return;
                // Sub-array rows carry kind None: LegacyItemType and LegacyFormatOf give them no
                // type or format, but ToggleLegacyRow still finds them through Rows.
                row.Item = {LegacyItemKind::None, watch_, d, std::uint32_t(node)};
                row.Name = name;
                row.Value = inScope_ ? "[...]" : "not in scope";
                row.Address = addressText(at, space);
                row.Memory = memoryText(at, space);
                row.Type = arrayType(a, level, 0);
                row.Mark = a.ExpandedFlags[node] ? "-" : "+";
                const bool open = a.ExpandedFlags[node];
                a.Rows[node] = push(row);
                // The child level's first element is (firstElement + i) times the next dimension:
                // [1][2] of {2, 3, 4} starts at element (1 * 3 + 2) * 4 = 20.
                if (open)
                    arrayLevel(d, level + 1, node, (firstElement + i) * a.Dimensions[level], at, space,
                               prefix + "  ", depth + 1);
                continue;
            }
            const std::uint64_t element = firstElement + i;
            // Element [1][2][3] of {2, 3, 4} is row-major element 23, so its node is 32 - 24 + 23
            // = 31.
            const std::uint64_t node = ArrayNodeCount(a.Dimensions) - Product(a.Dimensions, 0) + element;
            if (node >= a.Rows.size()) return;
            // Scalar elements have no descriptors and get 0.
            const std::uint32_t ed = element < a.Descriptors.size() ? a.Descriptors[std::size_t(element)] : 0;
            row.Item = {LegacyItemKind::ArrayNode, watch_, d, std::uint32_t(node)};
            object(row, name, at, space, a.ElementCode, ed, a.Formats[node]);
            // An element unfolds only when its type has a valid descriptor, which the copier gives
            // only to pointer and structure elements.
            const bool unfolds = Described(a.ElementCode) && valid(a.ElementCode, ed);
            row.Mark = unfolds ? (a.ExpandedFlags[node] ? "-" : "+") : "";
            const bool open = unfolds && a.ExpandedFlags[node];
            a.Rows[node] = push(row);
            if (open) nested(a.ElementCode, ed, at, space, prefix + "  ", depth + 1);
        }
    }
    void arrayLevel(std::uint32_t d, unsigned level, std::uint64_t parentNode, std::uint32_t address,
                    std::uint8_t space, const std::string &prefix, unsigned depth) {
        arrayLevel(d, level, parentNode, 0, address, space, prefix, depth);
    }

    void members(std::uint32_t d, std::uint32_t address, std::uint8_t space, const std::string &prefix,
                 unsigned depth) {
        // Member rows are named with "  |--> " after the prefix; member k's flag and row sit at
        // index k.
        for (std::uint32_t k = 0; k < l_.WatchStructures[d].Elements.size(); ++k) {
            WatchStructureType &s = l_.WatchStructures[d];
            const WatchElementType e = s.Elements[k];
            LegacyWatchRow row;
            row.Item = {LegacyItemKind::Member, watch_, d, k};
            const std::uint32_t at = address + e.Offset;
            object(row, prefix + "  |--> " + e.Name, at, space, e.TypeCode, e.Descriptor, e.DisplayFormat);
            const bool unfolds = Described(e.TypeCode) && valid(e.TypeCode, e.Descriptor);
            // A member unfolds only when its type has a valid descriptor and its flag is set; a
            // member with no flag or row slot stays folded and its row is not recorded.
            const bool open = unfolds && k < s.ExpandedFlags.size() && s.ExpandedFlags[k];
            row.Mark = unfolds ? (open ? "-" : "+") : "";
            const std::uint32_t shown = push(row);
            if (k < s.Rows.size()) l_.WatchStructures[d].Rows[k] = shown;
            if (open) nested(e.TypeCode, e.Descriptor, at, space, prefix + "  ", depth + 1);
        }
    }

    void pointerTarget(std::uint32_t d, std::uint32_t address, std::uint8_t space, const std::string &prefix,
                       unsigned depth) {
        // The pointer is read only with the model held and in scope; its value and declared space
        // give the target's address and space through PointerTargetAddress and PointerTargetSpace.
        const WatchPointerType p = l_.WatchTypes[d];
        std::uint32_t v = 0;
        const bool known = held_ && inScope_ && pointerValue(address, space, p.Size, v);
        const std::uint32_t at = PointerTargetAddress(v, p.Space);
        const std::uint8_t targetSpace = PointerTargetSpace(v, p.Space);
        LegacyWatchRow row;
        row.Item = {LegacyItemKind::PointerTarget, watch_, d, 0};
        object(row, prefix + "  |--> *", at, targetSpace, p.TargetCode, p.TargetDescriptor, p.DisplayFormat);
        // Without the model the target is not known yet: no address and no value until a hand-over.
        row.Address = held_ ? PointerTargetAddressText(at, targetSpace) : "";
        if (!known) row.Value = !held_ ? "" : inScope_ ? "?" : "not in scope";
        // Aggregate targets show their placeholder whatever the read gave.
        if (p.TargetCode == T_ARRAYS) row.Value = "[...]";
        if (p.TargetCode == T_STRUCTURE) row.Value = "{...}";
        // The pointer's type reads "* T"; dropping the first character leaves " T", the target's
        // type with a leading space.
        const std::string pointerType = typeName(T_POINTERS, d);
        row.Type = pointerType.substr(1);
        const bool unfolds = Described(p.TargetCode) && valid(p.TargetCode, p.TargetDescriptor);
        row.Mark = unfolds ? (p.Expanded ? "-" : "+") : "";
        // The target row is recorded on the pointer's descriptor, so toggling that row flips the
        // pointer's Expanded flag.
        l_.WatchTypes[d].Row = push(row);
        // A target unfolds only when the pointer's value was read; an unknown value gives no place
        // to read the target from.
        if (unfolds && p.Expanded && known)
            nested(p.TargetCode, p.TargetDescriptor, at, targetSpace, prefix + "  ", depth + 1);
    }

    LegacyWatchLists &l_;
    char separator_;
    bool fetch_;
    // The main thread has the model: values are read (WatchValuesOwed).
    bool held_;
    std::vector<LegacyWatchRow> rows_;
    // The watch whose rows are being built, put into each row's Item.
    std::uint32_t watch_ = 0;
    // Stays true without the model, so values show blank rather than out of scope.
    bool inScope_ = true;
};

// ---- the "v2.00" stream

void PutLe32(std::vector<std::uint8_t> &b, std::uint32_t v) {
    // Little-endian: 0x12345678 goes out as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        b.push_back(std::uint8_t(v >> (8 * i)));
}

void PutString(std::vector<std::uint8_t> &b, const std::string &s) {
    // A length byte then the bytes; names longer than 255 are cut to 255.
    const std::size_t n = std::min<std::size_t>(s.size(), 255);
    b.push_back(std::uint8_t(n));
    b.insert(b.end(), s.begin(), s.begin() + std::ptrdiff_t(n));
}

// A member's offset field. A bit-field's layout rides in the top byte, above its offset (24 bits at
// most): the stream keeps the shape every reader of the file knows, and a bit-field read back keeps its
// own bits (guards against it showing its whole bytes, or a bit).
std::uint32_t MemberOffsetField(const WatchElementType &e) {
    // Offset 0x10 of a bit-field with layout 0x92 is stored as 0x92000010; any other member's
    // offset is stored whole.
    return e.TypeCode == LT_BIT_FIELD ? (e.Offset & 0xFFFFFF) | (e.Descriptor & 0xFF) << 24 : e.Offset;
}

void SetMemberOffset(WatchElementType &e, std::uint32_t field) {
    // Reverses MemberOffsetField: 0x92000010 gives offset 0x10 and layout 0x92 for a bit-field.
    // The type code must be set first, as Decoder does.
    e.Offset = e.TypeCode == LT_BIT_FIELD ? field & 0xFFFFFF : field;
    if (e.TypeCode == LT_BIT_FIELD) e.Descriptor = field >> 24;
}

// Writes a descriptor tree in pre-order, each node right after its parent's fields, the order
// Decoder reads back.
class Encoder {
  public:
    Encoder(const LegacyWatchLists &l, std::vector<std::uint8_t> &b) : l_(l), b_(b) {}

    void descriptor(std::uint8_t code, std::uint32_t d, unsigned depth = 0) {
        // Nodes deeper than MaxWatchNesting are not written.
        if (depth > MaxWatchNesting) return;
        if (code == T_POINTERS && d < l_.WatchTypes.size()) {
            const WatchPointerType &p = l_.WatchTypes[d];
            // Pointer: tag 0x23, size, target code, space, unfold flag, the writer's target index,
            // then the target's own tree.
            b_.insert(b_.end(), {0x23, p.Size, p.TargetCode, p.Space, p.Expanded});
            PutLe32(b_, p.TargetDescriptor);
            if (Described(p.TargetCode)) descriptor(p.TargetCode, p.TargetDescriptor, depth + 1);
        } else if (code == T_ARRAYS && d < l_.WatchArrays.size()) {
            const WatchArrayType &a = l_.WatchArrays[d];
            // Array: tag 0x22, a dimension count byte and the dimensions, element code and size,
            // flags and rows each after a count, then one tree per element descriptor. Formats are
            // not written.
            b_.push_back(0x22);
            b_.push_back(std::uint8_t(a.Dimensions.size()));
            for (std::uint32_t dim : a.Dimensions)
                PutLe32(b_, dim);
            b_.push_back(a.ElementCode);
            PutLe32(b_, a.ElementSize);
            PutLe32(b_, std::uint32_t(a.ExpandedFlags.size()));
            b_.insert(b_.end(), a.ExpandedFlags.begin(), a.ExpandedFlags.end());
            PutLe32(b_, std::uint32_t(a.Rows.size()));
            for (std::uint32_t r : a.Rows)
                PutLe32(b_, r);
            for (std::uint32_t e : a.Descriptors)
                descriptor(a.ElementCode, e, depth + 1);
        } else if (code == T_STRUCTURE && d < l_.WatchStructures.size()) {
            const WatchStructureType &s = l_.WatchStructures[d];
            // Structure: tag 0x24, tag name, size, flags and rows each after a count, then each
            // member as tag 0x25, name, type code, offset field and, for a described type, its
            // tree.
            b_.push_back(0x24);
            PutString(b_, s.TagName);
            PutLe32(b_, s.Size);
            PutLe32(b_, std::uint32_t(s.ExpandedFlags.size()));
            b_.insert(b_.end(), s.ExpandedFlags.begin(), s.ExpandedFlags.end());
            PutLe32(b_, std::uint32_t(s.Rows.size()));
            for (std::uint32_t r : s.Rows)
                PutLe32(b_, r);
            for (const WatchElementType &e : s.Elements) {
                b_.push_back(0x25);
                PutString(b_, e.Name);
                b_.push_back(e.TypeCode);
                PutLe32(b_, MemberOffsetField(e));
                if (Described(e.TypeCode)) descriptor(e.TypeCode, e.Descriptor, depth + 1);
            }
        }
    }

  private:
    const LegacyWatchLists &l_;
    std::vector<std::uint8_t> &b_;
};

class Decoder {
  public:
    Decoder(ByteCursor &c, LegacyWatchLists &l) : c_(c), l_(l) {}

    // One descriptor of the expected kind; false when the stream breaks a rule.
    bool descriptor(std::uint8_t code, std::uint32_t &d, unsigned depth) {
        // count_ counts descriptors within one watch; DecodeLegacyWatches resets it before each
        // watch.
        if (depth > MaxWatchNesting || ++count_ > MaxWatchDescriptors) return false;
        const std::uint8_t tag = c_.u8();
        if (c_.truncated()) return false;
        // The tag must be the one for the expected kind; a mismatch, or a kind without a
        // descriptor, refuses the stream.
        if (code == T_POINTERS && tag == 0x23) {
            WatchPointerType p;
            p.Size = c_.u8();
            p.TargetCode = c_.u8();
            p.Space = c_.u8();
            p.Expanded = c_.u8();
            p.TargetDescriptor = c_.le32(); // the writer's index; a described target gets its own below
            if (c_.truncated()) return false;
            d = std::uint32_t(l_.WatchTypes.size());
            l_.WatchTypes.push_back(p);
            std::uint32_t target = 0;
            if (Described(p.TargetCode)) {
                if (!descriptor(p.TargetCode, target, depth + 1)) return false;
                l_.WatchTypes[d].TargetDescriptor = target;
            }
            return true;
        }
        if (code == T_ARRAYS && tag == 0x22) {
            WatchArrayType a;
            const std::uint8_t n = c_.u8();
            // Counts are checked against the bytes left before anything is resized: dimensions
            // take 4 bytes each, flags 1, rows 4.
            if (n == 0 || std::size_t(n) * 4 > c_.remaining()) return false;
            for (unsigned k = 0; k < n; ++k)
                a.Dimensions.push_back(c_.le32());
            a.ElementCode = c_.u8();
            a.ElementSize = c_.le32();
            const std::uint64_t nodes = ArrayNodeCount(a.Dimensions);
            const std::uint32_t m = c_.le32();
            // The flag count must equal the node count the dimensions give: {2, 3, 4} needs
            // exactly 32 flags and then 32 rows.
            if (c_.truncated() || nodes > MaxArrayNodes || m != nodes || m > c_.remaining()) return false;
            a.ExpandedFlags.resize(m);
            for (std::uint8_t &f : a.ExpandedFlags)
                f = c_.u8();
            const std::uint32_t k = c_.le32();
            if (c_.truncated() || k != m || std::uint64_t(k) * 4 > c_.remaining()) return false;
            for (std::uint32_t i = 0; i < k; ++i)
                a.Rows.push_back(c_.le32());
            // Formats are not in the stream and start at zero.
            a.Formats.assign(m, 0);
            d = std::uint32_t(l_.WatchArrays.size());
            l_.WatchArrays.push_back(std::move(a));
            if (l_.WatchArrays[d].ElementCode == T_POINTERS || l_.WatchArrays[d].ElementCode == T_STRUCTURE) {
                const std::uint64_t elements = Product(l_.WatchArrays[d].Dimensions, 0);
                // One element tree follows for each element, and all must fit within
                // MaxWatchDescriptors.
                if (elements + count_ > MaxWatchDescriptors) return false;
                for (std::uint64_t e = 0; e < elements; ++e) {
                    std::uint32_t ed = 0;
                    if (!descriptor(l_.WatchArrays[d].ElementCode, ed, depth + 1)) return false;
                    l_.WatchArrays[d].Descriptors.push_back(ed);
                }
            }
            return true;
        }
        if (code == T_STRUCTURE && tag == 0x24) {
            WatchStructureType s;
            s.TagName = c_.name();
            s.Size = c_.le32();
            const std::uint32_t m = c_.le32();
            // The flag count also fixes the member count: m members must follow, each starting
            // with tag 0x25.
            if (c_.truncated() || m > c_.remaining()) return false;
            s.ExpandedFlags.resize(m);
            for (std::uint8_t &f : s.ExpandedFlags)
                f = c_.u8();
            const std::uint32_t k = c_.le32();
            if (c_.truncated() || k != m || std::uint64_t(k) * 4 > c_.remaining()) return false;
            for (std::uint32_t i = 0; i < k; ++i)
                s.Rows.push_back(c_.le32());
            d = std::uint32_t(l_.WatchStructures.size());
            l_.WatchStructures.push_back(std::move(s));
            for (std::uint32_t i = 0; i < m; ++i) {
                if (c_.u8() != 0x25) return false;
                WatchElementType e;
                e.Name = c_.name();
                e.TypeCode = c_.u8();
                // The type code is read first because the offset field is split only for
                // bit-fields.
                SetMemberOffset(e, c_.le32());
                if (c_.truncated()) return false;
                if (Described(e.TypeCode) && !descriptor(e.TypeCode, e.Descriptor, depth + 1)) return false;
                l_.WatchStructures[d].Elements.push_back(e);
            }
            return true;
        }
        // On refusal the lists may hold what was pushed so far; DecodeLegacyWatches restores the
        // lists saved before the watch.
        return false;
    }

    void resetCount() { count_ = 0; }

  private:
    ByteCursor &c_;
    LegacyWatchLists &l_;
    std::size_t count_ = 0;
};

} // namespace

// All nodes of an array: sub-array nodes of every level but the last, then the elements. {2, 3, 4}
// has 2 * 4 = 8 sub-array nodes plus 24 elements, 32 in all; a one-dimensional [5] has just its 5
// elements; no dimensions gives 0. The sum saturates at MaxArrayNodes + 1.
std::uint64_t ArrayNodeCount(const std::vector<std::uint32_t> &d) {
    if (d.empty()) return 0;
    const std::uint64_t elements = Product(d, 0);
    if (d.size() == 1) return elements;
    const std::uint64_t subArrays = std::uint64_t(d[0]) * SubtreeSize(d, 1);
    return std::min<std::uint64_t>(subArrays + elements, MaxArrayNodes + 1);
}

std::uint64_t SubArrayNode(const std::vector<std::uint32_t> &d, unsigned level, std::uint64_t parentNode,
                           std::uint64_t i) {
    // True pre-order (the same numbers up to three dimensions): a product of (dimension + 1) strides
    // would make nodes of four or more dimensions share one flag and row.
    const std::uint64_t base = level == 1 ? 0 : parentNode + 1;
    // For {2, 3, 4}: level-1 [1] is 0 + 1 * 4 = 4; under it, level-2 [2] is 4 + 1 + 2 * 1 = 7, so
    // nodes 0 to 7 cover both levels in pre-order.
    return base + i * SubtreeSize(d, level);
}

namespace {

// Locations in registers, on a stack or in the overlay segment hold a local's value only while its
// function runs.
bool BoundToFunction(std::uint8_t space, std::uint32_t address) {
    // With an overlay segment at 0x30 of size 0x10, DATA address 0x35 is bound and 0x40 is not.
    const bool framed = space == MS_REGISTERS || space == MS_IDATA_STACK || space == MS_PDATA_STACK ||
                        space == MS_XDATA_STACK;
    const bool overlaid = (space == MS_DATA || space == MS_IDATA) && ReentrantStackInfo.OsegSize > 0 &&
                          address >= ReentrantStackInfo.OsegStart &&
                          address < ReentrantStackInfo.OsegStart + ReentrantStackInfo.OsegSize;
    return framed || overlaid;
}

// The code range the watch holds its value in, and the function its spare fields name in the watch
// file, so that a reopened watch binds to that function's local only; readers that know nothing of
// them carry them through unchanged.
void SetScope(WatchSymbolType &w, const LegacyScope &scope) {
    // A CodeEnd of 0 means no range: ScopeEnd 0 leaves the watch always in scope. Otherwise the
    // range is half-open with CodeEnd inclusive: 0x100 to 0x1FF gives ScopeStart 0x100 and
    // ScopeEnd 0x200.
    w.ScopeStart = scope.CodeEnd == 0 ? 0 : scope.CodeStart;
    w.ScopeEnd = scope.CodeEnd == 0 ? 0 : scope.CodeEnd + 1;
    // Spares the caller gives win; failing those, the range itself goes into the spares; with
    // neither, the spares read from a file stay.
    if (scope.Spares != WatchSpares{}) {
        w.Spare1 = scope.Spares.Spare1;
        w.Spare2 = scope.Spares.Spare2;
    } else if (scope.CodeEnd != 0) {
        w.Spare1 = w.ScopeStart;
        w.Spare2 = w.ScopeEnd;
    }
}

// An empty range: no PC is in it.
void SetNeverInScope(WatchSymbolType &w) {
    // ScopeEnd is not 0, so the always-in-scope case does not apply, and no PC is both at least
    // 0xFFFFFFFF and below it.
    w.ScopeStart = w.ScopeEnd = 0xFFFFFFFF;
}

// A watch whose type is another now: a format or an unfolding of the old type may not be one the new
// type offers, so it shows in the default format, folded, as a structure member does.
void StartAnew(WatchSymbolType &w) {
    w.DisplayFormat = AS_DEFAULT;
    w.Expanded = 0;
}

// What the type copies of one watch, and those of a whole list read from a file, may weigh: one for
// each descriptor, member and array node. A file names a symbol in a few bytes, and each of its
// watches of a large type would copy all of it.
constexpr std::size_t MaxCopyWeight = std::size_t(8) << 20;

// Failed: the type cannot be copied (bad index, too deep, too many descriptors); NoRoom: its
// weight exceeds the room left.
enum class TypeCopy { Copied, Failed, NoRoom };

// A copy of a module's type into the lists within `room` (what it takes is taken from it); the lists as
// they were when it cannot be made.
TypeCopy CopyModuleType(const DebugModuleType &module, std::uint8_t code, std::uint32_t index,
                        LegacyWatchLists &lists, std::uint32_t &descriptor, std::size_t &room) {
    // Copies only append, so shrinking the three lists back to these sizes removes all of a failed
    // copy, nested descriptors included.
    const std::size_t pointers = lists.WatchTypes.size(), arrays = lists.WatchArrays.size(),
                      structures = lists.WatchStructures.size();
    DescriptorCopier copier(module, lists, room);
    // A copy that returned true can still have run out of room in a nested part, so full() is
    // checked too; room is updated only on success.
    if (copier.copy(code, index, descriptor) && !copier.full()) {
        room = copier.room();
        return TypeCopy::Copied;
    }
    lists.WatchTypes.resize(pointers);
    lists.WatchArrays.resize(arrays);
    lists.WatchStructures.resize(structures);
    return copier.full() ? TypeCopy::NoRoom : TypeCopy::Failed;
}

// A watch's stored descriptor tree copied from one set of lists into another; the descriptor of the
// copy (NoDescriptor for one the lists do not hold). Deeper than a stream may nest, a node is unknown.
std::uint32_t CopyWatchTree(const LegacyWatchLists &from, std::uint8_t code, std::uint32_t d,
                            LegacyWatchLists &to, unsigned depth = 0) {
    // Children are copied before their parent is pushed, so the parent lands after its subtree and
    // takes the last index; each descriptor index is rewritten for `to`.
    const bool deeper = depth < MaxWatchNesting;
    if (code == T_POINTERS && d < from.WatchTypes.size()) {
        WatchPointerType p = from.WatchTypes[d];
        // At the nesting limit a described target or member becomes unknown instead of being
        // copied.
        if (Described(p.TargetCode) && deeper)
            p.TargetDescriptor = CopyWatchTree(from, p.TargetCode, p.TargetDescriptor, to, depth + 1);
        else if (Described(p.TargetCode))
            p.TargetCode = LT_UNKNOWN;
        to.WatchTypes.push_back(p);
        return std::uint32_t(to.WatchTypes.size() - 1);
    }
    if (code == T_ARRAYS && d < from.WatchArrays.size()) {
        WatchArrayType a = from.WatchArrays[d];
        // At the limit an array with element descriptors loses them and its elements become
        // unknown; a scalar array is copied whole.
        if (!deeper && !a.Descriptors.empty()) {
            a.ElementCode = LT_UNKNOWN;
            a.Descriptors.clear();
        }
        for (std::uint32_t &e : a.Descriptors)
            e = CopyWatchTree(from, a.ElementCode, e, to, depth + 1);
        to.WatchArrays.push_back(std::move(a));
        return std::uint32_t(to.WatchArrays.size() - 1);
    }
    if (code == T_STRUCTURE && d < from.WatchStructures.size()) {
        WatchStructureType s = from.WatchStructures[d];
        for (WatchElementType &e : s.Elements) {
            if (!Described(e.TypeCode)) continue;
            if (deeper)
                e.Descriptor = CopyWatchTree(from, e.TypeCode, e.Descriptor, to, depth + 1);
            else
                e.TypeCode = LT_UNKNOWN;
        }
        to.WatchStructures.push_back(std::move(s));
        return std::uint32_t(to.WatchStructures.size() - 1);
    }
    // A kind without descriptors, or an index past its list, gives NoDescriptor.
    return NoDescriptor;
}

// The unfoldings, rows and formats of a stored tree carried over to a new copy of the watch's type,
// node by node where the two agree: a pointer's target of one kind, an array's nodes where its
// dimensions are the same (a one-dimensional array's first elements where only its size changed), a
// structure's members of one name and type. Whatever the type no longer has is left behind, and new
// nodes come folded.
void CarryWatchTree(const LegacyWatchLists &from, std::uint8_t code, std::uint32_t oldD, LegacyWatchLists &to,
                    std::uint32_t newD, unsigned depth = 0) {
    // Nesting is bounded as in the stream. A pointer carries its unfolding, row and format only
    // when the target kinds match.
    if (depth > MaxWatchNesting) return;
    if (code == T_POINTERS && oldD < from.WatchTypes.size() && newD < to.WatchTypes.size()) {
        const WatchPointerType &old = from.WatchTypes[oldD];
        WatchPointerType &now = to.WatchTypes[newD];
        if (old.TargetCode != now.TargetCode) return;
        now.Expanded = old.Expanded;
        now.Row = old.Row;
        now.DisplayFormat = old.DisplayFormat;
        if (Described(now.TargetCode))
            CarryWatchTree(from, now.TargetCode, old.TargetDescriptor, to, now.TargetDescriptor, depth + 1);
    } else if (code == T_ARRAYS && oldD < from.WatchArrays.size() && newD < to.WatchArrays.size()) {
        const WatchArrayType &old = from.WatchArrays[oldD];
        WatchArrayType &now = to.WatchArrays[newD];
        // Arrays carry over only with the same element kind and either the same dimensions or one
        // dimension on both sides; an old [10] becoming [5] carries elements 0 to 4.
        const bool same = old.Dimensions == now.Dimensions;
        if (old.ElementCode != now.ElementCode ||
            (!same && (old.Dimensions.size() != 1 || now.Dimensions.size() != 1)))
            return;
        // One dimension: node k is element k.
        const std::size_t nodes = std::min({old.ExpandedFlags.size(), old.Rows.size(), old.Formats.size(),
                                            now.ExpandedFlags.size(), now.Rows.size(), now.Formats.size()});
        for (std::size_t k = 0; k < nodes; ++k) {
            now.ExpandedFlags[k] = old.ExpandedFlags[k];
            now.Rows[k] = old.Rows[k];
            now.Formats[k] = old.Formats[k];
        }
        // Element subtrees carry pairwise for the elements both copies have.
        const std::size_t elements = std::min(old.Descriptors.size(), now.Descriptors.size());
        for (std::size_t e = 0; e < elements; ++e)
            CarryWatchTree(from, now.ElementCode, old.Descriptors[e], to, to.WatchArrays[newD].Descriptors[e],
                           depth + 1);
    } else if (code == T_STRUCTURE && oldD < from.WatchStructures.size() &&
               newD < to.WatchStructures.size()) {
        const WatchStructureType &old = from.WatchStructures[oldD];
        std::map<std::string, std::size_t> members; // the first of each name
        for (std::size_t j = 0; j < old.Elements.size(); ++j)
            members.try_emplace(old.Elements[j].Name, j);
        for (std::size_t k = 0; k < to.WatchStructures[newD].Elements.size(); ++k) {
            WatchStructureType &now = to.WatchStructures[newD];
            // Members match by name, taking the first old member of that name; one whose type code
            // differs keeps its new state.
            const auto found = members.find(now.Elements[k].Name);
            if (found == members.end()) continue;
            const std::size_t j = found->second;
            const WatchElementType &was = old.Elements[j];
            if (was.TypeCode != now.Elements[k].TypeCode) continue;
            if (j < old.ExpandedFlags.size() && k < now.ExpandedFlags.size())
                now.ExpandedFlags[k] = old.ExpandedFlags[j];
            if (j < old.Rows.size() && k < now.Rows.size()) now.Rows[k] = old.Rows[j];
            now.Elements[k].DisplayFormat = was.DisplayFormat;
            if (Described(was.TypeCode))
                CarryWatchTree(from, was.TypeCode, was.Descriptor, to, now.Elements[k].Descriptor, depth + 1);
        }
    }
}

// Without the program's symbols a watch keeps its stored place; a local whose place holds its value
// only while its function runs is never in scope then, no function saying when.
void KeepStoredPlace(WatchSymbolType &w) {
    // A fixed place gets no range, so the watch is always in scope, and its stored spares stay
    // because SetScope gets neither spares nor a range.
    if (BoundToFunction(w.Space, w.Address))
        SetNeverInScope(w);
    else
        SetScope(w, {});
}

// The watches of a file as the program loaded now has their symbols (LegacyProgramSymbols). A watch
// whose symbol the program lacks keeps its stored place and types and is never in scope: its place may
// hold another variable now.
class Binder {
  public:
    explicit Binder(const LegacyWatchLists &stored) : stored_(stored) {}

    // Each stored watch is matched in order: first to the functions holding a local of its name at
    // its place, then to a symbol Find gives, otherwise it is kept as lacking. Described watches
    // get descriptors in the new lists.
    LegacyWatchLists bind() {
        for (const WatchSymbolType &w : stored_.WatchList) {
            const std::vector<LegacyWatchSymbol> holders = symbols_.FunctionsHolding(w);
            if (!holders.empty()) {
                follow(w, holders);
                continue;
            }
            const std::optional<LegacyWatchSymbol> found = symbols_.Find(w);
            if (found)
                take(w, *found);
            else
                lack(w);
        }
        return std::move(out_);
    }

  private:
    void lack(const WatchSymbolType &w) {
        // The stored tree is copied so its descriptors index the new lists; the watch keeps its
        // stored place and type.
        WatchSymbolType now = w;
        if (Described(w.TypeCode)) now.Descriptor = CopyWatchTree(stored_, w.TypeCode, w.Descriptor, out_);
        SetNeverInScope(now);
        out_.WatchList.push_back(now);
    }

    void take(const WatchSymbolType &w, const LegacyWatchSymbol &found) {
        const LegacySymbolType &s = *found.Symbol;
        WatchSymbolType now = w;
        // The program's address, space and scope replace the stored ones; a local takes its
        // function's range through LocalScope, any other symbol none.
        now.Address = s.Address;
        now.Space = s.NoAddress ? 0xFF : s.Space;
        SetScope(now, found.Function ? LocalScope(s, *found.Function) : LegacyScope{});
        typeOf(w, found, now.TypeCode, now.Descriptor);
        // A changed type code resets format and unfolding; typeOf carries the stored ones over
        // only when the code matches.
        if (now.TypeCode != w.TypeCode) StartAnew(now);
        out_.WatchList.push_back(now);
    }

    // A local of a file that names no function: in every function that has a local of its name at its
    // place (the place it keeps), that local's type and the function's range; the PC picks one
    // (FollowThePc). A file from another program, or of an earlier version, then shows its locals where
    // the program has them.
    void follow(const WatchSymbolType &w, const std::vector<LegacyWatchSymbol> &holders) {
        WatchSymbolType now = w;
        Copies shared;
        for (const LegacyWatchSymbol &h : holders) {
            // Each holder adds its function's half-open range, ending at CodeEnd + 1 as in
            // SetScope.
            WatchFunctionLocal local{h.Function->CodeStart, h.Function->CodeEnd + 1, 0, 0};
            // With `shared`, holders in one module with one type share a single descriptor, and so
            // share its unfoldings.
            typeOf(w, h, local.TypeCode, local.Descriptor, &shared);
            now.Functions.push_back(local);
        }
        // The first holder's type stands until FollowThePc finds the PC in one of the functions;
        // until then the watch is out of scope.
        now.TypeCode = now.Functions.front().TypeCode;
        now.Descriptor = now.Functions.front().Descriptor;
        if (now.TypeCode != w.TypeCode) StartAnew(now);
        SetNeverInScope(now);
        out_.WatchList.push_back(now);
    }

    // Copies of module types by module, type code and index.
    using Copies = std::map<std::tuple<std::size_t, std::uint8_t, std::uint32_t>, std::uint32_t>;

    // The type of the symbol found for the stored watch w: a copy of the module's type (with `shared`,
    // one of each type for all the functions of a following local), the unfoldings of w carried over
    // where the type code is w's; the code LT_UNKNOWN (shown "?") for a type that cannot be copied.
    void typeOf(const WatchSymbolType &w, const LegacyWatchSymbol &found, std::uint8_t &code,
                std::uint32_t &descriptor, Copies *shared = nullptr) {
        const LegacySymbolType &s = *found.Symbol;
        code = s.TypeCode;
        // An undescribed type keeps descriptor 0.
        descriptor = 0;
        if (!Described(code)) return;
        const auto key = std::make_tuple(found.Module, s.TypeCode, s.TypeIndex);
        if (shared != nullptr) {
            if (const auto copied = shared->find(key); copied != shared->end()) {
                descriptor = copied->second;
                return;
            }
        }
        // Once a copy has found no room, later ones are not tried and become unknown; the room is
        // shared by the whole file.
        const TypeCopy copy =
            full_ ? TypeCopy::NoRoom
                  : CopyModuleType(ModuleTable[found.Module], code, s.TypeIndex, out_, descriptor, room_);
        full_ = copy == TypeCopy::NoRoom;
        if (copy != TypeCopy::Copied) {
            code = LT_UNKNOWN;
            descriptor = 0;
            return;
        }
        // Guards against the old type's rows, flags and formats laid on a descriptor of another kind.
        if (code == w.TypeCode) CarryWatchTree(stored_, w.TypeCode, w.Descriptor, out_, descriptor);
        if (shared != nullptr) shared->emplace(key, descriptor);
    }

    const LegacyWatchLists &stored_;
    const LegacyProgramSymbols symbols_;
    LegacyWatchLists out_;
    // One weight budget for all watches of a loaded file.
    std::size_t room_ = MaxCopyWeight;
    bool full_ = false; // once a copy found no room, no more is tried
};

} // namespace

LegacyScope LocalScope(const LegacySymbolType &s, const DebugBlockType &function) {
    // A function without a code range gives no range; a local at a fixed place is always in scope
    // but keeps the function's spares, so a saved file still names the function.
    if (function.CodeEnd == 0) return {};
    if (!BoundToFunction(s.Space, s.Address)) return {0, 0, SparesOf(function)};
    return {function.CodeStart, function.CodeEnd, SparesOf(function)};
}

bool LegacyWatchInScope(const WatchSymbolType &watch) {
    // ScopeEnd 0 means always in scope; otherwise the PC must lie in [ScopeStart, ScopeEnd): with
    // 0x100 and 0x200, PC 0x1FF is in scope and 0x200 is not.
    return watch.ScopeEnd == 0 || (CpuState.Pc >= watch.ScopeStart && CpuState.Pc < watch.ScopeEnd);
}

void FollowThePc(WatchSymbolType &watch) {
    // A watch without a function list keeps its scope.
    if (watch.Functions.empty()) return;
    // The first function whose range holds the PC gives the type and range; none leaves an empty
    // range.
    for (const WatchFunctionLocal &f : watch.Functions) {
        if (CpuState.Pc < f.CodeStart || CpuState.Pc >= f.CodeEnd) continue;
        if (f.TypeCode != watch.TypeCode) StartAnew(watch);
        watch.TypeCode = f.TypeCode;
        watch.Descriptor = f.Descriptor;
        watch.ScopeStart = f.CodeStart;
        watch.ScopeEnd = f.CodeEnd;
        return;
    }
    SetNeverInScope(watch);
}

void AddLegacyWatch(std::size_t module, const LegacySymbolType &symbol, bool local, LegacyScope scope) {
    // An out-of-range module adds nothing.
    if (module >= ModuleTable.size()) return;
    WatchSymbolType w;
    w.Name = symbol.Name;
    w.Address = symbol.Address;
    w.Space = symbol.NoAddress ? 0xFF : symbol.Space;
    w.TypeCode = symbol.TypeCode;
    w.Local = local;
    // A global's spares come from its module symbol; a local's come with the scope passed in.
    if (!local) scope.Spares = SparesOf(ModuleTable[module], symbol);
    SetScope(w, scope);
    // Each watch added here gets the full weight; a type that cannot be copied still adds the
    // watch, with the unknown type.
    std::size_t room = MaxCopyWeight;
    if (Described(symbol.TypeCode) && CopyModuleType(ModuleTable[module], symbol.TypeCode, symbol.TypeIndex,
                                                     LegacyWatches, w.Descriptor, room) != TypeCopy::Copied)
        w.TypeCode = LT_UNKNOWN;
    LegacyWatches.WatchList.push_back(w);
}

std::vector<LegacyWatchRow> BuildLegacyWatchRows(char decimalSeparator, bool fetchFromBoard) {
    // The build also writes each shown node's row number into LegacyWatches, which the lookups by
    // row then use.
    return RowBuilder(LegacyWatches, decimalSeparator, fetchFromBoard).build();
}

std::vector<LegacyWatchValue> LegacyWatchValues(char decimalSeparator) {
    std::vector<LegacyWatchValue> values;
    RowBuilder builder(LegacyWatches, decimalSeparator);
    // Only top-level scalar and pointer watches are listed, under the row numbers of the last
    // build; without the model their in-scope values come back blank.
    for (std::uint32_t w = 0; w < LegacyWatches.WatchList.size(); ++w) {
        WatchSymbolType &watch = LegacyWatches.WatchList[w];
        FollowThePc(watch);
        if (watch.TypeCode <= T_FLOAT || watch.TypeCode == T_POINTERS)
            values.push_back({watch.Row, builder.watchValue(w)});
    }
    return values;
}

namespace {

// The element nodes of an array watch reached through its unfolded sub-array nodes.
void MatchArrayElements(const WatchArrayType &a, unsigned level, std::uint64_t parentNode,
                        std::uint64_t firstElement, std::uint32_t row, std::uint32_t watch,
                        std::uint32_t descriptor, LegacyWatchItem &found) {
    const std::size_t n = a.Dimensions.size();
    const std::uint32_t count = a.Dimensions[level - 1];
    // Element nodes start after all sub-array nodes, as in arrayLevel; only sub-arrays whose flag
    // is set are descended, matching the rows that were shown.
    const std::uint64_t elementsFrom = ArrayNodeCount(a.Dimensions) - Product(a.Dimensions, 0);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (level < n) {
            const std::uint64_t node = SubArrayNode(a.Dimensions, level, parentNode, i);
            if (node >= a.ExpandedFlags.size()) return;
            if (a.ExpandedFlags[node])
                MatchArrayElements(a, level + 1, node, (firstElement + i) * a.Dimensions[level], row, watch,
                                   descriptor, found);
            continue;
        }
        const std::uint64_t node = elementsFrom + firstElement + i;
        if (node >= a.Rows.size()) return;
        // A later match overwrites an earlier one.
        if (a.Rows[node] == row) found = {LegacyItemKind::ArrayNode, watch, descriptor, std::uint32_t(node)};
    }
}

} // namespace

// The item whose node was shown on `row`, or the default item. Only rows one level under an
// unfolded watch are searched: its array elements, its members or its pointer target; a later
// match replaces an earlier one.
LegacyWatchItem LegacyItemAtRow(std::uint32_t row) {
    const LegacyWatchLists &l = LegacyWatches;
    LegacyWatchItem found;
    for (std::uint32_t w = 0; w < l.WatchList.size(); ++w) {
        const WatchSymbolType &watch = l.WatchList[w];
        const std::uint32_t d = watch.Descriptor;
        if (watch.Row == row) {
            found = {LegacyItemKind::Watch, w, d, 0};
        } else if (watch.Expanded) {
            if (watch.TypeCode == T_ARRAYS && d < l.WatchArrays.size() &&
                !l.WatchArrays[d].Dimensions.empty()) {
                MatchArrayElements(l.WatchArrays[d], 1, 0, 0, row, w, d, found);
            } else if (watch.TypeCode == T_STRUCTURE && d < l.WatchStructures.size()) {
                const WatchStructureType &s = l.WatchStructures[d];
                for (std::uint32_t k = 0; k < s.Rows.size() && k < s.Elements.size(); ++k)
                    if (s.Rows[k] == row) found = {LegacyItemKind::Member, w, d, k};
            } else if (watch.TypeCode == T_POINTERS && d < l.WatchTypes.size() &&
                       l.WatchTypes[d].Row == row) {
                found = {LegacyItemKind::PointerTarget, w, d, 0};
            }
        }
    }
    return found;
}

bool ToggleLegacyRow(std::uint32_t row) {
    // Row 0 is never a shown row, since rows count from 1.
    if (row == 0) return false;
    bool changed = false;
    LegacyWatchLists &l = LegacyWatches;
    // Every node of any list whose recorded row equals `row` flips, nodes left out of the last
    // build with an old row number included.
    for (WatchSymbolType &w : l.WatchList)
        if (w.Row == row) {
            w.Expanded = !w.Expanded;
            changed = true;
        }
    for (WatchArrayType &a : l.WatchArrays)
        for (std::size_t n = 0; n < a.Rows.size() && n < a.ExpandedFlags.size(); ++n)
            if (a.Rows[n] == row) {
                a.ExpandedFlags[n] = !a.ExpandedFlags[n];
                changed = true;
            }
    for (WatchStructureType &s : l.WatchStructures)
        for (std::size_t k = 0; k < s.Rows.size() && k < s.ExpandedFlags.size(); ++k)
            if (s.Rows[k] == row) {
                s.ExpandedFlags[k] = !s.ExpandedFlags[k];
                changed = true;
            }
    for (WatchPointerType &p : l.WatchTypes)
        if (p.Row == row) {
            p.Expanded = !p.Expanded;
            changed = true;
        }
    return changed;
}

void DeleteLegacyRow(std::uint32_t row) {
    std::vector<WatchSymbolType> &list = LegacyWatches.WatchList;
    // Removes only top-level watches, each whose row matches; row 0 removes nothing. Their
    // descriptors stay in the lists.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const WatchSymbolType &w) { return row != 0 && w.Row == row; }),
               list.end());
}

std::uint8_t LegacyItemType(const LegacyWatchItem &item) {
    const LegacyWatchLists &l = LegacyWatches;
    switch (item.Kind) {
    case LegacyItemKind::Watch:
        // 0xFF for an item whose indices fall outside the lists, and for kind None, which
        // sub-array rows carry.
        return item.Watch < l.WatchList.size() ? l.WatchList[item.Watch].TypeCode : 0xFF;
    case LegacyItemKind::ArrayNode:
        return item.Descriptor < l.WatchArrays.size() ? l.WatchArrays[item.Descriptor].ElementCode : 0xFF;
    case LegacyItemKind::Member:
        return item.Descriptor < l.WatchStructures.size() &&
                       item.Node < l.WatchStructures[item.Descriptor].Elements.size()
                   ? l.WatchStructures[item.Descriptor].Elements[item.Node].TypeCode
                   : 0xFF;
    case LegacyItemKind::PointerTarget:
        return item.Descriptor < l.WatchTypes.size() ? l.WatchTypes[item.Descriptor].TargetCode : 0xFF;
    default:
        return 0xFF;
    }
}

namespace {
std::uint8_t *LegacyFormatOf(const LegacyWatchItem &item) {
    // An item's format byte: on the watch, in the array's per-node Formats, on the structure's
    // member, or on the pointer descriptor for its target; nullptr when the indices are outside
    // the lists.
    LegacyWatchLists &l = LegacyWatches;
    switch (item.Kind) {
    case LegacyItemKind::Watch:
        return item.Watch < l.WatchList.size() ? &l.WatchList[item.Watch].DisplayFormat : nullptr;
    case LegacyItemKind::ArrayNode:
        return item.Descriptor < l.WatchArrays.size() &&
                       item.Node < l.WatchArrays[item.Descriptor].Formats.size()
                   ? &l.WatchArrays[item.Descriptor].Formats[item.Node]
                   : nullptr;
    case LegacyItemKind::Member:
        return item.Descriptor < l.WatchStructures.size() &&
                       item.Node < l.WatchStructures[item.Descriptor].Elements.size()
                   ? &l.WatchStructures[item.Descriptor].Elements[item.Node].DisplayFormat
                   : nullptr;
    case LegacyItemKind::PointerTarget:
        return item.Descriptor < l.WatchTypes.size() ? &l.WatchTypes[item.Descriptor].DisplayFormat : nullptr;
    default:
        return nullptr;
    }
}
} // namespace

bool SetLegacyFormat(const LegacyWatchItem &item, std::uint8_t format) {
    const std::uint8_t code = LegacyItemType(item);
    std::uint8_t *f = LegacyFormatOf(item);
    // Only the types from signed char to float take a format, bits not; binary only for the byte
    // and int types up to T_UINT.
    if (!f || code < T_SCHAR || code > T_FLOAT || format > AS_BIN) return false;
    if (format == AS_BIN && code > T_UINT) return false;
    *f = format;
    return true;
}

std::uint8_t LegacyFormat(const LegacyWatchItem &item) {
    const std::uint8_t *f = LegacyFormatOf(item);
    return f ? *f : std::uint8_t(AS_DEFAULT);
}

bool CycleLegacyFormat(const LegacyWatchItem &item) {
    const std::uint8_t code = LegacyItemType(item);
    std::uint8_t *f = LegacyFormatOf(item);
    if (!f || code < T_SCHAR || code > T_FLOAT) return false;
    *f = *f == AS_DEFAULT ? AS_HEX : *f == AS_HEX && code <= T_UINT ? AS_BIN : AS_DEFAULT;
    return true;
}

std::vector<std::uint8_t> EncodeLegacyWatches(const LegacyWatchLists &l) {
    // A 0x20 header with "v2.00", then per watch tag 0x21 and its fields, followed by its
    // descriptor tree when its type is described. Spares are written; the scope range and the
    // function list are not.
    std::vector<std::uint8_t> b{0x20};
    PutString(b, "v2.00");
    Encoder encoder(l, b);
    for (const WatchSymbolType &w : l.WatchList) {
        b.push_back(0x21);
        PutString(b, w.Name);
        PutLe32(b, w.Address);
        b.insert(b.end(), {w.Space, w.TypeCode, w.Local});
        PutLe32(b, w.Spare1);
        PutLe32(b, w.Spare2);
        b.insert(b.end(), {w.DisplayFormat, w.Expanded});
        PutLe32(b, w.Row);
        if (Described(w.TypeCode)) encoder.descriptor(w.TypeCode, w.Descriptor);
    }
    return b;
}

bool DecodeLegacyWatches(std::span<const std::uint8_t> bytes, LegacyWatchLists &out) {
    // Only the first byte is checked up front; a stream that is just the header gives empty lists
    // and true.
    if (bytes.empty() || bytes[0] != 0x20) return false;
    ByteCursor c(bytes);
    LegacyWatchLists l;
    Decoder decoder(c, l);
    while (!c.atEnd()) {
        const std::uint8_t tag = c.u8();
        // Later headers are skipped.
        if (tag == 0x20) {
            c.name();
            continue;
        }
        // An unknown tag ends the list; the watches read so far stay.
        if (tag != 0x21) break;
        // Saved so that a watch failing midway leaves no descriptors behind.
        LegacyWatchLists before = l;
        WatchSymbolType w;
        w.Name = c.name();
        w.Address = c.le32();
        w.Space = c.u8();
        w.TypeCode = c.u8();
        w.Local = c.u8();
        w.Spare1 = c.le32();
        w.Spare2 = c.le32();
        w.DisplayFormat = c.u8();
        w.Expanded = c.u8();
        w.Row = c.le32();
        // Each watch gets the full descriptor count.
        decoder.resetCount();
        if (c.truncated() || (Described(w.TypeCode) && !decoder.descriptor(w.TypeCode, w.Descriptor, 0))) {
            l = std::move(before);
            break;
        }
        l.WatchList.push_back(w);
    }
    out = std::move(l);
    return true;
}

LegacyFileResult LoadWatchList(const std::string &path) {
    const platform::FileBytes file = platform::ReadWholeFile(path, MaxLegacyFileSize);
    // A read that fails changes nothing.
    if (file.Status != platform::ReadStatus::Ok) return LegacyFileResult::Refused;
    LegacyWatchLists lists;
    const bool watchFile = DecodeLegacyWatches(file.Bytes, lists);
    // With symbols, stored watches are rebound; without, they keep their stored places.
    if (LegacyProgramHasSymbols()) {
        lists = Binder(lists).bind();
    } else {
        for (WatchSymbolType &w : lists.WatchList)
            KeepStoredPlace(w);
    }
    // A file without the header leaves the lists empty.
    LegacyWatches = std::move(lists);
    // Refused also when the bytes are not a watch file, after empty lists have replaced the old
    // ones.
    return watchFile ? LegacyFileResult::Loaded : LegacyFileResult::Refused;
}

bool SaveWatchList(const std::string &path) {
    const std::vector<std::uint8_t> b = EncodeLegacyWatches(LegacyWatches);
    // The result of replacing the file's contents with the encoded stream.
    return platform::ReplaceFileContents(
        path, std::string_view(reinterpret_cast<const char *>(b.data()), b.size()));
}

std::string ProjectWatchFileName(const std::string &projectFile) {
    // The file name part, uppercased, up to "VEXO", then "WCH": "testvexo.prj" gives "TESTWCH",
    // and a name without "VEXO" gives just "WCH". The folder is put back unless FolderOf gives "."
    // for a path without '/'.
    std::string name = UpperCase(FileNamePart(projectFile));
    const std::size_t vexo = name.find("VEXO");
    name = (vexo == std::string::npos ? std::string() : name.substr(0, vexo)) + "WCH";
    const std::string folder = FolderOf(projectFile);
    return folder == "." && projectFile.find('/') == std::string::npos ? name : folder + "/" + name;
}

namespace {
// Larger objects are read up to the end of the 24-bit external space.
constexpr std::uint64_t MaxObjectSize = 0x1000000;
} // namespace

WatchedObjectRead WatchedObject(const WatchSymbolType &w) {
    // Only objects in XDATA, PDATA and HDATA are fetched; others get the default read.
    if (w.Space != MS_XDATA && w.Space != MS_PDATA && w.Space != MS_HDATA) return {};
    const LegacyWatchLists &l = LegacyWatches;
    std::uint64_t size = 0;
    switch (w.TypeCode) {
    case T_SCHAR:
    case T_UCHAR:
    case T_SINT:
    case T_UINT:
    case T_SLONG:
    case T_ULONG:
    case T_FLOAT:
        size = ScalarTypeSize(w.TypeCode);
        break;
    case T_POINTERS:
        // Four bytes for any pointer, whatever its declared size.
        size = 4;
        break;
    case T_ARRAYS:
        if (w.Descriptor < l.WatchArrays.size()) {
            const WatchArrayType &a = l.WatchArrays[w.Descriptor];
            size = a.ElementSize;
            for (const std::uint32_t d : a.Dimensions)
                size = std::min(size * d, MaxObjectSize);
        }
        break;
    case T_STRUCTURE:
        if (w.Descriptor < l.WatchStructures.size()) {
            std::uint64_t last = 0;
            for (const WatchElementType &e : l.WatchStructures[w.Descriptor].Elements)
                last = std::max<std::uint64_t>(last, e.Offset);
            // Up to 4 bytes past the last member's offset, not the recorded size: members at 0, 2
            // and 6 give 10 bytes.
            size = std::min(last + 4, MaxObjectSize);
        }
        break;
    default:
        break;
    }
    // The fetch starts at the address EffectiveLocation gives for this address and space.
    return {EffectiveLocation(w.Address, w.Space).Address, std::uint32_t(size)};
}
