/*
 * Runs the panel as a chain of two requests. A click on the label closes an open panel or starts
 * the lookup; LookupAnswered stores the battle id, shows the panel and hands over to
 * LoadBattleTeams, and LogPageAnswered fills the lists and captions. The battle ids, the pending
 * marks and the request serial are shared by these steps and decide whether a page is fetched and
 * whether its answer still counts. The other handlers work on what the lists hold: selected
 * entries become tags in the chat box, and a double-clicked one opens its information page.
 */
#include "battle/BattlePanel.h"

#include "app/ClickLabel.h"
#include "app/Controls.h"
#include "app/Dialogs.h"
#include "app/GameText.h"
#include "app/ProgramSettings.h"
#include "app/Settings.h"
#include "app/ShellContext.h"
#include "battle/BattleLog.h"
#include "battle/BattleRequests.h"
#include "browser/Browser.h"
#include "chat/ChatSend.h"
#include "common/QtText.h"
#include "net/HttpClient.h"
#include "session/GameNav.h"
#include "w2/LinkTable.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace {

// The parent widget owns the list. The custom context menu policy turns a right click into a
// signal, which the constructor connects to the tagging.
QListWidget* MakeTeamList(QWidget* parent, const char* objectName, const QColor& text) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QLatin1String(objectName));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setFrameShape(QFrame::NoFrame);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    QPalette pal = list->palette();
    const QColor panel(kPanelRed, kPanelGreen, kPanelBlue);
    pal.setColor(QPalette::Base, panel);
    pal.setColor(QPalette::Window, panel);
    pal.setColor(QPalette::Text, text);
    list->setPalette(pal);
    list->setGeometry(4, 16, 142, 196);
    return list;
}

// Appends only; LoadBattleTeams has emptied the list before its page was requested.
void FillList(QListWidget* list, const std::vector<std::string>& entries) {
    for (const std::string& e : entries)
        list->addItem(ToQString(e));
}

}  // namespace

BattlePanel::BattlePanel(QWidget* parent, ShellContext& ctx, Browser& w2, Browser& chatSender,
                         TextSource currentLogin, TextSource chatColour)
    : PopupPanel(parent, "XPPanelPrBatt", kWidth, kHeight),
      m_ctx(ctx),
      m_w2(w2),
      m_chat(chatSender),
      m_currentLogin(std::move(currentLogin)),
      m_chatColour(std::move(chatColour)) {
    // Starts hidden, in step with m_privatePanelClosed, which starts as true.
    hide();
    QGroupBox* frame =
        MakeGroupBox(this, "XPGroupBox14", QStringLiteral("Приват в бою:"), 4, 2, 318, 364);
    // Left: the first team of the log (List2); right: the second (List1).
    m_firstTeamBox =
        MakeGroupBox(frame, "XPGroupBox16", QStringLiteral("Команда:"), 6, 16, 150, 218);
    m_secondTeamBox =
        MakeGroupBox(frame, "XPGroupBox15", QStringLiteral("Команда:"), 162, 16, 150, 218);
    m_firstTeam = MakeTeamList(m_firstTeamBox, "List2", QColor(0x00, 0x40, 0x80));
    m_secondTeam = MakeTeamList(m_secondTeamBox, "List1", QColor(0xAF, 0x67, 0x32));

    QGroupBox* chat =
        MakeGroupBox(frame, "XPGroupBox17", QStringLiteral("Окно привата:"), 6, 238, 306, 120);
    m_battleChatBox =
        new GameTextBox(chat, [this](const QString& word) { emit TextRefused(word); });
    m_battleChatBox->setObjectName(QStringLiteral("MemoChatInBattle"));
    m_battleChatBox->setGeometry(6, 16, 294, 98);
    m_battleChatBox->setFont(QFont(QStringLiteral("Times New Roman")));
    m_battleChatBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_battleChatBox->setContextMenuPolicy(Qt::CustomContextMenu);
    // Both filters are needed: key presses reach the box itself, while mouse events in a scroll
    // area go to its viewport.
    m_battleChatBox->installEventFilter(this);
    m_battleChatBox->viewport()->installEventFilter(this);

    m_battleLogLabel = new ClickLabel(this, "XPLabel17", QStringLiteral("Ссылка на лог боя тут"));
    m_battleLogLabel->setGeometry(10, 372, 200, 14);
    QPushButton* close = MakeButton(this, "XPButton52", QStringLiteral("X"), 302, 371, 17, 17);

    // A click clears the other list even when it leaves nothing selected here, so at most one team
    // holds a selection.
    connect(m_secondTeam, &QListWidget::clicked, this, [this] { ClearFirstTeamSelection(); });
    connect(m_firstTeam, &QListWidget::clicked, this, [this] { ClearSecondTeamSelection(); });
    // A selection moved with the keyboard is a click too; clearing a list changes nothing here.
    connect(m_secondTeam, &QListWidget::itemSelectionChanged, this, [this] {
        // Without this test the two lists would undo each other: selecting in List1 clears List2,
        // whose own change signal would then clear List1 again.
        if (!m_secondTeam->selectedItems().isEmpty())
            ClearFirstTeamSelection();
    });
    connect(m_firstTeam, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_firstTeam->selectedItems().isEmpty())
            ClearSecondTeamSelection();
    });
    // The right button never selects: the context menu tags what is selected.
    m_secondTeam->viewport()->installEventFilter(this);
    m_firstTeam->viewport()->installEventFilter(this);
    connect(m_secondTeam, &QListWidget::itemDoubleClicked, this,
            [this] { OpenSecondTeamFighter(); });
    connect(m_firstTeam, &QListWidget::itemDoubleClicked, this, [this] { OpenFirstTeamFighter(); });
    connect(m_secondTeam, &QWidget::customContextMenuRequested, this, [this] { TagSecondTeam(); });
    connect(m_firstTeam, &QWidget::customContextMenuRequested, this, [this] { TagFirstTeam(); });
    connect(m_battleChatBox, &QWidget::customContextMenuRequested, this,
            [this] { ClearBattleChat(); });
    connect(m_battleLogLabel, &ClickLabel::clicked, this, [this] { OpenBattleLog(); });
    connect(close, &QPushButton::clicked, this, [this] { ClosePrivatePanel(); });
}

