/*
 * Turns a password into one line of printable text and back, using libsodium's secretbox with a
 * key kept in a file. Protect reads that key, or creates it when the file is absent, then encrypts
 * and encodes; Reveal decodes and decrypts, and only reads the key. The vault object holds just
 * the path, so the key is loaded anew for each call and wiped when the call ends. Protect reports
 * trouble by throwing VaultError, Reveal by its `failed` flag.
 */
#include "session/PasswordVault.h"

#include <sodium.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Key bytes that are wiped when they go out of scope.
struct Key {
    unsigned char bytes[crypto_secretbox_KEYBYTES];
    // Leaves the bytes uninitialised: they mean nothing until ReadKey has returned true or
    // CreateKey has returned.
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    // sodium_memzero is used because a plain memset on an object about to die may be optimised
    // away.
    ~Key() { sodium_memzero(bytes, sizeof bytes); }
};

// A buffer of secret bytes that is wiped when it is dropped.
struct SecretBuffer {
    // Keep the size fixed after construction: a growing vector would free its old block without
    // wiping it.
    std::vector<unsigned char> bytes;
    explicit SecretBuffer(std::size_t n) : bytes(n) {}
    ~SecretBuffer() {
        if (!bytes.empty())
            sodium_memzero(bytes.data(), bytes.size());
    }
};

// Owns one descriptor; a negative number means there is none to close.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    [[nodiscard]] int get() const { return m_fd; }
    // Hands the descriptor over, so the destructor will not close it a second time.
    int release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

void EnsureSodium() {
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // an error and several vaults can be constructed.
    if (sodium_init() < 0)
        throw VaultError("the crypto library cannot start");
}

// `err` comes in as a number because building the text could change errno.
std::string SysError(const std::string& what, const std::filesystem::path& p, int err) {
    return what + " " + p.string() + ": " + std::strerror(err);
}

// False when the key file does not exist; throws when it exists but is not a key.
bool ReadKey(const std::filesystem::path& file, Key& key) {
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return false;
        throw VaultError(SysError("cannot open the key file", file, errno));
    }
    struct stat st {};
    // The check is made on the open descriptor, so it concerns the same file that is read below.
    // The size must match exactly: a file one byte short is refused, not padded.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size != static_cast<off_t>(sizeof key.bytes))
        throw VaultError("the key file " + file.string() + " is not a key");
    std::size_t got = 0;
    while (got < sizeof key.bytes) {
        const ssize_t n = ::read(fd.get(), key.bytes + got, sizeof key.bytes - got);
        if (n < 0 && errno == EINTR)
            continue;
        // read may deliver fewer bytes than asked for, hence the loop; 0 means the file ended
        // before the key was complete.
        if (n <= 0)
            throw VaultError("the key file " + file.string() + " cannot be read");
        got += static_cast<std::size_t>(n);
    }
    return true;
}

void MakeFolder(const std::filesystem::path& dir) {
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec))
        return;
    if (dir.has_parent_path()) {
        std::filesystem::create_directories(dir.parent_path(), ec);
        if (ec)
            throw VaultError("cannot create the folder " + dir.parent_path().string());
    }
    // Another process may create the folder after the check above, so EEXIST is accepted.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        throw VaultError(SysError("cannot create the folder", dir, errno));
    ::chmod(dir.c_str(), 0700);
}

// A fresh key appears under its name complete or not at all (written aside, then linked), and
// an existing key is never replaced: lines protected with it would become unreadable.
void CreateKey(const std::filesystem::path& file, Key& key) {
    MakeFolder(file.parent_path());
    // The temporary name lies in the same folder because link and rename work only within one file
    // system. mkstemp replaces the X's in place, so `tmp` is taken after the call.
    std::string tmpl = file.string() + ".XXXXXX";
    Fd fd(::mkstemp(tmpl.data()));  // mode 0600
    if (fd.get() < 0)
        throw VaultError(SysError("cannot create the key file", file, errno));
    const std::filesystem::path tmp = tmpl;
    auto fail = [&](const std::string& what) {
        // Saved first, since unlink may overwrite errno. The lambda always throws, so nothing
        // after a call to it runs.
        const int err = errno;
        ::unlink(tmp.c_str());
        throw VaultError(SysError(what, file, err));
    };
    ::fchmod(fd.get(), 0600);
    randombytes_buf(key.bytes, sizeof key.bytes);
    std::size_t put = 0;
    while (put < sizeof key.bytes) {
        const ssize_t n = ::write(fd.get(), key.bytes + put, sizeof key.bytes - put);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail("cannot write the key file");
        put += static_cast<std::size_t>(n);
    }
    // The key's bytes are flushed before the final name exists, so that a crash does not leave
    // that name on an incomplete key.
    if (::fsync(fd.get()) != 0)
        fail("cannot write the key file");
    // Closed by hand because close can report a late write error, which the destructor would
    // ignore.
    if (::close(fd.release()) != 0)
        fail("cannot write the key file");
    // link fails with EEXIST if the name is taken, which makes check and creation one step; rename
    // would replace the other key.
    if (::link(tmp.c_str(), file.c_str()) == 0) {
        ::unlink(tmp.c_str());
        return;
    }
    if (errno == EEXIST) {
        // Another start of the program made one first: use that one.
        ::unlink(tmp.c_str());
        // Overwrites the bytes just generated, so the caller encrypts with the key that is on
        // disk.
        if (!ReadKey(file, key))
            throw VaultError("the key file " + file.string() + " vanished");
        return;
    }
    // File systems without hard links: a plain rename, still after checking for a key.
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0) {
        ::unlink(tmp.c_str());
        if (!ReadKey(file, key))
            throw VaultError("the key file " + file.string() + " vanished");
        return;
    }
    if (::rename(tmp.c_str(), file.c_str()) != 0)
        fail("cannot create the key file");
}

}  // namespace

