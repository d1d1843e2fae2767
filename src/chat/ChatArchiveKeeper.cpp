/*
 * Turns completed documents of two game view frames into stored chat lines and signals. The online
 * frame only updates the room name, which then labels the lines of chat pages read after it. A
 * chat page goes through ReadChat, which skips it when nothing changed, parses it, picks out the
 * new lines and emits signals for them. The archive decides which lines are new; without one, line
 * keys are compared with those of the page before.
 */
#include "chat/ChatArchiveKeeper.h"

#include "browser/Browser.h"
#include "chat/ChatPageReader.h"

#include <ctime>
#include <utility>

namespace {

const cp1251::Text kChatFrame = "chat"_gt;
const cp1251::Text kOnlineFrame = "online"_gt;

// The NUL between the parts keeps their borders: sender "ab" with text "c" and sender "a" with
// text "bc" get different keys.
std::string LineKey(const std::string& room, const ChatRecord& r) {
    std::string key = room;
    for (const std::string* part : {&r.time, &r.sender, &r.text}) {
        key += '\0';
        key += *part;
    }
    return key;
}

// Counts only time this thread ran, so waiting does not add to the reading time.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

}  // namespace

ChatArchiveKeeper::ChatArchiveKeeper(Browser& gameView, std::unique_ptr<ChatArchive> archive,
                                     std::function<std::string()> currentLogin, QObject* parent)
    : QObject(parent), m_archive(std::move(archive)), m_currentLogin(std::move(currentLogin)) {
    setObjectName(QStringLiteral("ChatArchiveKeeper"));
    gameView.ReportFrameDocuments(kChatFrame);
    gameView.ReportFrameDocuments(kOnlineFrame);
    connect(&gameView, &Browser::FrameDocumentComplete, this, &ChatArchiveKeeper::OnFrame);
}

ChatArchiveKeeper::~ChatArchiveKeeper() = default;

std::string ChatArchiveKeeper::ArchiveOwner() const {
    std::string login = m_currentLogin ? m_currentLogin() : std::string();
    if (login.empty() && m_archive)
        login = m_archive->LastOwner();
    return login;
}

void ChatArchiveKeeper::OnFrame(const cp1251::Text& frame, const cp1251::Text& markup) {
    if (frame == kOnlineFrame) {
        if (std::string room = ReadRoomName(markup); !room.empty())
            m_room = std::move(room);
        return;
    }
    if (frame != kChatFrame)
        return;
    const double start = ThreadCpuSeconds();
    ReadChat(markup);
    m_readingSeconds += ThreadCpuSeconds() - start;
}

void ChatArchiveKeeper::ReadChat(const cp1251::Text& markup) {
    const std::string login = m_currentLogin ? m_currentLogin() : std::string();
    if (login.empty())
        return;  // no character to keep the lines for
    // The login is compared too, because the same markup is parsed for a particular character.
    if (markup.bytes() == m_lastPage && login == m_lastLogin)
        return;
    // Must be worked out before m_lastLogin is overwritten below.
    const bool sameReader = login == m_lastLogin;
    m_lastPage = markup.bytes();
    m_lastLogin = login;
    const std::vector<ChatRecord> records = ReadChatPage(markup, login);
    std::vector<ChatRecord> fresh;
    if (m_archive) {
        fresh = m_archive->Store(login, m_room, records, std::time(nullptr));
    } else {
        // Holds the whole page, old lines included, since it replaces m_lastKeys for the next
        // comparison.
        std::set<std::string> keys;
        for (const ChatRecord& r : records) {
            std::string key = LineKey(m_room, r);
            if (!m_lastKeys.contains(key))
                fresh.push_back(r);
            keys.insert(std::move(key));
        }
        // Without the archive nothing tells what the first page of a character showed before:
        // it is only taken in, so old messages do not alert again at every start.
        if (!sameReader || !m_primed)
            fresh.clear();
        // Set even when the page was only taken in, so this character's next page can alert.
        m_primed = true;
        m_lastKeys = std::move(keys);
    }
    if (fresh.empty())
        return;
    if (m_archive)
        emit LinesStored();
    for (const ChatRecord& r : fresh)
        if (r.toMe && !SameCharacter(r.sender, login))
            emit PrivateMessage(r.sender, r.text);
}
