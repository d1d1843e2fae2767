#include "app/MainWindow.h"

#include "app/BrowserPool.h"
#include "app/ClickLabel.h"
#include "app/ConfigLines.h"
#include "app/Controls.h"
#include "app/HotkeyTimer.h"
#include "app/KeyBindings.h"
#include "app/KeysPanel.h"
#include "app/PanelScaler.h"
#include "app/PopupPanel.h"
#include "app/Settings.h"
#include "app/SettingsPanel.h"
#include "app/StartupSnapshot.h"
#include "app/WindowGeometry.h"
#include "browser/Browser.h"
#include "common/Cp1251.h"
#include "common/QtText.h"
#include "net/HttpClient.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <xcb/xcb.h>

#include <algorithm>

namespace {

// How long the start-up waits for the window's first paint before it wires the features anyway.
constexpr int kWireUnpaintedAfterMs = 300;

// A field that takes Enter itself (a login, a number, a message).
bool TakesEnter(const QWidget* w) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(w))
        return !edit->isReadOnly();
    return qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QComboBox*>(w);
}

void Press(QWidget* button) {
    if (auto* b = qobject_cast<QAbstractButton*>(button))
        b->click();
    else if (auto* label = qobject_cast<ClickLabel*>(button))
        emit label->clicked();
}

// Keeps each panel it watches inside its parent when it is shown in a shown window: a panel placed
// by its opener, or dragged, in a window made smaller since. From the keyboard, Escape closes
// the panel and Enter presses its main button; the focus goes back to the game view when the
// panel that had it closes.
class PanelKeeper : public QObject {
public:
    PanelKeeper(QObject* parent, std::function<void(QWidget&)> shown,
                std::function<void()> focusGameView)
        : QObject(parent), m_shown(std::move(shown)), m_focusGameView(std::move(focusGameView)) {}

    static void KeepInside(QWidget& panel) {
        if (const QWidget* host = panel.parentWidget(); host && host->isVisible()) {
            const int x = std::clamp(panel.x(), 0, std::max(0, host->width() - panel.width()));
            const int y = std::clamp(panel.y(), 0, std::max(0, host->height() - panel.height()));
            panel.move(x, y);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* panel = qobject_cast<QWidget*>(watched);
        if (panel == nullptr)
            return false;
        switch (event->type()) {
            case QEvent::Show:
                m_shown(*panel);
                break;
            case QEvent::Hide:
                if (panel->isAncestorOf(QApplication::focusWidget()))
                    m_focusGameView();
                break;
            case QEvent::KeyPress: {
                auto* key = static_cast<QKeyEvent*>(event);
                if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
                    break;
                if (key->key() == Qt::Key_Escape) {
                    panel->hide();
                    m_focusGameView();
                    return true;
                }
                if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                    // A button with the focus is the one Enter presses.
                    if (auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
                        focused && panel->isAncestorOf(focused)) {
                        focused->click();
                        return true;
                    }
                    auto* popup = qobject_cast<PopupPanel*>(panel);
                    QWidget* main = popup ? popup->MainButton() : nullptr;
                    if (main && main->isEnabled() && !TakesEnter(QApplication::focusWidget())) {
                        Press(main);
                        return true;
                    }
                }
                break;
            }
            default:
                break;
        }
        return false;
    }

private:
    std::function<void(QWidget&)> m_shown;
    std::function<void()> m_focusGameView;
};

