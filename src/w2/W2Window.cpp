/*
 * Builds the W2 window around a browser view it is handed and answers that browser's signals. A
 * completed navigation updates the address field and the history and may lead on to a battle log
 * analyzer. A completed document is read into the page buffer and, when it is an information page
 * to rebuild, rewritten and written back to the browser. That rewrite may wait for two downloads,
 * the avatar list and then an avatar fragment, so m_pageSerial tells each answer whether its page
 * is still the latest.
 */
#include "w2/W2Window.h"

#include "app/ClickLabel.h"
#include "app/Controls.h"
#include "app/ErrorLog.h"
#include "app/PanelScaler.h"
#include "app/PopupPanel.h"
#include "app/ProgramSettings.h"
#include "app/Settings.h"
#include "app/ShellContext.h"
#include "app/WindowGeometry.h"
#include "browser/Browser.h"
#include "common/QtText.h"
#include "net/HttpClient.h"
#include "session/GameNav.h"
#include "w2/BattleLogRedirect.h"
#include "w2/Contacts.h"
#include "w2/InfoLinks.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Object names of the history items in slot order. The array has room for kSize names, so a
// missing one would be a null pointer when BuildToolbar reads it.
constexpr std::array<const char*, UrlHistory::kSize> kHistoryItems = {
    "N9", "N10", "N12", "N13", "N14", "N15", "N16", "N17", "N18", "N19"};

const QColor kPanelColour(kPanelRed, kPanelGreen, kPanelBlue);  // 14868704
const QColor kPanelText(0, 83, 208);                            // 13652736

// Sets two pairs of roles because plain widgets paint with Window and WindowText, while line edits
// paint with Base and Text.
void SetColours(QWidget* w, const QColor& background, const QColor& text) {
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, background);
    pal.setColor(QPalette::Base, background);
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::Text, text);
    w->setPalette(pal);
}

}  // namespace

W2Window::W2Window(ShellContext& ctx, Browser& w2, Contacts& contacts, InfoLinks& links,
                   Bd1dllFn bd1dll, QWidget* mainWindow)
    : QMainWindow(mainWindow),
      m_ctx(ctx),
      m_w2(w2),
      m_contacts(contacts),
      m_bd1dll(std::move(bd1dll)),
      m_mainWindow(mainWindow) {
    setObjectName(QStringLiteral("TForm2"));
    UseClassicFont(this);
    // System menu and maximize only: no minimize button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // An open W2 does not count among the windows that keep the program running.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(660, 481);
    // Where it was at the last end; otherwise centred on the main window at its first show.
    m_placed = RestoreWindowGeometry(this, ctx.settings.w2Geometry);
    // Hiding W2 stores its geometry through hideEvent; this covers a W2 that is still open when
    // the program ends.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (isVisible())
            StoreGeometry();
    });

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);

    auto* toolBar = new QWidget(central);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    toolBar->setFixedHeight(27);
    m_bar = toolBar;
    SetColours(toolBar, kPanelColour, kPanelText);
    layout->addWidget(toolBar);
    BuildToolbar(toolBar);

    auto* host = new QWidget(central);
    host->setObjectName(QStringLiteral("ClientArea"));
    auto* hostLayout = new QVBoxLayout(host);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(host, 1);
    // A browser without a view leaves the client area empty, and the rest of the window is built
    // all the same.
    if (QWidget* view = w2.View()) {
        hostLayout->addWidget(view);
        view->show();
    }
    BuildSymbolPanel(host);
    auto* bufferHolder = new QWidget(host);  // holds the working buffer Memo1; never shown
    bufferHolder->setObjectName(QStringLiteral("XPPanel1"));
    bufferHolder->hide();

    BuildMenu(contacts, links);

    Browser& b = w2;
    // With this as the context object, Qt drops these connections when W2 is destroyed, so a
    // browser that lives longer does not call into a dead window.
    connect(&b, &Browser::BeforeNavigate, this, [this] { ShowOnNavigation(); });
    connect(&b, &Browser::NewWindow, this, [this](NewWindowRequest& r) { OpenNewWindowHere(r); });
    connect(&b, &Browser::NavigateComplete, this,
            [this](const cp1251::Text& url) { PageArrived(url); });
    connect(&b, &Browser::DocumentComplete, this, [this] { RebuildShownPage(); });
    connect(&b, &Browser::StatusTextChanged, this,
            [this](const cp1251::Text& t) { KeepStatusText(t); });

    // Comes last because it refreshes the history items, which exist only after BuildToolbar.
    FormCreate();
}

