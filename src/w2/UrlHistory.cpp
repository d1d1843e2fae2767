/*
 * Keeps ten addresses and their captions in two arrays that move in step.
 */
#include "w2/UrlHistory.h"

#include <algorithm>

bool UrlHistory::Add(const cp1251::Text& url, const cp1251::Text& caption) {
    if (std::find(m_urls.begin(), m_urls.end(), url) != m_urls.end())
        return false;
    // Works from the end, so nothing is overwritten before it has moved: slot 8 goes to 9 first,
    // slot 0 to 1 last.
    std::move_backward(m_urls.begin(), m_urls.end() - 1, m_urls.end());
    std::move_backward(m_captions.begin(), m_captions.end() - 1, m_captions.end());
    m_urls[0] = url;
    m_captions[0] = caption;
    return true;
}

void UrlHistory::RefreshHistoryMenu() {
    // Bytes are characters in Windows-1251.
    for (cp1251::Text& c : m_captions)
        if (c.size() > 50)
            c = cp1251::Text::FromBytes(c.bytes().substr(0, 47) + "...");
}