// A shortcut's activation of a watched action, told apart from a click on its menu entry.
class ShortcutWatcher : public QObject {
public:
    ShortcutWatcher(QObject* parent, std::function<void(QAction*)> byKey)
        : QObject(parent), m_byKey(std::move(byKey)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Shortcut)
            if (auto* action = qobject_cast<QAction*>(watched); action && action->isEnabled()) {
                m_byKey(action);
                return true;
            }
        if (event->type() == QEvent::ToolTipChange)
            if (auto* label = qobject_cast<ClickLabel*>(watched))
                ShowKeysInTooltip(*label);
        if (event->type() == QEvent::KeyPress)
            if (auto* label = qobject_cast<ClickLabel*>(watched)) {
                const auto* key = static_cast<QKeyEvent*>(event);
                if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                     key->key() == Qt::Key_Space) &&
                    !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                    m_byKey(label->property("toolbarAction").value<QAction*>());
                    return true;
                }
            }
        return false;
    }

    // The label's tooltip as its feature sets it, and the keys of its action after it.
    static void ShowKeysInTooltip(ClickLabel& label) {
        const auto* action = label.property("toolbarAction").value<QAction*>();
        if (action == nullptr || label.toolTip() == label.property("tipShown").toString())
            return;
        // A feature that put back a tooltip it read keeps the keys it had: one suffix only.
        QString own = label.toolTip();
        if (const QString suffix = label.property("tipSuffix").toString();
            !suffix.isEmpty() && own.endsWith(suffix))
            own.chop(suffix.size());
        label.setProperty("tipOwn", own);
        const QString keys = KeyBindings::Shown(action->shortcuts());
        const QString suffix = keys.isEmpty() ? QString() : QStringLiteral(" (") + keys + ")";
        label.setProperty("tipSuffix", suffix);
        label.setProperty("tipShown", own + suffix);
        label.setToolTip(own + suffix);
    }

private:
    std::function<void(QAction*)> m_byKey;
};

QIcon MakeTrayIcon() {
    QPixmap pix(32, 32);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0, 83, 208));
    p.setPen(Qt::NoPen);
    p.drawEllipse(1, 1, 30, 30);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(20);
    p.setFont(f);
    p.drawText(pix.rect(), Qt::AlignCenter, QStringLiteral("V"));
    return QIcon(pix);
}

// The leading decimal number of a version text ("102.0.5005" gives 102); 0 when none.
int MajorOf(const std::string& version) {
    int major = 0;
    for (char c : version) {
        if (c < '0' || c > '9')
            break;
        major = major * 10 + (c - '0');
        if (major > 100000)
            break;
    }
    return major;
}

}  // namespace