QString W2Window::Caption() {
    return QStringLiteral("Varsel - Lite - W2");
}

void W2Window::BuildToolbar(QWidget* toolBar) {
    m_menuStrip = new QWidget(toolBar);
    m_menuStrip->setObjectName(QStringLiteral("PanelMenu"));
    m_menuStrip->setGeometry(0, 0, toolBar->width(), 27);

    QPushButton* b1 = MakeButton(m_menuStrip, "XPButton1", QStringLiteral("<"), 5, 2, 17, 23);
    QPushButton* b2 =
        MakeButton(m_menuStrip, "XPButton2", QStringLiteral("Обновить"), 21, 2, 58, 23);
    QPushButton* b4 = MakeButton(m_menuStrip, "XPButton4", QStringLiteral("S"), 78, 2, 18, 23);
    QPushButton* b3 = MakeButton(m_menuStrip, "XPButton3", QStringLiteral(">"), 94, 2, 17, 23);
    m_windowModeButton =
        MakeButton(m_menuStrip, "XPButton5", QStringLiteral("Self"), 110, 2, 32, 23);
    // The one-letter captions say little: the tips say what each does.
    b1->setToolTip(QStringLiteral("Недавние адреса: открыть один из них"));
    b4->setToolTip(QStringLiteral("Остановить загрузку страницы"));
    b3->setToolTip(QStringLiteral("Вперёд на следующую страницу"));
    ShowWindowModeTip();
    connect(b1, &QPushButton::clicked, this, [this] { ShowHistory(); });
    connect(b2, &QPushButton::clicked, this, [this] { LoadTypedAddress(); });
    connect(b4, &QPushButton::clicked, this, [this] { StopLoading(); });
    connect(b3, &QPushButton::clicked, this, [this] { GoForwardInW2(); });
    connect(m_windowModeButton, &QPushButton::clicked, this, [this] { SwitchWindowMode(); });

    m_addressEdit = new QLineEdit(QStringLiteral("http://"), m_menuStrip);
    m_addressEdit->setObjectName(QStringLiteral("UrlEdit"));
    // The field starts at 144 and ends 4 short of the strip's right edge: a strip 660 wide gives
    // 660 - 148 = 512. A strip narrower than 148 gives 0 instead of a negative width.
    m_addressEdit->setGeometry(144, 3, std::max(0, m_menuStrip->width() - 148), 21);
    SetColours(m_addressEdit, kPanelColour, QColor(0, 0, 128));
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSize(m_addressEdit->font().pointSize());
    m_addressEdit->setFont(font);
    // UrlEditKeyPress: Enter loads the address and inserts nothing.
    connect(m_addressEdit, &QLineEdit::returnPressed, this, [this] { LoadTypedAddress(); });

    m_urlBack = new QMenu(this);
    m_urlBack->setObjectName(QStringLiteral("urlBack"));
    // The items are made once and reused. Each holds its slot number, not an address, so a click
    // opens whatever that slot contains at that moment; RefreshHistoryMenu supplies the texts and
    // the visibility.
    for (int k = 0; k < UrlHistory::kSize; ++k) {
        QAction* item = m_urlBack->addAction(QString());
        item->setObjectName(QLatin1String(kHistoryItems[std::size_t(k)]));
        item->setVisible(false);
        connect(item, &QAction::triggered, this, [this, k] { OpenHistoryItem(k); });
        m_historyItems[std::size_t(k)] = item;
    }

    WatchEvent(*toolBar, QEvent::Resize, [this, toolBar] {  // ToolBar1Resize
        // In sizes at 100 %: the bar may follow the panel scale (PanelScaler).
        const int w = int(toolBar->width() / PanelScaler::FactorOf(*toolBar));
        // With a scale factor of 1.5, a bar 990 wide gives w = 660 and an address field of 512,
        // the same numbers as at 100 %.
        m_menuStrip->resize(w, 27);
        m_addressEdit->resize(std::max(0, w - 148), 21);
    });
}

