/*
 * Drives the online pass with three timers and shows its result in a pop-up menu and the toolbar
 * label. StartOnlineCheck restarts the pass and sends its first check; the five-second timer then
 * sends the others until the pass has no more, and the five-minute timer begins the next pass.
 * Replies, failures and timeouts go into the shared pass object, after which UpdateOnlineMenu
 * redraws from it.
 */
#include "monitors/OnlineMonitor.h"

#include "app/ClickLabel.h"
#include "app/Controls.h"
#include "app/ShellContext.h"
#include "browser/Browser.h"
#include "common/Cp1251.h"
#include "common/QtText.h"
#include "net/HttpClient.h"
#include "session/GameNav.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QTimer>

namespace {
// At most 29 checks, the first sent at once, put the last at 28 * 5 = 140 s. With its ten seconds
// of waiting the pass ends by 150 s, well inside the 300 s between passes.
constexpr int kCheckIntervalMs = 5000;
constexpr int kPassIntervalMs = 300000;
// A check is answered before the next one goes out, or given up then; the last check of a pass
// gets this long.
constexpr int kCheckTimeoutMs = 10000;
}  // namespace

QString OnlineMonitor::ItemName(int k) {
    if (k == 0)
        return QStringLiteral("Up1");
    if (k == 1)
        return QStringLiteral("N36");
    if (k == 2)
        return QStringLiteral("N41");
    // Item 3 becomes N43 and item 29 becomes N69.
    return QStringLiteral("N%1").arg(40 + k);
}

OnlineMonitor::OnlineMonitor(QWidget* menuParent, ShellContext& ctx, Browser& gameView,
                             ClickLabel* onlineLabel, Sources sources)
    : QObject(menuParent),
      m_ctx(ctx),
      m_gameView(gameView),
      m_onlineLabel(onlineLabel),
      m_sources(std::move(sources)) {
    m_onlineMenu = new QMenu(menuParent);
    m_onlineMenu->setObjectName(QStringLiteral("PopOn"));
    // All the actions are made once, hidden; later updates change only text and visibility, so the
    // index captured here keeps matching its item.
    for (int k = 0; k < online::kItems; ++k) {
        QAction* item = m_onlineMenu->addAction(QString());
        item->setObjectName(ItemName(k));
        item->setVisible(false);
        connect(item, &QAction::triggered, this, [this, k] { PasteOnlineTag(k); });
        m_items[std::size_t(k)] = item;
    }
    m_onlineReferMenu = new QMenu(menuParent);
    m_onlineReferMenu->setObjectName(QStringLiteral("PopOnRefer"));
    QAction* refreshItem = m_onlineReferMenu->addAction(QStringLiteral("Обновить..."));
    refreshItem->setObjectName(QStringLiteral("N37"));
    connect(refreshItem, &QAction::triggered, this, [this] { RefreshOnlineList(); });

    m_nextCheckTimer = new QTimer(this);
    m_nextCheckTimer->setObjectName(QStringLiteral("TimerIOnl"));
    m_nextCheckTimer->setInterval(kCheckIntervalMs);
    connect(m_nextCheckTimer, &QTimer::timeout, this, [this] { CheckNextNow(); });
    m_onlineCheckTimer = new QTimer(this);
    m_onlineCheckTimer->setObjectName(QStringLiteral("TimerOnChar"));
    connect(m_onlineCheckTimer, &QTimer::timeout, this, [this] { StartOnlineCheckNow(); });
    m_checkTimeout = new QTimer(this);
    m_checkTimeout->setSingleShot(true);
    m_checkTimeout->setInterval(kCheckTimeoutMs);
    connect(m_checkTimeout, &QTimer::timeout, this, [this] { GiveUpWaitingChecks(); });

    if (m_onlineLabel) {
        m_onlineLabel->setText(QStringLiteral("Знакомых OnLine -"));
        m_onlineLabel->adjustSize();
        connect(m_onlineLabel, &ClickLabel::clicked, this, [this] { ShowOnlineMenu(); });
        connect(m_onlineLabel, &ClickLabel::rightClicked, this,
                [this](const QPoint& at) { m_onlineReferMenu->popup(at); });
    }
}

void OnlineMonitor::ClearItems() {
    m_pass.ClearItems();
    UpdateOnlineMenu();
}

// Hides the actions and forgets pending checks, but leaves the names in the pass and the label as
// they are; a later UpdateOnlineMenu shows any name still held there.
void OnlineMonitor::HideOnlineMenu() {
    for (QAction* item : m_items)
        item->setVisible(false);
    m_pass.Restart();
}