MainWindow::MainWindow(ShellServices services)
    : m_services(std::move(services)), m_qtDialogs(this) {
    m_dialogs = m_services.dialogs ? m_services.dialogs : &m_qtDialogs;
    m_errorLog = std::make_unique<ErrorLog>(
        m_services.programDir / "BugsReport.txt",
        [this](const std::string& m) { m_dialogs->Message(cp1251::Text::FromBytes(m)); });
    m_config.logError = [this](const std::string& m) { m_errorLog->LogError(m); };

    setObjectName(QStringLiteral("TForm1"));
    UseClassicFont(this);
    resize(697, 527);
    if (!RestoreWindowGeometry(this, m_services.settings.windowGeometry))
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    setCursor(Qt::PointingHandCursor);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);

    m_toolbar = new QWidget(central);
    m_toolbar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolbar->setFixedHeight(22);
    m_toolbar->setAutoFillBackground(true);
    QPalette pal = m_toolbar->palette();
    pal.setColor(QPalette::Window, QColor(kPanelRed, kPanelGreen, kPanelBlue));
    m_toolbar->setPalette(pal);
    layout->addWidget(m_toolbar);

    m_host = new QWidget(central);
    m_host->setObjectName(QStringLiteral("ClientArea"));
    auto* hostLayout = new QVBoxLayout(m_host);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_host, 1);

    m_browsers = new BrowserPool(
        [this](BrowserRole role) { return m_services.makeBrowser(this, role); }, this);
    if (QWidget* view = m_browsers->Get(BrowserRole::GameView).View())
        hostLayout->addWidget(view);

    m_nav = m_services.makeNav(m_browsers->Get(BrowserRole::GameView), m_services.settings.cities);
    m_hotkeys = new HotkeyTimer(this);
    for (int key :
         {int(Qt::Key_Tab), int(Qt::Key_Pause), int(Qt::Key_F1), int(Qt::Key_F2), int(Qt::Key_F3)})
        m_hotkeys->Watch(key);
    connect(m_hotkeys, &HotkeyTimer::KeyHeld, this, [this](int key) { PollHotkeys(key); });
    // Tab inside a pop-up panel goes to its next control; the fight hotkey is the game view's.
    m_hotkeys->SetIgnored([this](QObject*, int key) {
        // The key event goes up from the control through its parents: the focus says where.
        const QWidget* focus = QApplication::focusWidget();
        if (key != Qt::Key_Tab || focus == nullptr)
            return false;
        for (QWidget* panel : Panels())
            if (panel == focus || panel->isAncestorOf(focus))
                return true;
        return false;
    });

    m_settings = new ::Settings(
        m_services.settings, m_services.programDir,
        [this](const std::string& m) { m_errorLog->LogError(m); }, this);
    m_browsers->FollowSettings(*m_settings);
    // Check3Click: TimerEsc runs while "Использовать Esc для W2" is on, also when start-up
    // restores it.
    connect(m_settings, &::Settings::Changed, this, [this](const QString& key) {
        if (key == QLatin1String(settings::key::kUseEscForW2.data()))
            m_hotkeys->SetEnabled(m_settings->Lines().useEscForW2);
    });
    m_panelNtr =
        new SettingsPanel(m_host, *m_settings, m_config, [this] { return m_ctx->StoreConfig(); });
    // The settings panel's boxes come first; their reactions run as when the user checks them.
    OnRestore(StartupSnapshot::RestoreOrder().front().line,
              [this](const StartupSnapshot& snapshot) { m_settings->RestoreLines(snapshot); });
    m_keys = new KeyBindings(*m_settings, this);
    m_scaler = new PanelScaler(this);
    m_panelKeeper = new PanelKeeper(
        this, [this](QWidget& panel) { PanelShown(panel); }, [this] { FocusGameView(); });
    m_shortcutWatcher = new ShortcutWatcher(this, [this](QAction* action) {
        if (action)
            RunFromKeyboard([action] { action->activate(QAction::Trigger); });
    });
    connect(m_keys, &KeyBindings::KeysChanged, this, [this](const ShortcutRow& row) {
        for (const ToolbarSlotRow& slot : ToolbarSlots())
            if (slot.objectName == row.entry)
                ShowKeysInTooltip(slot.slot);
    });
    connect(m_settings, &::Settings::Changed, this, [this](const QString& key) {
        if (key == QLatin1String(settings::key::kPanelScale.data())) {
            LayOutToolbar();
            ScalePanels();
        }
    });
    PlacePanel(*m_panelNtr, QPoint(200, 40));  // opened from the menu bar

    m_ctx.reset(new ShellContext{m_config, *m_errorLog, *m_dialogs, m_services.settings,
                                 *m_services.http, *m_nav, *m_settings, m_services.programDir,
                                 m_services.profile});

    BuildToolbar();
    BuildMenu();
    m_keysPanel = new KeysPanel(m_host, *m_keys);
    PlacePanel(*m_keysPanel, QPoint(180, 30));  // opened from the menu "Вид"
    // The panels that do not fit keep inside the window as it is made smaller.
    WatchEvent(*m_host, QEvent::Resize, [this] { ScalePanels(); });
}

MainWindow::~MainWindow() = default;

ClickLabel& MainWindow::Toolbar(ToolbarSlot slot) const {
    return *m_toolbarLabels[std::size_t(slot)];
}

QMenu& MainWindow::Menu(MenuId menu) const {
    return *m_menus[std::size_t(menu)];
}

void MainWindow::AddMenuEntries(MenuPlace place, const std::vector<QAction*>& entries) {
    const MenuPlaceRow& row = MenuPlaceOf(place);
    QWidget* container = row.menu ? static_cast<QWidget*>(&Menu(*row.menu)) : menuBar();
    // Before the first entry still there of a later place of the same container.
    QAction* before = nullptr;
    for (const MenuPlaceRow& later : MenuPlaces().subspan(std::size_t(place) + 1)) {
        if (later.menu != row.menu)
            continue;
        for (const QPointer<QAction>& a : m_placed[later.place])
            if (a && container->actions().contains(a.data())) {
                before = a;
                break;
            }
        if (before)
            break;
    }
    for (QAction* entry : entries) {
        container->insertAction(before, entry);
        m_placed[place].emplace_back(entry);
        BindShortcut(entry);
    }
}

void MainWindow::BindShortcut(QAction* action, const QString& entry) {
    m_keys->Bind(action, entry);
    // A shortcut that opens a panel puts the focus in it (see RunFromKeyboard).
    action->installEventFilter(m_shortcutWatcher);
    if (QMenu* sub = action->menu())
        for (QAction* a : sub->actions())
            a->installEventFilter(m_shortcutWatcher);
    if (action->menu() == nullptr && !action->isSeparator()) {
        const QString keys = KeyBindings::Shown(action->shortcuts());
        if (!keys.isEmpty() && action->toolTip() == action->text().remove(QLatin1Char('&')))
            action->setToolTip(action->text().remove(QLatin1Char('&')) + QStringLiteral(" (") +
                               keys + QLatin1Char(')'));
    }
}

