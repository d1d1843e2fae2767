// Reads the game view's "chat" frame every time it completes (and the room from its "online"
// frame) and keeps the lines in the chat archive. A private message to the logged-in character
// that was not shown before is reported once, however often the chat page shows it again.
#pragma once

#include "chat/ChatArchive.h"

#include <QObject>
#include <functional>
#include <memory>
#include <set>
#include <string>

class Browser;
namespace cp1251 {
class Text;
}

class ChatArchiveKeeper : public QObject {
    Q_OBJECT
public:
    // `archive` may be none (chat/archive=false, or no file could be used): private messages
    // are still told apart from those shown before, by the page before.
    ChatArchiveKeeper(Browser& gameView, std::unique_ptr<ChatArchive> archive,
                      std::function<std::string()> currentLogin, QObject* parent = nullptr);
    ~ChatArchiveKeeper() override;

    [[nodiscard]] ChatArchive* Archive() const { return m_archive.get(); }
    // The character whose archive the window shows: the logged-in one, else the last one seen.
    [[nodiscard]] std::string ArchiveOwner() const;
    // The CPU time this thread spent reading and storing chat pages so far, in seconds.
    [[nodiscard]] double ReadingSeconds() const { return m_readingSeconds; }

signals:
    // Windows-1251 sender and text of a new private message to the logged-in character.
    void PrivateMessage(const std::string& sender, const std::string& text);
    // New lines are in the archive.
    void LinesStored();

private:
    void OnFrame(const cp1251::Text& frame, const cp1251::Text& markup);
    void ReadChat(const cp1251::Text& markup);

    std::unique_ptr<ChatArchive> m_archive;
    std::function<std::string()> m_currentLogin;
    std::string m_room;
    std::string m_lastPage;   // the chat page read last, so a page shown again unchanged is skipped
    std::string m_lastLogin;  // who read it
    std::set<std::string> m_lastKeys;  // its lines, without the archive
    bool m_primed = false;             // a page was taken in without the archive
    double m_readingSeconds = 0;
};
