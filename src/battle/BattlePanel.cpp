#include "battle/BattlePanel.h"

#include "app/BrowserPool.h"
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

void FillList(QListWidget* list, const std::vector<std::string>& entries) {
    for (const std::string& e : entries)
        list->addItem(ToQString(e));
}

}  // namespace

BattlePanel::BattlePanel(QWidget* parent, ShellContext& ctx, TextSource currentLogin,
                         TextSource chatColour)
    : PopupPanel(parent, "XPPanelPrBatt", kWidth, kHeight),
      m_ctx(ctx),
      m_currentLogin(std::move(currentLogin)),
      m_chatColour(std::move(chatColour)) {
    hide();
    QGroupBox* frame =
        MakeGroupBox(this, "XPGroupBox14", QStringLiteral("Приват в бою:"), 4, 2, 318, 364);
    // Left: the first team of the log (List2); right: the second (List1).
    m_box16 = MakeGroupBox(frame, "XPGroupBox16", QStringLiteral("Команда:"), 6, 16, 150, 218);
    m_box15 = MakeGroupBox(frame, "XPGroupBox15", QStringLiteral("Команда:"), 162, 16, 150, 218);
    m_list2 = MakeTeamList(m_box16, "List2", QColor(0x00, 0x40, 0x80));
    m_list1 = MakeTeamList(m_box15, "List1", QColor(0xAF, 0x67, 0x32));

    QGroupBox* chat =
        MakeGroupBox(frame, "XPGroupBox17", QStringLiteral("Окно привата:"), 6, 238, 306, 120);
    m_memo = new GameTextBox(chat, [this](const QString& word) { emit TextRefused(word); });
    m_memo->setObjectName(QStringLiteral("MemoChatInBattle"));
    m_memo->setGeometry(6, 16, 294, 98);
    m_memo->setFont(QFont(QStringLiteral("Times New Roman")));
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setContextMenuPolicy(Qt::CustomContextMenu);
    m_memo->installEventFilter(this);
    m_memo->viewport()->installEventFilter(this);

    m_xpLabel17 = new ClickLabel(this, "XPLabel17", QStringLiteral("Ссылка на лог боя тут"));
    m_xpLabel17->setGeometry(10, 372, 200, 14);
    QPushButton* close = MakeButton(this, "XPButton52", QStringLiteral("X"), 302, 371, 17, 17);

    connect(m_list1, &QListWidget::clicked, this, [this] { List1Click(); });
    connect(m_list2, &QListWidget::clicked, this, [this] { List2Click(); });
    // A selection moved with the keyboard is a click too; clearing a list changes nothing here.
    connect(m_list1, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_list1->selectedItems().isEmpty())
            List1Click();
    });
    connect(m_list2, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_list2->selectedItems().isEmpty())
            List2Click();
    });
    // The right button never selects: the context menu tags what is selected.
    m_list1->viewport()->installEventFilter(this);
    m_list2->viewport()->installEventFilter(this);
    connect(m_list1, &QListWidget::itemDoubleClicked, this, [this] { List1DblClick(); });
    connect(m_list2, &QListWidget::itemDoubleClicked, this, [this] { List2DblClick(); });
    connect(m_list1, &QWidget::customContextMenuRequested, this, [this] { PopupPrInBtl1Popup(); });
    connect(m_list2, &QWidget::customContextMenuRequested, this, [this] { PopupPrInBtl2Popup(); });
    connect(m_memo, &QWidget::customContextMenuRequested, this, [this] { PopClrChatInBtlPopup(); });
    connect(m_xpLabel17, &ClickLabel::clicked, this, [this] { XPLabel17Click(); });
    connect(close, &QPushButton::clicked, this, [this] { XPButton52Click(); });
}

bool BattlePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_memo && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            MemoChatInBattleKeyPress();
            return true;  // swallowed: no line break
        }
    }
    if ((watched == m_list1->viewport() || watched == m_list2->viewport()) &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
         event->type() == QEvent::MouseButtonDblClick) &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
        return true;
    if (watched == m_memo->viewport() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        MemoChatInBattleClick();
    return PopupPanel::eventFilter(watched, event);
}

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
    const std::string base = m_ctx.nav.CityBaseUrl();
    const std::string login = m_currentLogin();
    m_lookupPending = true;
    QPointer<BattlePanel> self(this);
    m_ctx.http.GetAsync(cp1251::Text::FromBytes(BattleLookupUrl(base, login)),
                        [self, base, login](const HttpReply& reply) {
                            if (self)
                                self->LookupAnswered(base, login, reply);
                        });
}