QList<QWidget*> MainWindow::Panels() const {
    QList<QWidget*> panels;
    for (const QPointer<QWidget>& p : m_panels)
        if (p)
            panels.append(p);
    return panels;
}

double MainWindow::PanelFactor(QWidget& panel) const {
    const double wanted = m_settings->Program().panelScale;
    const QSize base = PanelScaler::BaseSize(panel);
    if (base.isEmpty() || !m_host->isVisible())
        return wanted;
    // At the largest size that fits, though never under the designed one for that.
    const double fits =
        std::min(double(m_host->width()) / base.width(), double(m_host->height()) / base.height());
    return std::max(std::min(wanted, 1.0), std::min(wanted, fits));
}

void MainWindow::ScalePanel(QWidget& panel) {
    const double before = PanelScaler::FactorOf(panel);
    const double factor = PanelFactor(panel);
    if (std::abs(factor - before) < 1e-6 && PanelScaler::IsScaled(panel))
        return;
    // Where it stands moves with its size, so it keeps by its opener.
    const QPoint at = panel.pos();
    m_scaler->Scale(panel, factor);
    panel.move(int(std::lround(at.x() * factor / before)),
               int(std::lround(at.y() * factor / before)));
    PanelKeeper::KeepInside(panel);
}

void MainWindow::ScalePanels() {
    for (QWidget* panel : Panels())
        ScalePanel(*panel);
    for (const QPointer<QWidget>& part : m_scaledParts)
        if (part)
            m_scaler->Scale(*part, m_settings->Program().panelScale);
}

void MainWindow::FollowPanelScale(QWidget& part) {
    m_scaledParts.emplace_back(&part);
    m_scaler->Scale(part, m_settings->Program().panelScale);
}

void MainWindow::ToggleKeysList() {
    m_keysPanel->ToggleKeysList();
}

void MainWindow::FocusGameView() {
    QWidget* view = m_browsers->Get(BrowserRole::GameView).View();
    (view ? view : m_host)->setFocus(Qt::OtherFocusReason);
}

void MainWindow::PanelShown(QWidget& panel) {
    // Tab goes on to the next control from a text box too: a tab is nothing the game takes.
    for (auto* box : panel.findChildren<QTextEdit*>())
        box->setTabChangesFocus(true);
    for (auto* box : panel.findChildren<QPlainTextEdit*>())
        box->setTabChangesFocus(true);
    ScalePanel(panel);
    PanelKeeper::KeepInside(panel);
    // A panel that shows once the game has answered, after its key was pressed.
    if (m_keyboardOpen.isValid() &&
        m_keyboardOpen.elapsed() < 1000LL * std::max(1, m_services.settings.httpTotalTimeout)) {
        m_keyboardOpen.invalidate();
        QTimer::singleShot(0, &panel, [this, p = QPointer<QWidget>(&panel)] {
            if (p && p->isVisible())
                FocusFirstControl(*p);
        });
    }
}

void MainWindow::FocusFirstControl(QWidget& panel) {
    auto* popup = qobject_cast<PopupPanel*>(&panel);
    const QList<QWidget*> order = popup ? popup->ReadingOrder() : QList<QWidget*>();
    if (!order.isEmpty())
        order.front()->setFocus(Qt::ShortcutFocusReason);
    else
        panel.setFocus(Qt::ShortcutFocusReason);
}

void MainWindow::RunFromKeyboard(const std::function<void()>& run) {
    std::vector<QPointer<QWidget>> shownBefore;
    QWidget* focus = QApplication::focusWidget();
    QPointer<QWidget> focusPanel;
    for (QWidget* panel : Panels()) {
        if (panel->isVisible())
            shownBefore.emplace_back(panel);
        if (panel->isAncestorOf(focus))
            focusPanel = panel;
    }
    m_keyboardOpen.invalidate();
    run();
    for (QWidget* panel : Panels()) {
        if (!panel->isVisible() ||
            std::find(shownBefore.begin(), shownBefore.end(), panel) != shownBefore.end())
            continue;
        FocusFirstControl(*panel);
        return;
    }
    if (focusPanel && !focusPanel->isVisible())
        FocusGameView();
    else
        m_keyboardOpen.start();  // what it opens may show when an answer comes
}

