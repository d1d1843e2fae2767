#include "talvik/FileCoder.h"

#include <cstdio>
#include <memory>
#include <string>

#include "talvik/Base64Group.h"

namespace talvik {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

constexpr std::size_t kLineLength = 72;  // 18 groups, 54 plain bytes
constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

PackResult PackTempToIni(std::string_view name) {
    const std::string plainName = std::string(name) + ".temp";
    const std::string textName = std::string(name) + ".ini";

    File in(std::fopen(plainName.c_str(), "rb"));
    if (!in)
        return PackResult::kNoInput;
    // The buffer is zeroed once; a short read overwrites only its first bytes, and what stays
    // of the previous read still reaches the characters of the last group.
    unsigned char buffer[3] = {0, 0, 0};
    std::size_t got = std::fread(buffer, 1, 3, in.get());
    // A ".temp" that cannot be read at all (no rights, a folder) leaves no ".ini" behind.
    if (got < 3 && std::ferror(in.get()))
        return PackResult::kNoInput;

    File out(std::fopen(textName.c_str(), "wb"));
    if (!out)
        return PackResult::kNoOutput;

    bool readFailed = false;
    std::string line;
    line.reserve(kLineLength + kLineEnd.size());
    for (;;) {
        const auto group = EncodeGroup(MakeGroup(buffer, static_cast<unsigned>(got)));
        line.append(group.data(), group.size());
        if (line.size() == kLineLength) {
            line += kLineEnd;
            std::fwrite(line.data(), 1, line.size(), out.get());
            line.clear();
        }
        // Only a read of three bytes goes on, so a length that is a multiple of three (zero
        // too) ends with the group of a read that returned nothing.
        if (got != 3)
            break;
        got = std::fread(buffer, 1, 3, in.get());
        if (got < 3 && std::ferror(in.get()))
            readFailed = true;
    }
    line += kLineEnd;
    std::fwrite(line.data(), 1, line.size(), out.get());
    const bool written = !std::ferror(out.get()) && std::fclose(out.release()) == 0;
    in.reset();
    if (!written)
        return PackResult::kWriteFailed;
    if (readFailed)
        return PackResult::kReadFailed;
    std::remove(plainName.c_str());
    return PackResult::kDone;
}

}  // namespace talvik
