// Writes that survive a crash or a power loss: the bytes reach the disk before the caller renames
// the file into place, and the rename itself is flushed with its directory.
#pragma once

#include <sys/types.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace durable {

struct WriteResult {
    bool opened = false;  // false: the name was not ours to write (nothing of ours stands there)
    std::string error;    // empty on success
    [[nodiscard]] bool ok() const { return error.empty(); }
};

// The open file a writer fills piece by piece: small pieces gather in a buffer, so a text can be
// written in many parts without a copy of it being made first. After a failed write the rest is
// dropped and the failure is reported when the file is finished.
class Output {
public:
    explicit Output(int fd);
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void Append(std::string_view bytes);
    // Writes what is held; the first failure's errno, or 0.
    [[nodiscard]] int Finish();

private:
    void Drain();

    int m_fd;
    int m_error = 0;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_held = 0;
};

// Creates or truncates `path` with `mode`, writes all of `bytes` and flushes them to the disk.
[[nodiscard]] WriteResult WriteFile(const std::filesystem::path& path, std::string_view bytes,
                                    mode_t mode);

// Replaces `file` by `bytes` atomically: written beside it under "<file>.new", flushed, renamed
// over it, the folder flushed. A new file gets `mode`; a file that is replaced keeps its rights.
// On failure the old file stays, nothing this call made is left beside it (something else under
// the ".new" name is not touched), and `error` says why.
[[nodiscard]] bool ReplaceFile(const std::filesystem::path& file, std::string_view bytes,
                               mode_t mode, std::string* error = nullptr);

// As ReplaceFile, with the bytes that `fill` appends to the output.
[[nodiscard]] bool ReplaceFileWith(const std::filesystem::path& file, mode_t mode,
                                   const std::function<void(Output&)>& fill,
                                   std::string* error = nullptr);

// Flushes the entries of `dir` (a rename into it); a directory that cannot be opened is left.
void SyncDirectory(const std::filesystem::path& dir);

}  // namespace durable