void MainWindow::PlacePanel(QWidget& panel, ToolbarSlot opener, QPoint offset) {
    // The panel host lies under the toolbar and shares its left edge.
    const int left = Toolbar(opener).mapTo(m_toolbar, QPoint()).x();
    PlacePanel(panel, QPoint(int(std::lround(left / m_toolbarFactor)), 0) + offset);
}

void MainWindow::PlacePanel(QWidget& panel, QPoint offset) {
    // The offset is one at 100 %: the panels take the panel scale, and their places with it,
    // once the features are wired (or at once, after).
    panel.move(PanelScaler::IsScaled(panel) ? offset * PanelScaler::FactorOf(panel) : offset);
    panel.installEventFilter(m_panelKeeper);
    if (std::find(m_panels.begin(), m_panels.end(), &panel) == m_panels.end())
        m_panels.emplace_back(&panel);
    if (m_startupDone)
        ScalePanel(panel);
}

void MainWindow::BuildToolbar() {
    m_menuStrip = new QWidget(m_toolbar);
    m_menuStrip->setObjectName(QStringLiteral("PanelMenu"));
    // The labels keep their fixed left edges; the narrow face of the desktop's standard fonts
    // keeps them apart (the package depends on it). Without it, the plain face one size
    // smaller is as wide.
    QFont small = m_menuStrip->font();
    small.setFamily(QStringLiteral("DejaVu Sans Condensed"));
    small.setPointSizeF(7.5);
    if (QFontInfo(small).family() != small.family()) {
        small.setFamily(QStringLiteral("DejaVu Sans"));
        small.setPointSizeF(7);
    }
    m_menuStrip->setFont(small);
    m_menuStrip->setProperty("baseFontSize", small.pointSizeF());
    for (const ToolbarSlotRow& e : ToolbarSlots()) {
        auto* label =
            new ClickLabel(m_menuStrip, e.objectName, QString::fromUtf8(e.caption), e.hover);
        m_toolbarLabels[std::size_t(e.slot)] = label;
        if (!e.tip) {  // the separator
            label->setFocusPolicy(Qt::NoFocus);
            continue;
        }
        label->setToolTip(QString::fromUtf8(e.tip));
        // The entry as an action of the window: its shortcut works wherever the focus is in it.
        auto* action = new QAction(QString::fromUtf8(e.caption), this);
        action->setObjectName(QStringLiteral("Shortcut") + QLatin1String(e.objectName));
        addAction(action);
        connect(action, &QAction::triggered, label, [label] { emit label->clicked(); });
        label->setProperty("toolbarAction", QVariant::fromValue(action));
        label->installEventFilter(m_shortcutWatcher);
        m_toolbarActions[std::size_t(e.slot)] = action;
        BindShortcut(action, QLatin1String(e.objectName));
        ShowKeysInTooltip(e.slot);
    }
    WatchEvent(*m_toolbar, QEvent::Resize, [this] { LayOutToolbar(); });  // ToolBar1Resize
    LayOutToolbar();

    connect(&Toolbar(ToolbarSlot::HomeSite), &ClickLabel::clicked, this, [this] {
        m_browsers->Get(BrowserRole::W2)
            .Navigate(cp1251::Text::FromBytes(m_services.settings.homeSite + "/varsel/"));
    });
}

