#include "common/DurableFile.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace durable {

WriteResult WriteFile(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
    WriteResult result;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        result.error = std::strerror(errno);
        return result;
    }
    result.opened = true;
    auto fail = [&](int err) {
        result.error = std::strerror(err);
        return result;
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : ENOSPC;
            ::close(fd);
            return fail(err);
        }
        done += std::size_t(n);
    }
    // EINVAL: a file system that cannot flush (a pipe, some FUSE mounts); the bytes are written.
    if (::fsync(fd) != 0 && errno != EINVAL) {
        const int err = errno;
        ::close(fd);
        return fail(err);
    }
    if (::close(fd) != 0)
        return fail(errno);
    return result;
}

void SyncDirectory(const std::filesystem::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool ReplaceFile(const std::filesystem::path& file, std::string_view bytes, mode_t mode,
                 std::string* error) {
    namespace fs = std::filesystem;
    const fs::path fresh = fs::path(file).concat(".new");
    const durable::WriteResult written = WriteFile(fresh, bytes, mode);
    std::string why = written.error;
    if (written.ok() && ::rename(fresh.c_str(), file.c_str()) != 0)
        why = std::strerror(errno);
    if (why.empty()) {
        SyncDirectory(file.has_parent_path() ? file.parent_path() : fs::path("."));
        return true;
    }
    // Only a file this save made is removed: whatever else stood under that name stays.
    if (written.opened) {
        std::error_code ec;
        fs::remove(fresh, ec);
    }
    if (error)
        *error = why;
    return false;
}

}  // namespace durable