void W2Window::BuildSymbolPanel(QWidget* host) {
    m_symbolPanel = new PopupPanel(host, "XPPanel3", 169, 65, true);
    m_symbolPanel->move(8, 4);
    QPalette pal = m_symbolPanel->palette();
    pal.setColor(QPalette::WindowText, kPanelText);
    m_symbolPanel->setPalette(pal);
    auto* box = MakeGroupBox(m_symbolPanel, "XPGroupBox1", QStringLiteral("Вставить символ:"), 4, 2,
                             139, 59);
    auto* enter = new ClickLabel(box, "XPLabel1", QStringLiteral("Enter"), true);
    enter->setGeometry(12, 24, 40, 16);
    connect(enter, &ClickLabel::clicked, this, [this] { PasteCarriageReturn(); });
    QPushButton* close =
        MakeButton(m_symbolPanel, "XPButton6", QStringLiteral("X"), 147, 6, 18, 18);
    connect(close, &QPushButton::clicked, this, [this] { CloseSymbolPanel(); });
}

void W2Window::BuildMenu(Contacts& contacts, InfoLinks& links) {
    QMenuBar* mm2 = menuBar();
    mm2->setObjectName(QStringLiteral("MM2"));
    QMenu* info = mm2->addMenu(QStringLiteral("Информация"));
    info->setObjectName(QStringLiteral("MM2Info"));
    links.AddTo(info, contacts.FindCharacterItem());
    QAction* symbolsItem = info->addAction(QStringLiteral("Доп. символы"));
    symbolsItem->setObjectName(QStringLiteral("N20"));
    connect(symbolsItem, &QAction::triggered, this, [this] { ToggleSymbolPanel(); });
    QMenu* people = mm2->addMenu(QStringLiteral("БКовцы"));
    people->setObjectName(QStringLiteral("MM2Contacts"));
    contacts.AddTo(people);
}

void W2Window::FormCreate() {
    FillContactMenu();
    // Makes the first information page ask for the avatar list.
    m_avatarListPending = true;
    m_selfMode = true;
    setWindowTitle(Caption());
    RefreshHistoryMenu();
}

void W2Window::ShowWindow() {
    BringToFront(*this);
}

void W2Window::showEvent(QShowEvent* event) {
    // Applies once, and only when no stored geometry was restored. Subtracting W2's own centre
    // turns the main window's centre into W2's top left corner: with a centre of (800, 500) and a
    // W2 of 660 by 481, whose centre is (329, 240), W2 moves to (471, 260).
    if (!m_placed && m_mainWindow) {
        m_placed = true;
        move(m_mainWindow->frameGeometry().center() - rect().center());
    }
    // Unlocks StoreGeometry; until then the default size of an unseen W2 cannot replace the stored
    // geometry.
    m_shown = true;
    QMainWindow::showEvent(event);
    FillContactMenu();  // FormShow
}

void W2Window::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    StoreGeometry();
}

void W2Window::StoreGeometry() {
    if (!m_shown)
        return;  // never shown: nothing to keep
    m_ctx.settingsModel.Set(settings::key::kW2Geometry, WindowGeometryText(this));
}

// Ignoring the event keeps the window object for the next ShowWindow, and hide() leads through
// hideEvent to StoreGeometry.
void W2Window::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
}

void W2Window::ShowHistory() {
    RefreshHistoryMenu();
    m_urlBack->popup(QCursor::pos());
}

void W2Window::LoadTypedAddress() {
    m_w2.Navigate(TextFromQString(m_addressEdit->text()));
}

void W2Window::GoForwardInW2() {
    (void)m_w2.GoForward();
}

void W2Window::StopLoading() {
    if (!m_w2.Stop())
        m_ctx.LogError("Ошибка - Stop"_w);
}

void W2Window::SwitchWindowMode() {
    ToggleWindowMode();
}

void W2Window::CloseSymbolPanel() {
    m_symbolPanel->hide();
}

void W2Window::ToggleSymbolPanel() {
    m_symbolPanel->Toggle();
}

void W2Window::PasteCarriageReturn() {
    // Has to be set before Paste is called. The earlier content of the clipboard is replaced and
    // not put back.
    QGuiApplication::clipboard()->setText(QStringLiteral("\r"));
    m_w2.Paste();
}

void W2Window::OpenHistoryItem(int k) {
    m_w2.Navigate(m_history.Url(k));
}