void OnlineMonitor::StartOnlineCheck() {
    ClearItems();
    if (!m_sources.checkOnline()) {
        m_onlineCheckTimer->stop();  // a pass already running ends by itself
        return;
    }
    // Starting a running timer begins its interval anew, so the next pass comes 300 s after this
    // one, whatever started it.
    m_onlineCheckTimer->start(kPassIntervalMs);
    m_pass.Restart();
    CheckNextAcquaintance();
    // Started after the first check on purpose of order: if no entry has a name, that call stops
    // the timer and this starts it again, and the next tick finds the pass over and stops it for
    // good.
    m_nextCheckTimer->start();
}

// Runs a single pass whether or not the setting is on, and leaves the five-minute timer as it was.
void OnlineMonitor::RefreshOnlineList() {
    ClearItems();
    m_pass.Restart();
    CheckNextAcquaintance();
    m_nextCheckTimer->start();
}

void OnlineMonitor::CheckOnlineSwitched() {
    if (!m_sources.currentLogin().empty())
        StartOnlineCheck();
}

void OnlineMonitor::CheckNextAcquaintance() {
    // Taken before Next, which adds the new request to the same list; read afterwards, the list
    // would make the loop below give up the check about to be sent.
    const std::vector<std::string> waiting = m_pass.PendingUrls();
    // Always the capital city, whatever city the main browser shows.
    const auto request = m_pass.Next(m_sources.entryName, m_ctx.nav.Cities().Capital(),
                                     [this] { return m_ctx.nav.CacheBusterText(); });
    // Returning here leaves a waiting check alone. If entry 29 went out at 140 s, the tick at 145
    // s ends up here and m_checkTimeout gives the check up at 150 s.
    if (!request) {
        m_nextCheckTimer->stop();  // the pass is over
        return;
    }
    // Each check has until the next one goes out.
    for (const std::string& url : waiting)
        CheckFailed(url);
    if (!waiting.empty())
        UpdateOnlineMenu();
    // The reply may come after the monitor is destroyed; the QPointer is null by then and the
    // reply is dropped.
    QPointer<OnlineMonitor> self(this);
    m_ctx.http.GetAsync(cp1251::Text::FromBytes(request->url),
                        [self, url = request->url](const HttpReply& reply) {
                            if (self)
                                self->ReadOnlineAnswer(url, reply);
                        });
    // Each new check restarts these ten seconds, so while checks go out every five the timeout
    // does not fire.
    m_checkTimeout->start();
}

void OnlineMonitor::GiveUpWaitingChecks() {
    m_checkTimeout->stop();
    if (!m_pass.Pending())
        return;
    // PendingUrls returns a copy, which matters because CheckFailed removes entries from the list
    // behind it.
    for (const std::string& url : m_pass.PendingUrls())
        CheckFailed(url);
    UpdateOnlineMenu();
}

void OnlineMonitor::CheckFailed(const std::string& url) {
    // Fail is true only for the first failure of a pass, which keeps an unreachable server from
    // filling the log.
    if (m_pass.Fail(url, m_sources.entryName))
        m_ctx.LogError("Ошибка связи (OnLine): "_w + url);
}

void OnlineMonitor::ReadOnlineAnswer(const std::string& url, const HttpReply& reply) {
    if (reply.ok)
        m_pass.Answer(url, reply.body.bytes(), m_sources.entryName);
    else
        CheckFailed(url);
    // A reply to a check already given up, or from before a restart, matches no record and changes
    // no item.
    if (!m_pass.Pending())
        m_checkTimeout->stop();
    UpdateOnlineMenu();
}

void OnlineMonitor::UpdateOnlineMenu() {
    const auto& names = m_pass.Items();
    for (int k = 0; k < online::kItems; ++k) {
        QAction* item = m_items[std::size_t(k)];
        const std::string& name = names[std::size_t(k)];
        item->setText(MenuCaption(ToQString(name)));
        // Item 0 stays hidden, since entries are asked for from 1 on.
        item->setVisible(!name.empty());
    }
    if (m_onlineLabel) {
        m_onlineLabel->setText(ToQString(online::LabelCaption(m_pass.Count())));
        m_onlineLabel->adjustSize();
    }
}

void OnlineMonitor::ShowOnlineMenu() {
    m_onlineMenu->popup(QCursor::pos());
}

void OnlineMonitor::PasteOnlineTag(int k) {
    // The name comes from the pass, not from the action's caption, which MenuCaption has
    // processed. The tag has to be copied before the paste; an index outside 0 to 29 makes at()
    // throw.
    CopyPrivateTag(m_pass.Items().at(std::size_t(k)));
    PasteIntoGame();
}

void OnlineMonitor::PasteIntoGame() {
    m_gameView.Paste();
}
