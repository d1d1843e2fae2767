// The window "Журнал чата": search as you type in the chat archive (words, a sender, a date
// range, only private messages to or from the character), results newest first in the chat's
// colours, loaded a page at a time as the list scrolls; "Экспорт…" writes the shown lines as a
// page like the saved chat window. Ctrl+F focuses the search; Enter on a result opens the
// sender's information page in W2.
#pragma once

#include "chat/ChatArchive.h"

#include <QWidget>
#include <functional>
#include <string>

class ChatArchiveKeeper;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeWidget;

class ChatArchiveWindow : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        // Opens the information page of the sender (Windows-1251) in W2.
        std::function<void(const std::string& sender)> openInformation;
        // Where the export goes; empty: not exported.
        std::function<QString()> askExportFile;
    };
    static constexpr int kPageLines = 200;

    ChatArchiveWindow(ChatArchiveKeeper& keeper, Actions actions, QWidget* parent = nullptr);

    // Shows the window with the newest lines, raised and active.
    void OpenChatArchive();
    // The search now, not after the typing pause.
    void SearchNow();
    [[nodiscard]] int ShownLines() const;
    [[nodiscard]] QTreeWidget* Results() const { return m_results; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadMore();
    void AddLines(const std::vector<ArchivedLine>& lines);
    void ExportShownLines();
    void OpenSenderOfCurrent();
    [[nodiscard]] ArchiveQuery Query() const;

    ChatArchiveKeeper& m_keeper;
    Actions m_actions;
    QLineEdit* m_words;
    QLineEdit* m_sender;
    QCheckBox* m_fromOn;
    QDateEdit* m_from;
    QCheckBox* m_toOn;
    QDateEdit* m_to;
    QCheckBox* m_onlyMine;
    QPushButton* m_export;
    QTreeWidget* m_results;
    QLabel* m_status;
    QTimer* m_typing;
    std::vector<ArchivedLine> m_shown;
    bool m_complete = false;  // every line of the search is shown
};