void MainWindow::LayOutToolbar() {
    const double f = m_settings->Program().panelScale;
    const auto scaled = [f](int v) { return int(std::lround(v * f)); };
    m_toolbarFactor = f;
    m_toolbar->setFixedHeight(scaled(22));
    QFont font = m_menuStrip->font();
    font.setPointSizeF(m_menuStrip->property("baseFontSize").toDouble() * f);
    if (font != m_menuStrip->font())
        m_menuStrip->setFont(font);
    const int width = m_toolbar->width();
    m_menuStrip->setGeometry(0, 0, width, scaled(22));
    int rightmost = 0, anchored = 0;
    for (const ToolbarSlotRow& row : ToolbarSlots()) {
        ClickLabel* label = m_toolbarLabels[std::size_t(row.slot)];
        label->adjustSize();
        // XPLabel4 keeps to the right edge.
        label->move(row.left < 0 ? width + scaled(row.left) : scaled(row.left), scaled(3));
        if (row.left < 0)
            anchored = std::max(anchored, scaled(-row.left));
        else
            rightmost = std::max(rightmost, scaled(row.left) + label->width());
    }
    // Larger, the labels need a wider window; at the designed size it is as it always was.
    m_toolbar->setMinimumWidth(f > 1.0 ? rightmost + scaled(4) + anchored : 0);
}

void MainWindow::ShowKeysInTooltip(ToolbarSlot slot) {
    ClickLabel& label = Toolbar(slot);
    label.setProperty("tipShown", QVariant());  // the keys changed: shown again
    label.setToolTip(label.property("tipOwn").isValid() ? label.property("tipOwn").toString()
                                                        : label.toolTip());
    ShortcutWatcher::ShowKeysInTooltip(label);
}

void MainWindow::BuildMenu() {
    QMenuBar* mm = menuBar();
    mm->setObjectName(QStringLiteral("MM"));
    // Alt and the first letter open a menu: the captions' first letters differ.
    for (const MenuRow& row : Menus()) {
        QMenu* menu = mm->addMenu(QLatin1Char('&') + MenuCaption(QString::fromUtf8(row.caption)));
        menu->setObjectName(QLatin1String(row.objectName));
        m_menus[std::size_t(row.id)] = menu;
    }
    QAction* settingsItem = mm->addAction(QStringLiteral("&Настройки"));
    settingsItem->setObjectName(QStringLiteral("N34"));
    BindShortcut(settingsItem);
    connect(settingsItem, &QAction::triggered, this, [this] { m_panelNtr->ToggleSettingsPanel(); });
    QAction* aboutItem = mm->addAction(QStringLiteral("&Об авторах"));
    aboutItem->setObjectName(QStringLiteral("N38"));
    BindShortcut(aboutItem);
    connect(aboutItem, &QAction::triggered, this, [this] { ToggleAboutPanel(); });
}

void MainWindow::BuildAboutPanel() {
    m_aboutPanel = new PopupPanel(m_host, "PanelAutor", 260, 110, false);
    PlacePanel(*m_aboutPanel, QPoint(210, 120));  // opened from the menu bar
    auto* box =
        MakeGroupBox(m_aboutPanel, "XPGroupBox19", QStringLiteral("Об авторах:"), 4, 2, 252, 84);
    box->setEnabled(false);  // its text cannot be selected
    auto* memo = new QPlainTextEdit(box);
    memo->setObjectName(QStringLiteral("Memo2"));
    memo->setGeometry(6, 16, 240, 62);
    memo->setPlainText(
        QStringLiteral("Varsel - Lite: оболочка для игры БК.\n"
                       "Сделано командой Varsel, 2026."));
    auto* link = new ClickLabel(m_aboutPanel, "StaticText57",
                                ToQString(m_services.settings.homeSite + "/varsel/"), false);
    HoverOn(link);  // the link stays navy
    QFont f = link->font();
    f.setUnderline(true);
    link->setFont(f);
    link->setGeometry(8, 90, 220, 16);
    auto* closeLabel = new ClickLabel(m_aboutPanel, "StaticText56", QStringLiteral("X"), false);
    closeLabel->setGeometry(244, 90, 12, 16);
    connect(closeLabel, &ClickLabel::clicked, m_aboutPanel, &QWidget::hide);
    connect(link, &ClickLabel::clicked, this, [this] {
        m_aboutPanel->hide();
        m_browsers->Get(BrowserRole::W2)
            .Navigate(cp1251::Text::FromBytes(m_services.settings.homeSite + "/varsel/"));
    });
}

QSystemTrayIcon* MainWindow::Tray() {
    if (m_tray == nullptr)
        BuildTray();
    return m_tray;
}