void BattlePanel::LookupAnswered(const std::string& base, const std::string& login,
                                 const HttpReply& reply) {
    m_lookupPending = false;
    if (!reply.ok) {
        m_ctx.LogError("Ошибка связи (PrvtInChat): "_w + base + "inf.pl?login=" + login);
        m_ctx.dialogs.Message(cp1251::Text::FromBytes(std::string(kNoAnswer)));
        return;  // the battle id and the panel stay as they were
    }
    m_battleId = ReadBattleId(reply.body.bytes());
    if (m_battleId.size() < kMinBattleIdLength) {
        m_ctx.dialogs.Message(cp1251::Text::FromBytes(std::string(kNotInBattle)));
        return;
    }
    m_privatePanelClosed = false;
    show();
    raise();
    LoadBattleTeams(base, login);
}

void BattlePanel::PopupPrPopup() {
    show();
    raise();
}

void BattlePanel::LoadBattleTeams(const std::string& base, const std::string& login) {
    if (m_battleId == m_loadedBattleId || m_battleId == m_logPendingId)
        return;
    m_list1->clear();
    m_list2->clear();
    m_logPendingId = m_battleId;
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
    if (serial != m_logSerial)
        return;  // another battle's page was asked for since
    m_logPendingId.clear();
    if (!reply.ok) {
        m_ctx.LogError("Ошибка связи: "_w + base + battleId);
        return;
    }
    const BattleTeams teams = ReadBattleTeams(reply.body.bytes());
    if (!teams.isLog)
        return;
    FillList(m_list1, teams.list1);
    FillList(m_list2, teams.list2);
    m_loadedBattleId = battleId;
    const TeamCaptions captions = CaptionTeams(teams.list1, teams.list2, login);
    SetGroupBoxTitle(m_box15, ToQString(captions.list1Caption));
    SetGroupBoxTitle(m_box16, ToQString(captions.list2Caption));
}

void BattlePanel::List1Click() {
    m_list2->clearSelection();
}

void BattlePanel::List2Click() {
    m_list1->clearSelection();
}

void BattlePanel::MemoChatInBattleClick() {
    m_list1->clearSelection();
    m_list2->clearSelection();
}

void BattlePanel::OpenFighterInfo(QListWidget* list) {
    const QListWidgetItem* item = list->currentItem();
    if (item == nullptr)
        return;
    const std::string name = EntryName(FromQString(item->text()));
    m_ctx.browsers.Get(BrowserRole::W2).Navigate(CharacterInfoUrl(m_ctx.nav.CityBaseUrl(), name));
}

void BattlePanel::List1DblClick() {
    OpenFighterInfo(m_list1);
}

void BattlePanel::List2DblClick() {
    OpenFighterInfo(m_list2);
}

void BattlePanel::PutTags(QListWidget* list) {
    std::vector<std::string> names;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            names.push_back(EntryName(FromQString(list->item(i)->text())));
    m_memo->setPlainText(ToQString(PrependPrivateTags(names, FromQString(m_memo->toPlainText()))));
}

void BattlePanel::PopupPrInBtl1Popup() {
    PutTags(m_list1);
}

void BattlePanel::PopupPrInBtl2Popup() {
    PutTags(m_list2);
}

void BattlePanel::PopClrChatInBtlPopup() {
    m_memo->clear();
}

void BattlePanel::MemoChatInBattleKeyPress() {
    SendToChat(m_ctx, ChatInBattleUrl(m_ctx.nav.CityBaseUrl(), m_chatColour(),
                                      FromQString(m_memo->toPlainText())));
    m_memo->clear();
}

void BattlePanel::XPButton52Click() {
    ClosePanel();
}

void BattlePanel::XPLabel17Click() {
    ClosePanel();
    const ProgramSettings& s = m_ctx.settings;
    const std::string url =
        BattleLogLink(m_ctx.settingsModel.Lines().analyzer, m_ctx.nav.CityBaseUrl(), m_battleId,
                      {s.shAnalyzer, s.darclanAnalyzer});
    if (!url.empty())
        m_ctx.browsers.Get(BrowserRole::W2).Navigate(url);
}
