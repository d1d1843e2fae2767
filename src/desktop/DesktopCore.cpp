/*
 * Computes zoom steps and start page text, and asks the system about a folder's lock and its
 * sockets. BuildStartPage fills a template with links from StartLinkUrl, and ParseStartLink reads
 * that same form back, so the two must change together. Failed system calls end in a state, an
 * empty optional or no action, not in an exception.
 */
#include "desktop/DesktopCore.h"

#include "app/SettingsTable.h"
#include "common/Cp1251.h"
#include "common/Text.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <array>
#include <cerrno>

namespace desktop {

namespace {

// Must stay ascending: StepZoom takes the first match from either end.
constexpr std::array<double, 17> kSteps = {0.25, 0.33, 0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                           1.25, 1.5,  1.75, 2.0,  2.5,  3.0, 4.0, 5.0};
constexpr double kSame = 0.005;  // factors closer than this are one step

void ReplaceFirst(std::string& s, std::string_view marker, const std::string& by) {
    const std::size_t at = s.find(marker);
    if (at != std::string::npos)
        s.replace(at, marker.size(), by);
}

}  // namespace

double StepZoom(double current, int direction) {
    if (direction > 0) {
        for (double step : kSteps)
            if (step > current + kSame)
                return step;
        return kMaxZoom;
    }
    for (auto it = kSteps.rbegin(); it != kSteps.rend(); ++it)
        if (*it < current - kSame)
            return *it;
    return kMinZoom;
}

double ParseZoom(std::string_view text) {
    return settings::ParseZoom(text);
}

std::string ZoomText(double factor) {
    return settings::ZoomText(factor);
}

std::string StartLinkUrl(std::string_view prefix, int slot) {
    return std::string(prefix) + "login/" + (slot > 0 ? std::to_string(slot) : "new");
}

StartLink ParseStartLink(std::string_view prefix, std::string_view url) {
    if (url.substr(0, prefix.size()) != prefix)
        return {};
    const std::string_view rest = url.substr(prefix.size());
    if (rest == "login/new")
        return {StartLink::Kind::New, 0};
    // The length test comes first, so rest[6] exists; "login/12" and "login/6" both give None.
    if (rest.size() == 7 && rest.substr(0, 6) == "login/" && rest[6] >= '1' && rest[6] <= '5')
        return {StartLink::Kind::Saved, rest[6] - '0'};
    return {};
}

std::string BuildStartPage(std::string_view tmpl, std::string_view localPrefix,
                           const std::vector<std::pair<int, std::string>>& logins,
                           std::string_view version) {
    std::string list;
    for (const auto& [slot, login] : logins) {
        if (login.empty())
            continue;
        list += "<li><a href=\"" + text::HtmlEscape(StartLinkUrl(localPrefix, slot)) + "\">" +
                text::HtmlEscape(login) + "</a></li>\r\n";
    }
    list = list.empty() ? "<p class=\"none\">" + "Сохранённых логинов пока нет."_w + "</p>"
                        : "<ul class=\"logins\">\r\n" + list + "</ul>";
    std::string page(tmpl);
    // Each search starts at the top again and so runs over text inserted before it. A template
    // without a marker stays as it is there.
    ReplaceFirst(page, "<!--logins-->", list);
    ReplaceFirst(page, "<!--version-->", text::HtmlEscape(version));
    ReplaceFirst(page, "<!--new-->", text::HtmlEscape(StartLinkUrl(localPrefix, 0)));
    return page;
}

FolderLock::FolderLock(const std::filesystem::path& folder) {
    m_fd = ::open((folder / kFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return;
    // LOCK_NB makes a second start fail at once instead of waiting for the first to end.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
        m_state = State::Held;
        return;
    }
    // errno is read before close, which may overwrite it.
    m_state = errno == EWOULDBLOCK ? State::Taken : State::Unavailable;
    ::close(m_fd);
    m_fd = -1;
}

FolderLock::~FolderLock() {
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<uid_t> PeerUser(int fd) {
    ucred cred{};
    socklen_t size = sizeof cred;
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 ||
        size != sizeof cred)
        return std::nullopt;
    return cred.uid;
}

void RemoveStaleSocket(const std::filesystem::path& path) {
    struct stat st {};
    // lstat does not follow links, so a symbolic link at this path is left alone.
    if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid())
        ::unlink(path.c_str());
}

}  // namespace desktop
