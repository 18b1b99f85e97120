#include "platform/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

FileBytes Failed(ReadStatus status, int error) {
    FileBytes file;
    file.Status = status;
    file.Error = error;
    return file;
}

// Reads up to limit bytes; with refuseLonger a file of more than limit bytes is refused instead.
FileBytes Read(const std::string &path, std::size_t limit, bool refuseLonger) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return Failed(errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing : ReadStatus::Unreadable,
                      errno);
    if (!S_ISREG(status.st_mode))
        return Failed(ReadStatus::NotRegularFile, S_ISDIR(status.st_mode) ? EISDIR : 0);
    if (refuseLonger && static_cast<std::uintmax_t>(status.st_size) > limit)
        return Failed(ReadStatus::TooBig, EFBIG);

    // O_NONBLOCK: should the path have been replaced by a FIFO since the status, the open does not wait.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Failed(ReadStatus::Unreadable, errno);
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return Failed(ReadStatus::NotRegularFile, 0);
    }
    // One byte past the limit tells a file that grew since its status was taken.
    const std::size_t want = refuseLonger ? limit + 1 : limit;
    const auto expected = static_cast<std::size_t>(status.st_size);
    FileBytes file;
    file.Bytes.resize(expected < want ? expected : want);
    std::size_t got = 0;
    for (;;) {
        if (got == file.Bytes.size()) {
            if (got >= want) break;
            file.Bytes.resize(got + (want - got < 65536 ? want - got : 65536));
        }
        const ssize_t n = ::read(fd, file.Bytes.data() + got, file.Bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return Failed(ReadStatus::Unreadable, error);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    file.Bytes.resize(got);
    if (refuseLonger && got > limit) return Failed(ReadStatus::TooBig, EFBIG);
    return file;
}

} // namespace

FileBytes ReadWholeFile(const std::string &path, std::size_t maxBytes) {
    return Read(path, maxBytes, true);
}

FileBytes ReadFileHead(const std::string &path, std::size_t n) {
    return Read(path, n, false);
}

std::string ReadErrorText(const FileBytes &file, const std::string &path) {
    const char *reason = file.Status == ReadStatus::NotRegularFile && file.Error == 0
                             ? "Not a regular file"
                             : std::strerror(file.Error);
    return "Cannot open file \"" + path + "\". " + reason;
}

} // namespace platform
