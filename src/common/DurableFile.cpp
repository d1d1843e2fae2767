#include "common/DurableFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace durable {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

// Writes all `size` bytes at `data`; the errno of a failure, or 0.
int WriteAll(int fd, const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        done += std::size_t(n);
    }
    return 0;
}

// Creates or truncates `path` with `mode` (given it exactly, whatever the umask, when `exact`),
// lets `fill` write it and flushes it to the disk.
WriteResult WriteWith(const std::filesystem::path& path, mode_t mode, bool exact,
                      const std::function<void(Output&)>& fill) {
    WriteResult result;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        result.error = std::strerror(errno);
        return result;
    }
    result.opened = true;
    // Only a file gets the rights: a device under the name keeps its own.
    struct stat st {};
    int err = exact && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fchmod(fd, mode) != 0
                  ? errno
                  : 0;
    if (err == 0) {
        Output out(fd);
        fill(out);
        err = out.Finish();
    }
    // EINVAL: a file system that cannot flush (a pipe, some FUSE mounts); the bytes are written.
    if (err == 0 && ::fsync(fd) != 0 && errno != EINVAL)
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err != 0)
        result.error = std::strerror(err);
    return result;
}

}  // namespace

Output::Output(int fd) : m_fd(fd), m_buffer(new char[kBufferSize]) {}

Output::~Output() = default;

void Output::Append(std::string_view bytes) {
    if (m_error != 0)
        return;
    if (m_held + bytes.size() > kBufferSize) {
        Drain();
        // A piece as large as the buffer goes out as it stands.
        if (bytes.size() >= kBufferSize) {
            if (m_error == 0)
                m_error = WriteAll(m_fd, bytes.data(), bytes.size());
            return;
        }
    }
    std::memcpy(m_buffer.get() + m_held, bytes.data(), bytes.size());
    m_held += bytes.size();
}

void Output::Drain() {
    if (m_error == 0 && m_held > 0)
        m_error = WriteAll(m_fd, m_buffer.get(), m_held);
    m_held = 0;
}

int Output::Finish() {
    Drain();
    return m_error;
}

WriteResult WriteFile(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
    return WriteWith(path, mode, false, [bytes](Output& out) { out.Append(bytes); });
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
    return ReplaceFileWith(
        file, mode, [bytes](Output& out) { out.Append(bytes); }, error);
}

bool ReplaceFileWith(const std::filesystem::path& file, mode_t mode,
                     const std::function<void(Output&)>& fill, std::string* error) {
    namespace fs = std::filesystem;
    // The replaced file's rights stay what its owner made them.
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        mode = st.st_mode & 07777;
    const fs::path fresh = fs::path(file).concat(".new");
    const durable::WriteResult written = WriteWith(fresh, mode, true, fill);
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