// Returning true ends the event here; anything else goes on to the base class. Modifiers are not
// looked at, so Shift+Enter sends as well.
bool BattlePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_battleChatBox && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            SendBattleChat();
            return true;  // swallowed: no line break
        }
    }
    // Only the mouse events are swallowed. Qt delivers the context menu request as an event of its
    // own, so the tagging still runs with the selection untouched.
    if ((watched == m_secondTeam->viewport() || watched == m_firstTeam->viewport()) &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
         event->type() == QEvent::MouseButtonDblClick) &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
        return true;
    // This case falls through on purpose: the box must still see the release to finish its own
    // cursor and selection handling.
    if (watched == m_battleChatBox->viewport() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        ClearTeamSelections();
    return PopupPanel::eventFilter(watched, event);
}

// The flag, not the widget's visibility, decides what the next click on the label does, so it must
// change together with the hiding. The battle id and the lists are kept.
void BattlePanel::ClosePanel() {
    m_privatePanelClosed = true;
    hide();
}

void BattlePanel::OpenBattlePrivate() {
    if (!m_privatePanelClosed) {
        ClosePanel();
        return;
    }
    if (m_lookupPending)
        return;
    // Base and login are read once and travel through both requests, so the log page and the
    // captions belong to the same city and character as the lookup, even if either changes
    // meanwhile.
    const std::string base = m_ctx.nav.CityBaseUrl();
    const std::string login = m_currentLogin();
    m_lookupPending = true;
    // The pointer turns null when the panel is destroyed, so an answer arriving after that is
    // ignored.
    QPointer<BattlePanel> self(this);
    m_ctx.http.GetAsync(cp1251::Text::FromBytes(BattleLookupUrl(base, login)),
                        [self, base, login](const HttpReply& reply) {
                            if (self)
                                self->LookupAnswered(base, login, reply);
                        });
}

void BattlePanel::LookupAnswered(const std::string& base, const std::string& login,
                                 const HttpReply& reply) {
    // Lowered before any return, since a mark left standing after an error would block every later
    // lookup.
    m_lookupPending = false;
    if (!reply.ok) {
        m_ctx.LogError("Ошибка связи (PrvtInChat): "_w + base + "inf.pl?login=" + login);
        m_ctx.dialogs.Message(cp1251::Text::FromBytes(std::string(kNoAnswer)));
        return;  // the battle id and the panel stay as they were
    }
    // Replaces the stored id even when the answer names no battle. An id of five characters, say
    // "12345", is below the minimum of 6 and ends in the message, with the panel's visibility and
    // lists unchanged.
    m_battleId = ReadBattleId(reply.body.bytes());
    if (m_battleId.size() < kMinBattleIdLength) {
        m_ctx.dialogs.Message(cp1251::Text::FromBytes(std::string(kNotInBattle)));
        return;
    }
    // Marks the panel open only now that a battle is known, so a failed lookup leaves the next
    // click free to try again.
    m_privatePanelClosed = false;
    show();
    raise();
    LoadBattleTeams(base, login);
}

// Leaves the closed flag alone: if it was set, the next left click still runs a lookup instead of
// closing the panel.
void BattlePanel::ShowPrivatePanel() {
    show();
    raise();
}

