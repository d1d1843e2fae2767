/*
 * Keeps the books of a checking pass and touches neither network nor widgets. Restart begins a
 * pass, Next hands out one request at a time and records it as sent, and Answer or Fail takes that
 * record off again by its address. An answer decides what the entry's menu item holds, and the
 * name last heard to be online is remembered apart from the items, so it outlives their clearing.
 */
#include "monitors/OnlineCheck.h"

#include "common/Cp1251.h"
#include "common/Text.h"

#include <algorithm>

namespace online {

namespace {

constexpr std::string_view kCheckScript = "inf.pl?short=1&login=";

// The address as compared: the fragment left out, scheme and host in lower case, every %XX
// escape decoded.
std::string ComparableAddress(std::string_view url) {
    url = url.substr(0, url.find('#'));
    std::size_t hostEnd = 0;
    if (const auto scheme = url.find("://"); scheme != std::string_view::npos)
        hostEnd = std::min(url.find_first_of("/?", scheme + 3), url.size());
    std::string out;
    out.reserve(url.size());
    for (std::size_t i = 0; i < url.size(); ++i) {
        const char c = url[i];
        // "%41" becomes 4 * 16 + 1 = 65, the letter A. An escape cut short at the end, or without
        // two hex digits, is copied as it stands. Decoding happens once, so "%2541" yields "%41".
        if (c == '%' && i + 2 < url.size() && text::HexDigitValue(url[i + 1]) >= 0 &&
            text::HexDigitValue(url[i + 2]) >= 0) {
            out += char(text::HexDigitValue(url[i + 1]) * 16 + text::HexDigitValue(url[i + 2]));
            i += 2;
        } else if (i < hostEnd && c >= 'A' && c <= 'Z') {
            out += char(c - 'A' + 'a');
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

bool IsOnlineAnswer(std::string_view pageText) {
    return text::Contains(pageText, "login_online=1");
}

std::string CheckUrl(std::string_view capitalBase, std::string_view name,
                     std::string_view cacheBuster) {
    std::string url(capitalBase);
    url += kCheckScript;
    url += text::PercentEncode(name);
    url += '&';
    url += cacheBuster;
    return url;
}

bool SameAddress(std::string_view asked, std::string_view reported) {
    return ComparableAddress(asked) == ComparableAddress(reported);
}

void OnlinePass::Restart() {
    m_checkIndex = 1;
    m_sent.clear();
    m_failed = false;
}

std::optional<Request> OnlinePass::Next(const EntryName& entryName, std::string_view capitalBase,
                                        const NextNumber& number) {
    while (m_checkIndex <= kLastChecked) {
        // The index moves on before the name is looked at, so a pass visits an entry once at most,
        // even an unused one.
        const int entry = m_checkIndex++;
        std::string name = entryName(entry);
        if (name.empty())
            continue;  // unused entries cost no time
        Request request{entry, std::move(name), {}};
        request.url = CheckUrl(capitalBase, request.name, number());
        m_sent.push_back({entry, request.name, request.url});
        return request;
    }
    return std::nullopt;
}

std::optional<OnlinePass::Sent> OnlinePass::TakeSent(std::string_view url) {
    const std::string key = ComparableAddress(url);
    const auto sent = std::find_if(m_sent.begin(), m_sent.end(),
                                   [&](const Sent& s) { return ComparableAddress(s.url) == key; });
    if (sent == m_sent.end())
        return std::nullopt;
    Sent check = std::move(*sent);
    // Taking the record off makes a second answer to the same address find nothing.
    m_sent.erase(sent);
    return check;
}

bool OnlinePass::Answer(std::string_view url, std::string_view pageText,
                        const EntryName& entryName) {
    const auto check = TakeSent(url);
    // The record is already gone here, so a check whose entry was renamed meanwhile is used up
    // without changing any item.
    if (!check || entryName(check->entry) != check->name)
        return false;
    const std::size_t k = std::size_t(check->entry);
    const bool online = IsOnlineAnswer(pageText);
    // An offline answer also wipes the remembered name, so a later failed check cannot bring it
    // back.
    m_known[k] = online ? check->name : std::string();
    m_items[k] = m_known[k];
    return online;
}

bool OnlinePass::Fail(std::string_view url, const EntryName& entryName) {
    const auto check = TakeSent(url);
    if (!check)
        return false;
    const std::size_t k = std::size_t(check->entry);
    // Say entry 5 was online in the last pass and ClearItems has emptied its item: a refused check
    // now puts the name back. A renamed entry fails the comparison and stays empty.
    if (entryName(check->entry) == check->name && m_known[k] == check->name)
        m_items[k] = check->name;  // online when last heard of
    const bool first = !m_failed;
    m_failed = true;
    return first;
}

std::vector<std::string> OnlinePass::PendingUrls() const {
    std::vector<std::string> urls;
    urls.reserve(m_sent.size());
    for (const Sent& s : m_sent)
        urls.push_back(s.url);
    return urls;
}

int OnlinePass::Count() const {
    return int(std::count_if(m_items.begin(), m_items.end(),
                             [](const std::string& s) { return !s.empty(); }));
}

std::string LabelCaption(int count) {
    return "Знакомых OnLine - "_w + std::to_string(count);
}

}  // namespace online