void W2Window::ToggleWindowMode() {
    // Flipped first, since the button text and ShowWindowModeTip both read the new value.
    m_selfMode = !m_selfMode;
    m_windowModeButton->setText(m_selfMode ? QStringLiteral("Self") : QStringLiteral("New"));
    ShowWindowModeTip();
}

void W2Window::ShowWindowModeTip() {
    m_windowModeButton->setToolTip(
        m_selfMode ? QStringLiteral("Self: ссылки на новое окно открываются здесь, в W2; "
                                    "нажать: в отдельном окне")
                   : QStringLiteral("New: ссылки на новое окно открываются в отдельном окне; "
                                    "нажать: здесь, в W2"));
}

void W2Window::FillContactMenu() {
    m_contacts.LoadContactsMenu();
}

void W2Window::ShowHistoryCaptions() {
    for (int k = 0; k < UrlHistory::kSize; ++k)
        m_historyItems[std::size_t(k)]->setText(MenuCaption(ToQString(m_history.Caption(k))));
}

// Shortens the stored captions first, so that the items show the shortened text. PageArrived
// updates only the item texts, so a new entry's visibility is settled here, which ShowHistory
// calls just before it opens the menu.
void W2Window::RefreshHistoryMenu() {
    m_history.RefreshHistoryMenu();
    ShowHistoryCaptions();
    for (int k = 0; k < UrlHistory::kSize; ++k)
        m_historyItems[std::size_t(k)]->setVisible(m_history.Visible(k));
}

void W2Window::ShowOnNavigation() {
    ShowWindow();
}

// Remembered for OpenNewWindowHere, which falls back on it when a request carries no address.
void W2Window::KeepStatusText(const cp1251::Text& text) {
    m_lastStatusText = text;
}

void W2Window::OpenNewWindowHere(NewWindowRequest& request) {
    if (!m_selfMode)
        return;  // the engine opens a window of its own
    // Set before the address is looked at, so in Self mode the engine's own window is refused even
    // when no address is known; in that case nothing opens.
    request.cancel = true;
    request.openIn = nullptr;
    // The address the engine asked for; the status text is only a fallback (it may be stale).
    const cp1251::Text url = request.url.empty() ? m_lastStatusText : request.url;
    if (url.empty())
        return;
    // After the engine has finished with its request.
    QTimer::singleShot(0, this, [this, url] { m_w2.Navigate(url); });
}

void W2Window::PageArrived(const cp1251::Text& url) {
    // Must precede RedirectBattleLog, which reads the address from this field.
    m_addressEdit->setText(ToQString(url));
    // For an address already held, Add changes nothing, so the caption stored with it stays even
    // if the page title is different now.
    if (m_history.Add(url, m_w2.LocationName()))
        ShowHistoryCaptions();
    RedirectBattleLog();
}

void W2Window::RedirectBattleLog() {
    const ProgramSettings& s = m_ctx.settings;
    // The leading :: selects the free function; without it the name would resolve to this method.
    // An empty result means the page stays where it is.
    const std::string target =
        ::RedirectBattleLog(FromQString(m_addressEdit->text()), s.cities,
                            m_ctx.settingsModel.Lines().analyzer, s.shAnalyzer, s.darclanAnalyzer);
    if (!target.empty())
        m_w2.Navigate(cp1251::Text::FromBytes(target));
}

void W2Window::RebuildShownPage() {
    // A local copy is needed, since WriteRebuilt may assign m_pageBuffer while BuildInfoPage is
    // still running.
    const std::string page = DocumentText(m_w2, m_pageBuffer);
    BuildInfoPage(page);
}

void W2Window::FetchAvatar(const std::string& url,
                           std::function<void(std::optional<std::string>)> then) {
    // Raised before the request starts, so that the answer finds a count to lower however soon it
    // comes.
    ++m_infoFetches;
    // Turns null when W2 is destroyed, which lets an answer that arrives later notice it and leave
    // without touching the window.
    QPointer<W2Window> self(this);
    m_ctx.http.GetAsync(
        cp1251::Text::FromBytes(url), [self, then = std::move(then)](const HttpReply& reply) {
            if (!self)
                return;
            // Lowered before `then` runs, because `then` may start the next fetch: after the list
            // arrives the count goes from 1 to 0, and back to 1 if a fragment is requested.
            --self->m_infoFetches;
            if (!reply.ok)
                self->m_ctx.LogError(std::string(kAvatarUnavailable));
            then(reply.ok ? std::optional<std::string>(reply.body.bytes()) : std::nullopt);
        });
}

