// W2's history: ten address slots, newest first, and the captions of the pop-up items that open
// them. Captions move with the addresses but come from the page titles.
#pragma once

#include <array>
#include <string>

class UrlHistory {
public:
    static constexpr int kSize = 10;

    // A completed address: when no slot holds it yet (empty slots count), every slot and caption
    // moves down one, the oldest drops out, and slot 0 gets `url` with `caption`. Returns whether
    // the history changed.
    bool Add(const std::string& url, const std::string& caption);
    // Captions longer than 50 characters become their first 47 and "..." (for good).
    void RefreshHistoryMenu();

    [[nodiscard]] const std::string& Url(int k) const { return m_urls.at(std::size_t(k)); }
    [[nodiscard]] const std::string& Caption(int k) const { return m_captions.at(std::size_t(k)); }
    // An item with an empty caption is hidden.
    [[nodiscard]] bool Visible(int k) const { return !Caption(k).empty(); }

private:
    std::array<std::string, kSize> m_urls;
    std::array<std::string, kSize> m_captions;
};
