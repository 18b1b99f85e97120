#pragma once
// The program window's listing: the current bank's whole code memory as assembly lines, with the
// source lines of the debug information as comment lines before the instruction they belong to.
//
// Built in memory by the walk of the listing file (same start points, used up the same way). A line
// is kept as a small record (its address and, for a comment line, a reference into the source
// lines read for this listing); its text is made when asked for, so a view paints only what it
// shows. Two kinds of line:
//   - comment line: four blanks and one source line as the file holds it (tabs kept), UTF-8 (a file
//     that is not valid UTF-8 is read as Latin-1);
//   - instruction line: address text from column 1 ("Bnn:" in front in a banked 8051 project, nn the
//     bank listed), bytes, mnemonic and the whole operand text at the columns of the core:
//     8051 9/19/25, banked 8051 13/25/31, 80390 11/23/29; no trailing blanks.
// Line indexes run from 0 to LineCount() - 1; the last line is always an instruction line.
//
// A running command switches code banks and marks executed instructions on its own thread, so the
// listing never reads the model while it paints: it keeps the images it was given, taken while the
// main thread held the model (no command running, or in a command's hand-over).

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/disasm/DasmOpcodes.h"
#include "app/model/VexoTypes.h"

// What a listing shows of the model at one moment: the current bank's code, its executed marks
// and line records, the breakpoint tables the gutter reads, the bank and the program counter.
struct ProgramImages {
    std::vector<uint8_t> Code;
    std::vector<uint8_t> Marks;
    CommentsTableType LineRecords;
    // The tables themselves (shared): their flags change during a run only through atomic writes,
    // and they are sized only when a program loads.
    BooleanTableType SoftwareBreakpoints;
    BooleanTableType OpcodeBreakpoints;
    uint8_t Bank = 0;
    uint32_t Pc = 0;
};
// Copies the images out of the model; only while the caller holds the model.
ProgramImages TakeProgramImages();

// Text colours of listing lines (RGB): green (0, 128, 0), red (255, 0, 0), navy (0, 0, 128), black.
enum class PrgLineColor : uint8_t { Green, Red, Navy, Black };

class ProgramListing {
  public:
    // Turns a module's SourceFile into the path to open ("" when there is none); the caller gives
    // the debug-information readers' own lookup so both find the same files.
    using SourceResolver = std::function<std::string(const std::string &sourceFile)>;

    explicit ProgramListing(SourceResolver resolve) : resolve_(std::move(resolve)) {}

    // Lists the images' code anew (Architecture and Banking as they are now, the images' bank in
    // the prefix), with their line records and ModuleTable for the comment lines; uses up start
    // points of DasmStartPoints as the walk reaches them. Missing, unreadable or oversized source
    // files give no comment lines; a line record whose module index is past the table or whose line
    // number is 0 or past the file's end gives none either.
    void Build(ProgramImages images);
    // Build of the images taken from the model now (the caller holds the model).
    void Build() { Build(TakeProgramImages()); }
    // Lists the images kept anew (after a start point was added).
    void Rebuild();
    // Newer images of the bank listed: the lines stay, their bytes and marks are the new ones.
    void Refresh(ProgramImages images) { images_ = std::move(images); }

    // What the images kept say.
    uint8_t Bank() const { return images_.Bank; }
    uint32_t Pc() const { return images_.Pc; }
    size_t CodeLength() const { return images_.Code.size(); }
    bool SoftwareBreakpointAt(uint32_t address) const;
    bool OpcodeBreakpointAt(uint32_t address) const;

    int LineCount() const { return int(lines_.size()); }
    bool IsComment(int line) const { return lines_[size_t(line)].Source != kInstruction; }
    // The code address of an instruction line; of a comment line, that of the instruction after it.
    uint32_t LineAddress(int line) const { return lines_[size_t(line)].Address; }
    std::string LineText(int line) const;
    // The colour a line has: comment red; the PC line black; executed (by the marks kept) navy;
    // else green.
    PrgLineColor TextColor(int line, int pcLine) const;

    // The first instruction line of the address, when the listing shows an instruction there.
    std::optional<int> InstructionLineOf(uint32_t address) const;
    // The instruction line of the highest listed address at or below the address (the last line
    // for an address past the last instruction). 0 on an empty listing.
    int LineAtOrBelow(uint32_t address) const;
    // Address of the last listed instruction (0 on an empty listing).
    uint32_t LastListedAddress() const { return lines_.empty() ? 0 : lines_.back().Address; }

    // Bytes held for the lines, and for the source lines read (the text and its line table).
    size_t LineBytes() const { return lines_.capacity() * sizeof(LineRecord); }
    size_t SourceBytes() const { return sourceText_.capacity() + sourceLines_.capacity() * sizeof(TextSpan); }

  private:
    static constexpr uint32_t kInstruction = UINT32_MAX;
    struct LineRecord {
        uint32_t Address;
        uint32_t Source; // index into sourceLines_, or kInstruction
    };
    struct TextSpan {
        size_t Begin;
        size_t Length;
    };
    struct SourceFile {
        uint32_t FirstLine = 0; // index into sourceLines_
        uint32_t Count = 0;
    };

    const SourceFile &FileOfModule(uint16_t module);
    SourceFile ReadSource(const std::string &path);

    SourceResolver resolve_;
    ProgramImages images_;
    std::vector<LineRecord> lines_;
    std::string sourceText_;
    std::vector<TextSpan> sourceLines_;
    std::map<std::string, SourceFile> filesByPath_;
    std::vector<std::optional<SourceFile>> filesByModule_;
    dasm::InstructionSet set_ = dasm::InstructionSet::Mcs51;
    std::string prefix_; // "Bnn:" of a banked 8051 listing
};

// The code address an instruction line shows: the characters from the "0" before the first "x",
// 6 of them on 16-bit cores and 8 on 24-bit cores, read as "0x" and hexadecimal digits. 0 for a
// line without an address.
uint32_t ParseListingAddress(std::string_view line);
