// Any bytes as a saved-password line of config.ex, bare and behind the protected prefix:
// revealing never fails, a line that cannot be read back gives the empty password, and a
// protected password reads back as it was.
#include "session/PasswordVault.h"

#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::filesystem::path s_keyDir;

void RemoveKeyDir() {
    std::error_code ec;
    std::filesystem::remove_all(s_keyDir, ec);
}

const PasswordVault& Vault() {
    static const PasswordVault vault = [] {
        char dir[] = "/tmp/varsel-fuzz-vault-XXXXXX";
        if (!::mkdtemp(dir))
            std::abort();
        s_keyDir = dir;
        std::atexit(RemoveKeyDir);
        return PasswordVault(s_keyDir / "key");
    }();
    return vault;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const PasswordVault& vault = Vault();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const std::string& line : {bytes, std::string(PasswordVault::kPrefix) + bytes}) {
        const PasswordVault::Revealed r = vault.Reveal(line);
        if (r.failed && !r.password.empty())
            std::abort();
    }
    const PasswordVault::Revealed back = vault.Reveal(vault.Protect(bytes));
    if (back.failed || back.password != bytes)
        std::abort();
    return 0;
}
