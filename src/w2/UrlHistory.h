// W2's history: ten address slots, newest first, and the captions of the pop-up items that open
// them. Captions move with the addresses but come from the page titles: both game text, as W2's
// browser reports them.
#pragma once

#include "common/Cp1251Text.h"

#include <array>

class UrlHistory {
public:
    static constexpr int kSize = 10;

    // A completed address: when no slot holds it yet (empty slots count), every slot and caption
    // moves down one, the oldest drops out, and slot 0 gets `url` with `caption`. Returns whether
    // the history changed.
    bool Add(const cp1251::Text& url, const cp1251::Text& caption);
    // Captions longer than 50 characters become their first 47 and "..." (for good).
    void RefreshHistoryMenu();

    [[nodiscard]] const cp1251::Text& Url(int k) const { return m_urls.at(std::size_t(k)); }
    [[nodiscard]] const cp1251::Text& Caption(int k) const { return m_captions.at(std::size_t(k)); }
    // An item with an empty caption is hidden.
    [[nodiscard]] bool Visible(int k) const { return !Caption(k).empty(); }

private:
    std::array<cp1251::Text, kSize> m_urls;
    std::array<cp1251::Text, kSize> m_captions;
};
