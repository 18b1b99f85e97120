#pragma once
// Whole-file reads with a size bound, for every reader of outside input. Only regular files are
// opened: a directory, FIFO or device is refused from its file status, so a FIFO can never block a
// read. A file over the bound is refused before anything is read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform {

enum class ReadStatus { Ok, Missing, NotRegularFile, Unreadable, TooBig };

struct FileBytes {
    ReadStatus Status = ReadStatus::Ok;
    int Error = 0; // errno of a file that could not be opened or read
    std::vector<std::uint8_t> Bytes;
};

// The whole file, when it holds at most maxBytes bytes.
FileBytes ReadWholeFile(const std::string &path, std::size_t maxBytes);
// At most the first n bytes of the file, whatever its length (never TooBig).
FileBytes ReadFileHead(const std::string &path, std::size_t n);

// The input/output error text of a failed read: "Cannot open file "<path>". <reason>".
std::string ReadErrorText(const FileBytes &file, const std::string &path);

// What a reader reports instead of showing it: the caller above shows Caption and Text when !Ok.
struct ReadReport {
    bool Ok = true;
    std::string Caption;
    std::string Text;
};

inline ReadReport ReadFailure(std::string caption, std::string text) {
    return {false, std::move(caption), std::move(text)};
}

} // namespace platform