void MainWindow::BuildTray() {
    m_tray = new QSystemTrayIcon(MakeTrayIcon(), this);
    m_tray->setObjectName(QStringLiteral("Tray"));
    // TrayMouseEnter: the hint is the program's caption (with the profile, as the title)
    m_tray->setToolTip(WindowCaption(m_services.profile));
    m_trayMenu = new QMenu(this);
    m_trayMenu->setObjectName(QStringLiteral("PopupTray"));
    QAction* restoreItem = m_trayMenu->addAction(QStringLiteral("Развернуть"));
    restoreItem->setObjectName(QStringLiteral("N40"));
    QAction* closeItem = m_trayMenu->addAction(QStringLiteral("Закрыть"));
    closeItem->setObjectName(QStringLiteral("N42"));
    m_tray->setContextMenu(m_trayMenu);
    connect(restoreItem, &QAction::triggered, this, [this] { RestoreFromTray(); });
    connect(closeItem, &QAction::triggered, this, [this] { close(); });
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick)
            RestoreFromTray();
    });
}

void MainWindow::OnStartup(StartupPhase phase, std::function<void()> slot) {
    m_startup[phase].push_back(std::move(slot));
}

void MainWindow::OnRestore(std::size_t firstLine,
                           std::function<void(const StartupSnapshot&)> slot) {
    m_restores.push_back({firstLine, std::move(slot)});
}

void MainWindow::RunStartup(StartupPhase phase) {
    for (const auto& slot : m_startup[phase])
        RunGuarded(slot);
}

void MainWindow::RunGuarded(const std::function<void()>& slot) {
    try {
        slot();
    } catch (const std::exception& e) {
        m_errorLog->LogError("Ошибка при запуске: "_w + e.what());
    } catch (...) {
        m_errorLog->LogError("Ошибка при запуске"_w);
    }
}

void MainWindow::Start() {
    if (m_started)
        return;
    m_started = true;
    if (FormCreateToConfig())
        FormCreateRest();
}

void MainWindow::StartShown(std::function<void()> wireFeatures) {
    if (m_started)
        return;
    m_started = true;
    if (!FormCreateToConfig())
        return;
    show();
    // On X the map waits in the connection's buffer until the event loop runs, behind the
    // engine's first tasks: send it now, so the window appears at once.
    if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>())
        if (xcb_connection_t* connection = x11->connection())  // none off the screen
            xcb_flush(connection);
    // Begun only now: the warning's own loop must not run it before the window shows. The rest
    // (some tens of milliseconds: the features, the start page, the restore) waits for the first
    // paint, so the window is drawn before it; a window that is never drawn (minimised, covered)
    // gets it after a moment all the same.
    auto rest =
        std::make_shared<std::function<void()>>([this, wire = std::move(wireFeatures)]() mutable {
            if (m_closed || m_wiring)
                return;  // ended (by a signal) before the event loop got here, or begun already
            m_wiring = true;
            if (wire)
                wire();
            FormCreateRest();
        });
    WatchEvent(
        *m_toolbar, QEvent::Paint,
        [this, rest] {
            // After this paint has reached the screen: the posted call runs once the window's
            // whole update is done.
            QTimer::singleShot(0, m_toolbar, [rest] { (*rest)(); });
        },
        EventWatch::First);
    QTimer::singleShot(kWireUnpaintedAfterMs, this, [rest] { (*rest)(); });
}

bool MainWindow::FormCreateToConfig() {
    setWindowTitle(WindowCaption(m_services.profile));

    // The engine version stands in for the classic engine's registry value.
    const std::string version = m_services.engineVersion;
    SetGroupBoxTitle(m_panelNtr->SystemBox(),
                     QStringLiteral("System: IE version - ") + ToQString(version.substr(0, 3)));
    const int wanted = m_services.settings.minEngineMajor > 0 ? m_services.settings.minEngineMajor
                                                              : m_services.builtEngineMajor;
    m_ctx->ieVersionOk = !version.empty() && MajorOf(version) >= wanted;

    if (!m_errorLog->DeleteOldReport())
        m_dialogs->Message(cp1251::Text::FromBytes(std::string(ErrorLog::kDeleteFailed)));

    const auto loaded = m_config.LoadConfig(m_services.programDir);
    if (loaded != ConfigStore::LoadResult::Loaded) {
        m_errorLog->LogError("I/O - config.ex");
        // At a first start the file is simply not there yet: say what happens then.
        m_dialogs->Warning(loaded == ConfigStore::LoadResult::Missing
                               ? "I/O - config.ex\n"
                                 "Файл настроек config.ex не найден, используются настройки по "
                                 "умолчанию."_gt
                               : "I/O - config.ex"_gt);
        if (m_closed)
            return false;  // the program was ended while the warning was open
    }
    return true;
}

