// Saved passwords in the configuration are protected by authenticated encryption under a key
// that belongs to the user account: a file only that user can read, created on first use.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

class VaultError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PasswordVault {
public:
    // A protected line starts with this; anything else is a plain password of older files.
    static constexpr std::string_view kPrefix = "sbx1:";

    // `keyFile`: where the user's key lives (created with mode 0600, its folder 0700).
    explicit PasswordVault(std::filesystem::path keyFile);

    // $XDG_CONFIG_HOME/varsel-lite/key, or ~/.config/varsel-lite/key.
    [[nodiscard]] static std::filesystem::path DefaultKeyPath();

    // One line of text: kPrefix + Base64(nonce + ciphertext). Creates the key when there is none.
    // Throws VaultError when the key cannot be read or created (nothing is written then).
    [[nodiscard]] std::string Protect(std::string_view password) const;

    struct Revealed {
        std::string password;
        bool failed = false;  // a protected line that cannot be read back: password is empty
    };
    // A line without kPrefix is taken as the password itself. Never creates a key.
    [[nodiscard]] Revealed Reveal(std::string_view line) const;

    [[nodiscard]] const std::filesystem::path& KeyFile() const { return m_keyFile; }

private:
    std::filesystem::path m_keyFile;
};

// Overwrites the text's bytes before it is dropped.
void WipeString(std::string& s) noexcept;