// Does not touch the key file. An empty path is accepted here; Protect then throws and Reveal
// fails for protected lines.
PasswordVault::PasswordVault(std::filesystem::path keyFile) : m_keyFile(std::move(keyFile)) {
    EnsureSodium();
}

std::filesystem::path PasswordVault::DefaultKeyPath() {
    std::filesystem::path base;
    // A relative XDG_CONFIG_HOME is ignored, as the key's place would then depend on the working
    // directory.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        std::string homeDir = home && *home ? home : "";
        if (homeDir.empty()) {
            struct passwd pw {};
            struct passwd* found = nullptr;
            std::vector<char> buf(16384);
            // A result of 0 with `found` null means the user has no entry. The strings of `pw` lie
            // in `buf`, so the folder is copied before `buf` goes.
            if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found &&
                found->pw_dir)
                homeDir = found->pw_dir;
        }
        if (homeDir.empty())
            return {};
        base = std::filesystem::path(homeDir) / ".config";
    }
    return base / "varsel-lite" / "key";
}

std::string PasswordVault::Protect(std::string_view password) const {
    if (m_keyFile.empty())
        throw VaultError("no folder for the password key");
    Key key;
    // Only an absent file leads to a new key; a damaged one makes ReadKey throw and is left in
    // place.
    if (!ReadKey(m_keyFile, key))
        CreateKey(m_keyFile, key);

    // Layout: nonce (24 bytes), tag (16), then ciphertext as long as the password. Eight
    // characters give 48 bytes, 64 in Base64 and a line of 69 with the prefix.
    SecretBuffer box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + password.size());
    unsigned char* nonce = box.bytes.data();
    // Drawn anew for each call, because secretbox must not see a nonce twice under one key. It is
    // not secret and Reveal needs it, so it is stored in front.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(password.data()), password.size(),
                          nonce, key.bytes);

    const std::size_t b64Size =
        sodium_base64_ENCODED_LEN(box.bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    std::string b64(b64Size, '\0');
    sodium_bin2base64(b64.data(), b64Size, box.bytes.data(), box.bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    // The encoded length includes a terminating zero, which is cut off here: 65 becomes 64.
    b64.resize(std::strlen(b64.c_str()));
    return std::string(kPrefix) + b64;
}

PasswordVault::Revealed PasswordVault::Reveal(std::string_view line) const {
    if (line.substr(0, kPrefix.size()) != kPrefix)
        return {std::string(line), false};
    const std::string_view b64 = line.substr(kPrefix.size());

    // Room for the decoded bytes, with 3 to spare for a length that is not a multiple of 4: 64
    // characters reserve 51 bytes for 48.
    SecretBuffer box(b64.size() / 4 * 3 + 3);
    std::size_t boxLen = 0;
    const char* end = nullptr;
    // Given an `end` pointer, the decoder stops at a foreign character without an error, so `end`
    // is compared too. The minimum length keeps the subtraction for `plainLen` from wrapping
    // around.
    if (sodium_base642bin(box.bytes.data(), box.bytes.size(), b64.data(), b64.size(), nullptr,
                          &boxLen, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != b64.data() + b64.size() ||
        boxLen < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return {{}, true};

    Key key;
    try {
        if (!ReadKey(m_keyFile, key))
            return {{}, true};
    } catch (const VaultError&) {
        return {{}, true};
    }
    const std::size_t plainLen = boxLen - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES;
    // The extra byte keeps the buffer non-empty when the password is empty.
    SecretBuffer plain(plainLen + 1);
    const unsigned char* nonce = box.bytes.data();
    // The tag is verified first, so a wrong key or an altered byte ends here instead of yielding
    // garbage.
    if (crypto_secretbox_open_easy(plain.bytes.data(), nonce + crypto_secretbox_NONCEBYTES,
                                   boxLen - crypto_secretbox_NONCEBYTES, nonce, key.bytes) != 0)
        return {{}, true};
    return {std::string(reinterpret_cast<const char*>(plain.bytes.data()), plainLen), false};
}

// Wiping must precede clear(), which sets the size to 0 and leaves the characters in memory.
void WipeString(std::string& s) noexcept {
    if (!s.empty())
        sodium_memzero(s.data(), s.size());
    s.clear();
}