// What no paint of the window needs at once: the hidden panels' state, the menus' entries, the
// start page, the tray.
void MainWindow::FormCreateRest() {
    (void)Tray();
    BuildAboutPanel();
    // The start values read no configuration line: after the load, as well as before it.
    RunStartup(StartupPhase::BeforeLoad);
    RunStartup(StartupPhase::AfterLoad);
    RestoreSettings();
    m_startupDone = true;
    ScalePanels();
}

// The lines are read and checked first; each restore then takes what the snapshot says the
// restore gets to, so a bad number ends it where it always did, whoever restores that line.
void MainWindow::RestoreSettings() {
    const StartupSnapshot snapshot = StartupSnapshot::Read(m_config);
    std::vector<RestoreSlot> order = m_restores;
    std::stable_sort(order.begin(), order.end(), [](const RestoreSlot& a, const RestoreSlot& b) {
        return StartupSnapshot::Position(a.firstLine) < StartupSnapshot::Position(b.firstLine);
    });
    for (const RestoreSlot& slot : order)
        if (snapshot.Reaches(slot.firstLine))
            RunGuarded([&] { slot.run(snapshot); });
    if (snapshot.StopLine())
        m_errorLog->LogError("Ошибка в файле config.ex"_w);
}

void MainWindow::FormClose(CloseCause cause) {
    if (m_closed) {
        if (cause == CloseCause::Request && m_inClose) {
            // The close's error box is open: a signal does not wait for someone to press OK.
            m_exitStatus = kStoreFailedStatus;
            QCoreApplication::exit(m_exitStatus);
        }
        return;
    }
    m_closed = true;
    m_inClose = true;
    // The window comes back where it was; one never shown has nothing to keep.
    if (windowHandle())
        m_settings->Set(settings::key::kWindowGeometry, WindowGeometryText(this));
    // Check1 holds line 62 from the restore on; ended before it, the line itself says so.
    const bool clearLogins = m_startupDone ? m_settings->Lines().clearLoginsOnClose
                                           : m_config.Read(cfg::kClearLoginsOnClose) == "ok"_gt;
    if (clearLogins)
        for (std::size_t line = 0; line <= cfg::kLastLoginLine; ++line)
            m_config.Write(line, cp1251::Text());
    const bool stored =
        m_ctx->StoreConfig(cause == CloseCause::Window ? ShellContext::OnFailure::ShowError
                                                       : ShellContext::OnFailure::LogOnly);
    if (!stored && cause == CloseCause::Request)
        m_exitStatus = kStoreFailedStatus;
    if (m_tray != nullptr)
        m_tray->hide();
    m_inClose = false;
    QCoreApplication::exit(m_exitStatus);  // ends every running loop, an open message box's too
}

void MainWindow::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        MinimizeToTrayIfAsked();
}

void MainWindow::MinimizeToTrayIfAsked() {
    // Without a tray on this desktop a hidden window could not be brought back: minimise only.
    if (m_settings->Lines().hideToTray && QSystemTrayIcon::isSystemTrayAvailable())
        QTimer::singleShot(0, this, [this] { HideToTray(); });
}

void MainWindow::HideToTray() {
    hide();
    if (!Tray()->isVisible())
        ToggleTrayIcon();
}

void MainWindow::ToggleTrayIcon() {
    Tray()->setVisible(!Tray()->isVisible());
}

void MainWindow::ToggleAboutPanel() {
    if (m_aboutPanel != nullptr)  // made with the rest of the start-up
        m_aboutPanel->Toggle();
}

void MainWindow::RestoreFromTray() {
    BringToFront(*this);
    if (m_tray != nullptr && m_tray->isVisible())
        ToggleTrayIcon();
}

void MainWindow::PollHotkeys(int qtKey) {
    if (qtKey != Qt::Key_Pause)
        return;
    // Without a tray on this desktop a hidden window could not be brought back: minimise.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        HideToTray();
    else if (!isMinimized())
        showMinimized();
}
