#include "platform/file_replace.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

void SetError(std::string *error, const std::string &what, int code) {
    if (error) *error = what + ": " + std::strerror(code);
}

// The file a chain of symbolic links ends at (which may not exist yet).
fs::path FollowLinks(fs::path path) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
        fs::path next = fs::read_symlink(path, ec);
        if (ec) return path;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
}

bool WriteAll(int fd, std::string_view contents) {
    while (!contents.empty()) {
        const ssize_t n = ::write(fd, contents.data(), contents.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        contents.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Writes `contents` from the start of the file.
bool WriteAllAt(int fd, std::string_view contents) {
    off_t offset = 0;
    while (!contents.empty()) {
        const ssize_t n = ::pwrite(fd, contents.data(), contents.size(), offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        contents.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
    return true;
}

// Fills `bytes` from the start of the file; a file that shrank meanwhile keeps what was there.
bool ReadAll(int fd, std::string &bytes) {
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return true;
}

} // namespace

bool RewriteFileInPlace(const fs::path &path, std::string_view contents, std::string *error) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        SetError(error, "cannot open " + path.string(), errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error) *error = "cannot write " + path.string() + ": not a regular file";
        return false;
    }
    // The old bytes are kept to put back should a write fail half way.
    std::string original(static_cast<std::size_t>(st.st_size), '\0');
    if (!ReadAll(fd, original)) {
        const int code = errno;
        ::close(fd);
        SetError(error, "cannot read " + path.string(), code);
        return false;
    }
    // Room for the new text is taken before a byte changes: a full disk fails here, with the file as it was.
    const auto newSize = static_cast<off_t>(contents.size());
    if (newSize > st.st_size) {
        const int code = ::posix_fallocate(fd, 0, newSize);
        if (code != 0) {
            (void)::ftruncate(fd, st.st_size);
            ::close(fd);
            SetError(error, "cannot write " + path.string(), code);
            return false;
        }
    }
    bool ok = WriteAllAt(fd, contents) && ::ftruncate(fd, newSize) == 0 && ::fsync(fd) == 0;
    const int code = errno;
    if (!ok) {
        (void)WriteAllAt(fd, original);
        (void)::ftruncate(fd, static_cast<off_t>(original.size()));
        (void)::fsync(fd);
    }
    ::close(fd);
    if (!ok) SetError(error, "cannot write " + path.string(), code);
    return ok;
}

bool ReplaceFileContents(const fs::path &path, std::string_view contents, const ReplaceOptions &options,
                         std::string *error) {
    const fs::path target = options.followSymlinks ? FollowLinks(path) : path;

    struct stat st {};
    const bool exists = ::lstat(target.c_str(), &st) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode)) {
            SetError(error, target.string() + " is a folder", EISDIR);
            return false;
        }
        // A FIFO, socket or device stays what it is; a symbolic link here is one not to be followed.
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
            if (error) *error = "cannot write " + target.string() + ": not a regular file";
            return false;
        }
        if (S_ISREG(st.st_mode) && ::access(target.c_str(), W_OK) != 0) {
            SetError(error, "cannot write " + target.string(), errno);
            return false;
        }
    }

    static std::atomic<unsigned> counter{0};
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const fs::path temp = folder / ("." + target.filename().string() + ".tmp" + std::to_string(::getpid()) +
                                    "." + std::to_string(counter++));
    const mode_t newMode = options.newFileMode >= 0 ? static_cast<mode_t>(options.newFileMode) : 0666;
    const bool keepMode = exists && S_ISREG(st.st_mode);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, keepMode ? 0600 : newMode);
    if (fd < 0) {
        const int code = errno;
        if (keepMode && (code == EACCES || code == EPERM || code == EROFS))
            return RewriteFileInPlace(target, contents, error);
        SetError(error, "cannot create a file in " + folder.string(), code);
        return false;
    }

    bool ok = WriteAll(fd, contents);
    if (ok && keepMode) {
        ok = ::fchmod(fd, st.st_mode & 07777) == 0;
        if (ok && ::fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Only the owner may be given away; a file of someone else keeps its mode, which is what matters.
        }
    }
    ok = ok && ::fsync(fd) == 0;
    int code = errno;
    ok = (::close(fd) == 0) && ok;
    if (ok) {
        ok = ::rename(temp.c_str(), target.c_str()) == 0;
        code = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        SetError(error, "cannot write " + target.string(), code);
    }
    return ok;
}

} // namespace platform
