/*
 * Exercises PasswordVault against real files in a throwaway folder: Protect turns a password into
 * one "sbx1:" line, Reveal turns it back, and the key file behind both is made by the first
 * Protect. Reveal reports an unreadable line through its failed flag and an empty password, while
 * Protect throws VaultError when it has no usable key. Several tests therefore look at the key
 * file as well as the result. The last test checks only where the key lives by default.
 */
#include "session/PasswordVault.h"

#include "common/Cp1251.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

class PasswordVaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the generated name over the X's in place, so it needs a writable buffer,
        // and dir is taken from it afterwards.
        std::string tmpl = (fs::temp_directory_path() / "vault-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        keyFile = dir / "cfg" / "varsel-lite" / "key";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Keeps the permission bits with setuid, setgid and sticky and drops the file type, so a
    // comparison with 0600 is exact. A failed stat is recorded and gives 0, as st starts zeroed.
    static unsigned Mode(const fs::path& p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
        return st.st_mode & 07777;
    }
    static std::string Bytes(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path dir;
    fs::path keyFile;
};

TEST_F(PasswordVaultTest, RoundTripMakesAPrivateKeyOnFirstUse) {
    // Separators, quotes, a non-ASCII letter, a NUL and 0xff. The explicit length 2 is needed
    // because a C string would end at the NUL.
    const std::string password = "п&=+% x\"'\\;"_w + std::string("\0\xff", 2);
    const PasswordVault vault(keyFile);
    EXPECT_FALSE(fs::exists(keyFile));

    const std::string line = vault.Protect(password);
    EXPECT_EQ(line.rfind("sbx1:", 0), 0u);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(line.find(password), std::string::npos);

    // The key: 32 bytes only the user can read, in a folder only the user can enter.
    ASSERT_TRUE(fs::is_regular_file(keyFile));
    EXPECT_EQ(fs::file_size(keyFile), 32u);
    EXPECT_EQ(Mode(keyFile), 0600u);
    EXPECT_EQ(Mode(keyFile.parent_path()), 0700u);
    EXPECT_EQ(std::distance(fs::directory_iterator(keyFile.parent_path()), {}), 1)
        << "no temporary file is left beside the key";

    const auto back = vault.Reveal(line);
    EXPECT_FALSE(back.failed);
    EXPECT_EQ(back.password, password);

    // A fresh nonce each time; a later run (new vault on the same key) reads both back.
    const std::string again = vault.Protect(password);
    EXPECT_NE(again, line);
    const std::string key = Bytes(keyFile);
    const PasswordVault later(keyFile);
    EXPECT_EQ(later.Reveal(again).password, password);
    EXPECT_EQ(later.Reveal(vault.Protect("")).password, "");
    EXPECT_EQ(Bytes(keyFile), key) << "the key is made once and never replaced";
}

// Only a line that begins with "sbx1:" counts as protected; another digit or a leading space makes
// it a plain password, returned byte for byte.
TEST_F(PasswordVaultTest, PlainLinesAreTakenAsThePassword) {
    const PasswordVault vault(keyFile);
    for (const std::string& line :
         {std::string("secret"), std::string(), "sbx2:abc"s, " sbx1:x"s, "пароль"_w}) {
        const auto r = vault.Reveal(line);
        EXPECT_FALSE(r.failed) << line;
        EXPECT_EQ(r.password, line);
    }
    EXPECT_FALSE(fs::exists(keyFile)) << "reading never makes a key";
}

TEST_F(PasswordVaultTest, ProtectedLinesThatCannotBeReadGiveNoPassword) {
    const PasswordVault vault(keyFile);
    const std::string line = vault.Protect("secret");

    std::string flipped = line;
    // The swap is sure to change the character: 'A' becomes 'B', anything else becomes 'A'.
    char& c = flipped[flipped.size() / 2];
    c = c == 'A' ? 'B' : 'A';
    const std::string cases[] = {
        flipped,                          // ciphertext changed
        line.substr(0, line.size() - 4),  // cut short
        line + "AAAA",                    // grown
        "sbx1:",                          // nothing behind the prefix
        "sbx1:!!!!",                      // not Base64
        "sbx1:AAAA",                      // shorter than nonce and tag
        "sbx1:" + std::string(80, 'A'),   // long enough, forged
    };
    for (const std::string& bad : cases) {
        const auto r = vault.Reveal(bad);
        EXPECT_TRUE(r.failed) << bad;
        EXPECT_EQ(r.password, "") << bad;
    }

    // Another user's key (another file) cannot read it, nor can a lost key.
    const PasswordVault other(dir / "other" / "key");
    (void)other.Protect("x");
    // The second vault has made its own key by protecting "x", so this fails on the wrong key and
    // not on a missing one.
    EXPECT_TRUE(other.Reveal(line).failed);
    fs::remove(keyFile);
    EXPECT_TRUE(vault.Reveal(line).failed);
    EXPECT_FALSE(fs::exists(keyFile));
}

// Five bytes instead of 32: Protect throws and leaves the file alone, since a new key could not
// read lines protected under an older one.
TEST_F(PasswordVaultTest, AKeyFileThatIsNoKeyIsNeverReplaced) {
    fs::create_directories(keyFile.parent_path());
    std::ofstream(keyFile, std::ios::binary) << "short";
    const PasswordVault vault(keyFile);
    EXPECT_THROW((void)vault.Protect("secret"), VaultError);
    EXPECT_EQ(Bytes(keyFile), "short");
    EXPECT_TRUE(vault.Reveal("sbx1:" + std::string(80, 'A')).failed);

    // A folder that cannot be made: an error, no key anywhere.
    std::ofstream(dir / "file") << "x";
    // dir/file is a regular file, so no folder can be created below it.
    const PasswordVault blocked(dir / "file" / "varsel-lite" / "key");
    EXPECT_THROW((void)blocked.Protect("secret"), VaultError);
    EXPECT_THROW((void)PasswordVault("").Protect("secret"), VaultError);
}

TEST(PasswordVaultPath, FollowsTheUsersConfigFolder) {
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, because the setenv calls below may invalidate the pointers from getenv;
    // later the pointers are only tested for null.
    const std::string savedXdg = oldXdg ? oldXdg : "";
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";

    ::setenv("HOME", "/home/u", 1);
    ::setenv("XDG_CONFIG_HOME", "/x/conf", 1);
    EXPECT_EQ(PasswordVault::DefaultKeyPath(), fs::path("/x/conf/varsel-lite/key"));
    ::setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
    EXPECT_EQ(PasswordVault::DefaultKeyPath(), fs::path("/home/u/.config/varsel-lite/key"));
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(PasswordVault::DefaultKeyPath(), fs::path("/home/u/.config/varsel-lite/key"));

    // XDG_CONFIG_HOME is already unset here, so only a former value needs putting back; HOME was
    // overwritten and must be unset if it was missing before.
    if (oldXdg)
        ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
    if (oldHome)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}

}  // namespace
