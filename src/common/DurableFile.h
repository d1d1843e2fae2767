// Writes that survive a crash or a power loss: the bytes reach the disk before the caller renames
// the file into place, and the rename itself is flushed with its directory.
#pragma once

#include <sys/types.h>
#include <filesystem>
#include <string>
#include <string_view>

namespace durable {

struct WriteResult {
    bool opened = false;  // false: the name was not ours to write (nothing of ours stands there)
    std::string error;    // empty on success
    [[nodiscard]] bool ok() const { return error.empty(); }
};

// Creates or truncates `path` with `mode`, writes all of `bytes` and flushes them to the disk.
[[nodiscard]] WriteResult WriteFile(const std::filesystem::path& path, std::string_view bytes,
                                    mode_t mode);

// Replaces `file` by `bytes` atomically: written beside it under "<file>.new", flushed, renamed
// over it, the folder flushed. On failure the old file stays, nothing this call made is left
// beside it (something else under the ".new" name is not touched), and `error` says why.
[[nodiscard]] bool ReplaceFile(const std::filesystem::path& file, std::string_view bytes,
                               mode_t mode, std::string* error = nullptr);

// Flushes the entries of `dir` (a rename into it); a directory that cannot be opened is left.
void SyncDirectory(const std::filesystem::path& dir);

}  // namespace durable
