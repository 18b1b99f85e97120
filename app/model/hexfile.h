#pragma once
// Readers of program images: Intel HEX (also SDCC's .ihx) and raw binary.
//
// They report instead of showing: a failed read returns the caption and text the user is to see,
// and keeps what was stored before the failure. The program loader shows the message.

#include <cstdint>
#include <functional>
#include <string>

#include "app/model/VexoTypes.h"
#include "platform/bounded_read.h"

inline constexpr const char *HexErrorCaption = "HEX file error";
inline constexpr const char *HexCorruptText =
    "Selected project source file is corrupted or it is not Intel HEX.";
inline constexpr const char *ProgramErrorCaption = "Program source file Error";
inline constexpr const char *ProgramFileMissingText = "The program file do not exists.";

// Largest code address + 1 of the 24-bit cores; images never grow beyond it.
inline constexpr std::size_t MaxCodeImageSize = 0x1000000;
// Largest HEX file read: the whole 24-bit code space in records of 8 data bytes, with CR LF line ends.
inline constexpr std::size_t MaxHexFileSize = std::size_t(64) << 20;

// Takes one data record: its address (U * 0x10000 + address) and its bytes.
using HexRecordSink = std::function<void(uint32_t address, const uint8_t *data, std::size_t count)>;

// Hands each data record to sink in file order, with the checks and messages of ReadHexImage below;
// a failure stops the reading after the records before it were handed over. Callers that pass the
// records on one by one (a target written record by record) read the file with this.
platform::ReadReport ReadHexRecords(const std::string &path, const HexRecordSink &sink,
                                    std::size_t codeSpace = MaxCodeImageSize);

// Reads data (type 00) and extended-address (type 04) records into image, which is not emptied
// first: each byte goes to U * 0x10000 + address, and the image grows to the byte's address
// rounded down to 256, plus 256. Other record types (01, 02, 03, 05 and any above) are passed over, and
// so is text after a record's checksum, up to a ':' that begins a record joined on; the reading goes on
// to the end of the file, so files joined after their end records load whole, and empty lines after the
// last record are passed over, as is a Windows end-of-file mark (0x1A) with nothing but them after it.
// A line that does not start with ':', a record shorter than its byte count, a wrong checksum, an
// extended address above 0xFF, data at or beyond codeSpace or a file whose last record is no end record
// stop with the HEX message; a field that is not hexadecimal with "'xx' is not a valid integer value". A
// file that cannot be read gets the input/output message, one over MaxHexFileSize the HEX message with
// a line saying so. Every byte read is marked as the program's (ProgramCodeMarks).
platform::ReadReport ReadHexImage(const std::string &path, PrgMemType &image,
                                  std::size_t codeSpace = MaxCodeImageSize);

// True when a failed read stopped with the HEX message at a damaged line or record: the records before
// it were read and stay. False for a file that was not read at all (it could not be opened, or is over
// MaxHexFileSize), for a field that is no number, and for a read that succeeded.
bool StoppedAtADamagedRecord(const platform::ReadReport &report);

// Empties image and reads the file into it from address 0; the length is rounded up to a multiple
// of 1024. A file larger than the 24-bit code space is refused and leaves image unchanged. The file's
// bytes are marked as the program's (ProgramCodeMarks), not the rounding after them.
platform::ReadReport ReadBinImage(const std::string &path, PrgMemType &image);
