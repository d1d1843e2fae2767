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

// Whether `reported` names the address that was `asked`: the same scheme, host, path and query,
// compared with every %XX escape decoded (an engine reports addresses partly decoded), scheme and
// host without regard to case, the fragment left out.
[[nodiscard]] bool SameAddress(std::string_view asked, std::string_view reported);

struct Request {
    int entry = 0;
    std::string name;
    std::string url;
};

class OnlinePass {
public:
    using EntryName = std::function<std::string(int entry)>;  // caption of entry 1..30
    using NextNumber = std::function<std::string()>;          // CacheBuster

    // Empties all 30 items (what was last known of each entry stays known).
    void ClearItems() { m_items = {}; }
    // CheckIndex := 1: a new pass. The checks of the earlier pass are forgotten, so a late answer
    // to one of them is dropped (its entry is asked again).
    void Restart();
    // CheckNextAcquaintance: the next request, empty entries skipped; nothing when the pass is
    // over (CheckIndex beyond 29).
    [[nodiscard]] std::optional<Request> Next(const EntryName& entryName,
                                              std::string_view capitalBase,
                                              const NextNumber& number);
    // ReadOnlineAnswer: the answer to the check sent to `url` (the very address asked) sets its
    // entry's item, as long as that entry still holds the name the check carried. True when an
    // item was filled.
    bool Answer(std::string_view url, std::string_view pageText, const EntryName& entryName);
    // The check sent to `url` got no answer (refused, timed out, an error status, given up): its
    // entry keeps what the last answer said of it. True for the pass's first such check, the
    // one its log line names.
    bool Fail(std::string_view url, const EntryName& entryName);
    // Checks sent and not answered yet, oldest first.
    [[nodiscard]] std::vector<std::string> PendingUrls() const;
    [[nodiscard]] bool Pending() const { return !m_sent.empty(); }

    [[nodiscard]] const std::array<std::string, kItems>& Items() const { return m_items; }
    [[nodiscard]] int Count() const;
    [[nodiscard]] int CheckIndex() const { return m_checkIndex; }
    [[nodiscard]] bool Over() const { return m_checkIndex > kLastChecked; }

private:
    struct Sent {
        int entry;
        std::string name;
        std::string url;
    };
    // The check `url` answers, taken off the list; nothing for an address nobody asked.
    std::optional<Sent> TakeSent(std::string_view url);

    std::array<std::string, kItems> m_items;
    std::array<std::string, kItems> m_known;  // the name while its last answer said online
    std::vector<Sent> m_sent;
    int m_checkIndex = 1;
    bool m_failed = false;  // a check of this pass got no answer
};

// "Знакомых OnLine - " + count.
[[nodiscard]] std::string LabelCaption(int count);

}  // namespace online
