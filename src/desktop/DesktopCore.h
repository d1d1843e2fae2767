// The desktop conveniences' pure logic: zoom steps and their stored form, the start page, the
// lock that keeps one program per folder and the checks of its socket.
#pragma once

#include <sys/types.h>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace desktop {

// Zoom of a browser view: the engine's range 25 % to 500 %, in the steps browsers use.
inline constexpr double kMinZoom = 0.25;
inline constexpr double kMaxZoom = 5.0;
// The next step above (direction +1) or below (-1) `current`; the end of the range stays.
[[nodiscard]] double StepZoom(double current, int direction);
// The stored text ("1.25") as a factor; anything else, out of range values included, gives 1.
[[nodiscard]] double ParseZoom(std::string_view text);
[[nodiscard]] std::string ZoomText(double factor);

// Start page links: below the browser's local link prefix, "login/1".."login/5" enter the game
// with saved pair k, "login/new" opens the login panel.
struct StartLink {
    enum class Kind { None, Saved, New };
    Kind kind = Kind::None;
    int slot = 0;  // 1..5 for Saved
};
[[nodiscard]] std::string StartLinkUrl(std::string_view prefix, int slot);  // slot 0: "new"
[[nodiscard]] StartLink ParseStartLink(std::string_view prefix, std::string_view url);

// The start page from its template (Windows-1251): "<!--logins-->" becomes a list of links to
// the saved logins (slot, login; empty logins are left out) or a line saying there are none,
// "<!--version-->" the program's version, "<!--new-->" the address of the login panel's link.
// Logins and version are HTML-escaped.
[[nodiscard]] std::string BuildStartPage(std::string_view tmpl, std::string_view localPrefix,
                                         const std::vector<std::pair<int, std::string>>& logins,
                                         std::string_view version);

// An advisory lock on a file in the program folder, held while the object lives; the system
// releases it when the process ends in any way, a crash included.
class FolderLock {
public:
    enum class State { Held, Taken, Unavailable };  // ours; another process's; no lock file

    static constexpr const char* kFileName = "varsel.lock";

    explicit FolderLock(const std::filesystem::path& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    [[nodiscard]] State GetState() const { return m_state; }

private:
    int m_fd = -1;
    State m_state = State::Unavailable;
};

// The user id of the process at the other end of the connected local socket `fd`; nothing when
// the system cannot tell.
[[nodiscard]] std::optional<uid_t> PeerUser(int fd);

// Removes a socket of ours that a program which crashed left at `path`; anything else stays.
void RemoveStaleSocket(const std::filesystem::path& path);

}  // namespace desktop
