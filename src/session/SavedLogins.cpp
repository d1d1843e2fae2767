#include "session/SavedLogins.h"

#include "app/ConfigStore.h"
#include "common/Text.h"
#include "session/PasswordVault.h"

namespace saved_logins {

void Push(ConfigStore& config, std::string_view login, std::string_view protectedPassword) {
    // From the oldest end, so nothing is overwritten before it is copied.
    for (int k = kSlots; k >= 2; --k) {
        config.Write(LoginLine(k), config.Read(LoginLine(k - 1)));
        config.Write(PasswordLine(k), config.Read(PasswordLine(k - 1)));
    }
    config.Write(LoginLine(1), cp1251::Text::FromBytes(std::string(login)));
    config.Write(PasswordLine(1), cp1251::Text::FromBytes(std::string(protectedPassword)));
}

void Remove(ConfigStore& config, int k) {
    if (k < 1 || k > kSlots)
        return;
    for (int j = k; j < kSlots; ++j) {
        config.Write(LoginLine(j), config.Read(LoginLine(j + 1)));
        cp1251::Text password = config.Read(PasswordLine(j + 1));
        config.Write(PasswordLine(j), password);
        password.Wipe();  // an older line may hold the password in clear
    }
    config.Write(LoginLine(kSlots), cp1251::Text());
    config.Write(PasswordLine(kSlots), cp1251::Text());
}

}  // namespace saved_logins

std::string EnterGameBody(std::string_view login, std::string_view password) {
    std::string encoded = text::PercentEncode(password);
    std::string body;
    // One allocation, so no copy of the password is left behind in a freed buffer.
    body.reserve(6 + 3 * login.size() + 5 + encoded.size());
    body += "login=";
    body += text::PercentEncode(login);
    body += "&psw=";
    body += encoded;
    WipeString(encoded);
    return body;
}
