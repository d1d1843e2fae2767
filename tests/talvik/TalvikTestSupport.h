// Loading libtalvik.so by name as a foreign caller does, and the temporary folders the file
// and sound tests work in.
#pragma once

#include "support/Files.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace talvik_test {

using ::TempDir;

// Without the variable the path is empty and Library asks dlopen for a bare "libtalvik.so", which
// is then searched for in the system's library folders.
inline std::filesystem::path BinDir() {
    const char* dir = std::getenv("VARSEL_BIN_DIR");
    return dir ? std::filesystem::path(dir) : std::filesystem::path();
}

inline std::filesystem::path FixtureDir() {
    const char* dir = std::getenv("VARSEL_FIXTURES");
    return (dir ? std::filesystem::path(dir) : std::filesystem::path()) / "talvik";
}

// The library opened with dlopen and its exports looked up by name.
struct Library {
    using Bd1dllFn = std::int32_t (*)(const char*, const char*);
    using CoderFn = void (*)(const char*);
    using SoundFn = void (*)(const char*);

    // Never closed, so the function pointers stay valid until the process ends.
    void* handle = nullptr;
    Bd1dllFn bd1dll = nullptr;
    CoderFn coder = nullptr;
    SoundFn sound = nullptr;
    // Filled only when dlopen fails. If just an export is missing, its pointer stays null and this
    // text stays empty, so Complete() has to be asked.
    std::string error;

    static const Library& Get() {
        static const Library lib = [] {
            Library l;
            const auto path = BinDir() / "libtalvik.so";
            // RTLD_NOW resolves the library's undefined functions at once, so a missing one fails
            // here with a message and not in the middle of a test.
            l.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!l.handle) {
                l.error = dlerror();
                return l;
            }
            // The casts are unchecked: the aliases above must match the exported functions
            // exactly.
            l.bd1dll = reinterpret_cast<Bd1dllFn>(dlsym(l.handle, "BD1dll"));
            l.coder = reinterpret_cast<CoderFn>(dlsym(l.handle, "Coder"));
            l.sound = reinterpret_cast<SoundFn>(dlsym(l.handle, "sound"));
            return l;
        }();
        return lib;
    }

    [[nodiscard]] bool Complete() const { return handle && bd1dll && coder && sound; }
};

// Makes a folder the current directory for the life of the object.
class CurrentDir {
public:
    // The old directory is saved before the change. The current directory belongs to the whole
    // process, so objects of this type must end in reverse order of their creation.
    explicit CurrentDir(const std::filesystem::path& dir)
        : m_saved(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~CurrentDir() {
        // The error code keeps a failed return from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::current_path(m_saved, ec);
    }
    CurrentDir(const CurrentDir&) = delete;
    CurrentDir& operator=(const CurrentDir&) = delete;

private:
    std::filesystem::path m_saved;
};

// A missing file gives an empty string, just like an empty one; tests that care use fs::exists.
// Binary mode keeps "\r\n" as it is.
inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces any old content. Failures are not reported, and the parent folder must already exist.
inline void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace talvik_test