// Two flags give three states. While the list is pending, the first information page requests it;
// while it is arriving, further pages only replace the one that waits; once both flags are false
// the list is settled, possibly empty, and pages are rebuilt directly.
void W2Window::BuildInfoPage(const std::string& page) {
    // Counted before the page is examined, so an ordinary page also outdates earlier answers: if
    // information page 4 is waiting and an ordinary page becomes 5, the answer for 4 no longer
    // matches.
    const unsigned serial = ++m_pageSerial;
    if (!IsInfoPageToRebuild(page))
        return;
    if (m_avatarListArriving) {
        // A later page: the list's answer goes on with this one.
        m_pageAwaitingList = page;
        m_pageAwaitingSerial = serial;
        return;
    }
    if (!m_avatarListPending) {
        RebuildInfoPage(page, serial);
        return;
    }
    m_avatarListPending = false;  // once per run, whatever the outcome
    // The flag and the waiting page are in place before the request starts. If the answer came
    // within the call, a flag set afterwards would stay true and every later page would wait for
    // nothing.
    m_avatarListArriving = true;
    m_pageAwaitingList = page;
    m_pageAwaitingSerial = serial;
    FetchAvatar(m_ctx.settings.homeSite + "/varsel/foto/all2.htm",
                [this](std::optional<std::string> list) {
                    // Cleared before the rebuild, since writing the page can bring a new document
                    // into BuildInfoPage, and that one must not queue for a list that has already
                    // come.
                    m_avatarListArriving = false;
                    // A failed download counts as an empty list; the waiting page is still
                    // rebuilt.
                    m_avatarList = list.value_or(std::string());
                    // The page the list was waited for, if W2 still shows it.
                    const std::string page = std::move(m_pageAwaitingList);
                    // A moved-from string has an unspecified value, so it is emptied explicitly.
                    m_pageAwaitingList.clear();
                    // If another document has completed meanwhile, the waiting page is dropped but
                    // the list is kept for later pages.
                    if (m_pageAwaitingSerial == m_pageSerial)
                        RebuildInfoPage(page, m_pageSerial);
                });
}

void W2Window::RebuildInfoPage(const std::string& page, unsigned serial) {
    m_viewedNick = InfoNick(page);
    // Done before the fragment is requested, so a slow or failed download does not hold it up.
    CopyPrivateTag(m_viewedNick);

    InfoPageInputs in;
    in.locationUrl = m_w2.LocationUrl().bytes();
    in.capitalBase = m_ctx.settings.cities.Capital();
    in.homeSite = m_ctx.settings.homeSite;
    in.avatarList = m_avatarList;
    in.viewedNick = m_viewedNick;
    in.bd1dll = m_bd1dll;
    in.markRebuilt = true;
    // The fragment is fetched off the window's thread and put into the page once it comes.
    std::string rebuilt = RewriteInfoPage(page, in);
    const std::string avatarUrl = AvatarFragmentUrl(rebuilt, in);
    // No address means there is no fragment to wait for, and the page is written at once.
    if (avatarUrl.empty()) {
        WriteRebuilt(rebuilt);
        return;
    }
    // The lambda owns the rewritten page because this method's locals may be gone when the answer
    // comes; mutable lets InsertAvatar change that copy.
    FetchAvatar(avatarUrl, [this, serial, rebuilt = std::move(rebuilt)](
                               std::optional<std::string> fragment) mutable {
        if (serial != m_pageSerial)
            return;  // W2 shows another page by now
        // A failed download costs only the fragment: the rewritten page is written either way.
        if (fragment)
            InsertAvatar(rebuilt, *fragment);
        WriteRebuilt(rebuilt);
    });
}

void W2Window::WriteRebuilt(const std::string& rebuilt) {
    // A copy goes to the browser: an engine that reports the written document at once reads the
    // page into Memo1 again while it is being written.
    m_pageBuffer = rebuilt;
    m_w2.WriteDocument(cp1251::Text::FromBytes(rebuilt));
}
