// The acquaintances-online pass: entries 1 to 29 of the acquaintance list are asked for one by one
// ("inf.pl?short=1&login=" of the capital city); the online ones fill the 30 items of the menu.
// Texts are Windows-1251.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace online {

inline constexpr int kItems = 30;        // menu items 0..29; item k shows entry k
inline constexpr int kLastChecked = 29;  // entry 30 is never checked

// "login_online=1" anywhere in the check page's text.
[[nodiscard]] bool IsOnlineAnswer(std::string_view pageText);

// capital base URL + "inf.pl?short=1&login=" + the percent-encoded name + "&" + number.
[[nodiscard]] std::string CheckUrl(std::string_view capitalBase, std::string_view name,
                                   std::string_view cacheBuster);

// The login and the closing number a check address carries (decoded); nothing when the address
// is not a check address.
struct CheckAddress {
    std::string login;
    std::string number;
};
[[nodiscard]] std::optional<CheckAddress> ParseCheckUrl(std::string_view url);

struct Request {
    int entry = 0;
    std::string name;
    std::string url;
};

class OnlinePass {
public:
    using EntryName = std::function<std::string(int entry)>;  // caption of entry 1..30
    using NextNumber = std::function<std::string()>;          // CacheBuster

    // Empties all 30 items.
    void ClearItems() { m_items = {}; }
    // CheckIndex := 1: a new pass. The checks of the earlier pass are forgotten, so a late answer
    // to one of them is dropped (its entry is asked again).
    void Restart();
    // CheckNextAcquaintance: the next request, empty entries skipped; nothing when the pass is
    // over (CheckIndex beyond 29).
    [[nodiscard]] std::optional<Request> Next(const EntryName& entryName,
                                              std::string_view capitalBase,
                                              const NextNumber& number);
    // ReadOnlineAnswer: credits an online answer to the entry whose check it answers, as long as
    // that entry still holds the name the check carried. True when an item was filled.
    bool Answer(std::string_view pageUrl, std::string_view pageText, const EntryName& entryName);
    // Checks sent and not answered yet.
    [[nodiscard]] bool Pending() const { return !m_sent.empty(); }
    // The unanswered checks timed out: an answer to one of them is dropped.
    void Abandon() { m_sent.clear(); }

    [[nodiscard]] const std::array<std::string, kItems>& Items() const { return m_items; }
    [[nodiscard]] int Count() const;
    [[nodiscard]] int CheckIndex() const { return m_checkIndex; }
    [[nodiscard]] bool Over() const { return m_checkIndex > kLastChecked; }

private:
    struct Sent {
        int entry;
        std::string name;
        std::string number;
    };
    std::array<std::string, kItems> m_items;
    std::vector<Sent> m_sent;
    int m_checkIndex = 1;
};

// "Знакомых OnLine - " + count.
[[nodiscard]] std::string LabelCaption(int count);

}  // namespace online