// Works on m_battleId, which must be set first; the arguments only supply the address and the
// login for the captions.
void BattlePanel::LoadBattleTeams(const std::string& base, const std::string& login) {
    // A battle already loaded or on its way is not requested again, so reopening the panel in the
    // same battle keeps the lists and their selection.
    if (m_battleId == m_loadedBattleId || m_battleId == m_logPendingId)
        return;
    m_secondTeam->clear();
    m_firstTeam->clear();
    m_logPendingId = m_battleId;
    // Each request gets its own number. The id is captured by value below, because a later lookup
    // may change m_battleId before this page arrives.
    const unsigned serial = ++m_logSerial;
    QPointer<BattlePanel> self(this);
    m_ctx.http.GetAsync(cp1251::Text::FromBytes(BattleLogUrl(base, m_battleId)),
                        [self, base, login, id = m_battleId, serial](const HttpReply& reply) {
                            if (self)
                                self->LogPageAnswered(base, login, id, serial, reply);
                        });
}

void BattlePanel::LogPageAnswered(const std::string& base, const std::string& login,
                                  const std::string& battleId, unsigned serial,
                                  const HttpReply& reply) {
    // With battle A requested as 1 and battle B as 2, A's late answer carries 1, differs from 2
    // and is dropped before it can touch B's pending mark or the lists.
    if (serial != m_logSerial)
        return;  // another battle's page was asked for since
    // Cleared on failure too; otherwise LoadBattleTeams would take this battle for one still on
    // its way and not ask again.
    m_logPendingId.clear();
    if (!reply.ok) {
        m_ctx.LogError("Ошибка связи: "_w + base + battleId);
        return;
    }
    const BattleTeams teams = ReadBattleTeams(reply.body.bytes());
    if (!teams.isLog)
        return;
    FillList(m_secondTeam, teams.secondTeam);
    FillList(m_firstTeam, teams.firstTeam);
    // Recorded only after the lists are filled, so an error or a page that is no log does not
    // count as loaded.
    m_loadedBattleId = battleId;
    const TeamCaptions captions = CaptionTeams(teams.secondTeam, teams.firstTeam, login);
    SetGroupBoxTitle(m_secondTeamBox, ToQString(captions.secondTeamCaption));
    SetGroupBoxTitle(m_firstTeamBox, ToQString(captions.firstTeamCaption));
}

void BattlePanel::ClearFirstTeamSelection() {
    m_firstTeam->clearSelection();
}

void BattlePanel::ClearSecondTeamSelection() {
    m_secondTeam->clearSelection();
}

void BattlePanel::ClearTeamSelections() {
    m_secondTeam->clearSelection();
    m_firstTeam->clearSelection();
}

// Uses the current item, which Qt keeps apart from the selection; it is null when the list has
// none. The entry "name [8]" is cut to "name" for the address.
void BattlePanel::OpenFighterInfo(QListWidget* list) {
    const QListWidgetItem* item = list->currentItem();
    if (item == nullptr)
        return;
    const std::string name = EntryName(FromQString(item->text()));
    m_w2.Navigate(cp1251::Text::FromBytes(CharacterInfoUrl(m_ctx.nav.CityBaseUrl(), name)));
}

void BattlePanel::OpenSecondTeamFighter() {
    OpenFighterInfo(m_secondTeam);
}

void BattlePanel::OpenFirstTeamFighter() {
    OpenFighterInfo(m_firstTeam);
}

// Names are gathered from top to bottom and each tag goes in front of the last. With A and B
// selected and "hi" in the box, the result is " private [B]  private [A] hi". With nothing
// selected the text stays the same, and a second right click adds the tags again.
void BattlePanel::PutTags(QListWidget* list) {
    std::vector<std::string> names;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            names.push_back(EntryName(FromQString(list->item(i)->text())));
    m_battleChatBox->setPlainText(
        ToQString(PrependPrivateTags(names, FromQString(m_battleChatBox->toPlainText()))));
}

void BattlePanel::TagSecondTeam() {
    PutTags(m_secondTeam);
}

void BattlePanel::TagFirstTeam() {
    PutTags(m_firstTeam);
}

void BattlePanel::ClearBattleChat() {
    m_battleChatBox->clear();
}

// The box has to be read into the request before it is cleared. ChatInBattleUrl turns its line
// breaks into blanks.
void BattlePanel::SendBattleChat() {
    SendToChat(m_chat, m_ctx,
               ChatInBattleUrl(m_ctx.nav.CityBaseUrl(), m_chatColour(),
                               FromQString(m_battleChatBox->toPlainText())));
    m_battleChatBox->clear();
}

void BattlePanel::ClosePrivatePanel() {
    ClosePanel();
}

// Closing keeps m_battleId, so the link can still be built afterwards. With no analyzer choice the
// address is empty, and the panel closes without opening anything.
void BattlePanel::OpenBattleLog() {
    ClosePanel();
    const ProgramSettings& s = m_ctx.settings;
    const std::string url =
        BattleLogLink(m_ctx.settingsModel.Lines().analyzer, m_ctx.nav.CityBaseUrl(), m_battleId,
                      {s.shAnalyzer, s.darclanAnalyzer});
    if (!url.empty())
        m_w2.Navigate(cp1251::Text::FromBytes(url));
}
