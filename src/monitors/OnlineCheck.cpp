#include "monitors/OnlineCheck.h"

#include "common/Cp1251.h"
#include "common/Text.h"

#include <algorithm>

namespace online {

namespace {
constexpr std::string_view kCheckScript = "inf.pl?short=1&login=";
}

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

std::optional<CheckAddress> ParseCheckUrl(std::string_view url) {
    const auto fragment = url.find('#');
    if (fragment != std::string_view::npos)
        url = url.substr(0, fragment);
    const auto at = url.find(kCheckScript);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = url.substr(at + kCheckScript.size());
    const auto amp = rest.find('&');
    if (amp == std::string_view::npos)
        return std::nullopt;
    CheckAddress address{text::FormDecode(rest.substr(0, amp)), std::string(rest.substr(amp + 1))};
    return address;
}

void OnlinePass::Restart() {
    m_checkIndex = 1;
    m_sent.clear();
}

std::optional<Request> OnlinePass::Next(const EntryName& entryName, std::string_view capitalBase,
                                        const NextNumber& number) {
    while (m_checkIndex <= kLastChecked) {
        const int entry = m_checkIndex++;
        std::string name = entryName(entry);
        if (name.empty())
            continue;  // unused entries cost no time
        Request request{entry, std::move(name), {}};
        const std::string n = number();
        request.url = CheckUrl(capitalBase, request.name, n);
        m_sent.push_back({entry, request.name, n});
        return request;
    }
    return std::nullopt;
}

bool OnlinePass::Answer(std::string_view pageUrl, std::string_view pageText,
                        const EntryName& entryName) {
    const auto address = ParseCheckUrl(pageUrl);
    if (!address)
        return false;
    const auto sent = std::find_if(m_sent.begin(), m_sent.end(), [&](const Sent& s) {
        return s.name == address->login && s.number == address->number;
    });
    if (sent == m_sent.end())
        return false;
    const Sent check = *sent;
    m_sent.erase(sent);
    if (!IsOnlineAnswer(pageText) || entryName(check.entry) != check.name)
        return false;
    m_items[std::size_t(check.entry)] = check.name;
    return true;
}

int OnlinePass::Count() const {
    return int(std::count_if(m_items.begin(), m_items.end(),
                             [](const std::string& s) { return !s.empty(); }));
}

std::string LabelCaption(int count) {
    return "Знакомых OnLine - "_w + std::to_string(count);
}

}  // namespace online
