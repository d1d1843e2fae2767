/*
 * Builds the view menu and carries out its commands. Zoom, panel scale and mute go into the
 * settings model, and the getters read them from there, so this object keeps no copy of its own. A
 * screenshot may need several tries: TakeScreenshot starts the clock, TryScreenshot repeats itself
 * by timer until the view is drawn or the wait is over, and ScreenshotDone tells the result.
 * Messages from these commands go through ShowStatus, which picks the tray or the status line.
 */
#include "desktop/DesktopView.h"

#include "app/Settings.h"
#include "app/ShellContext.h"
#include "browser/Browser.h"
#include "common/Cp1251.h"
#include "common/QtText.h"
#include "desktop/DesktopCore.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QPixmap>
#include <QStandardPaths>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

// Used for the tray message and for the status line alike.
constexpr int kStatusMs = 10000;

}  // namespace

// The main window becomes the parent, so it deletes this object, and Find can look among its
// direct children. The base is initialised before `window` is moved from; after that, the body has
// to use m_window.
DesktopView::DesktopView(ShellContext& ctx, DesktopWindow window, Browser& gameView,
                         QWidget* w2Window)
    : QObject(window.window), m_ctx(ctx), m_window(std::move(window)), m_gameView(gameView) {
    // Find searches for this very name; change both together.
    setObjectName(QStringLiteral("DesktopView"));
    const ProgramSettings& kept = ctx.settingsModel.Program();
    m_menu = new QMenu(QStringLiteral("&Вид"), m_window.window);
    m_menu->setObjectName(QStringLiteral("NView"));
    // The shortcuts come from the window's table of keys (ShortcutTable.h).
    QAction* in = AddAction("ViewZoomIn", QStringLiteral("Увеличить"));
    QAction* out = AddAction("ViewZoomOut", QStringLiteral("Уменьшить"));
    QAction* reset = AddAction("ViewZoomReset", QStringLiteral("Обычный размер"));
    m_menu->addSeparator();
    m_mute = AddAction("ViewMute", QStringLiteral("Без звука"));
    m_mute->setCheckable(true);
    m_mute->setChecked(kept.viewMute);
    QAction* shot = AddAction("ViewScreenshot", QStringLiteral("Снимок экрана"));
    m_menu->addSeparator();
    QAction* larger = AddAction("ViewPanelsLarger", QStringLiteral("Крупнее панели"));
    QAction* smaller = AddAction("ViewPanelsSmaller", QStringLiteral("Мельче панели"));
    QAction* keys = AddAction("ViewKeys", QStringLiteral("Клавиши"));
    connect(larger, &QAction::triggered, this, [this] { ScalePanels(+1); });
    connect(smaller, &QAction::triggered, this, [this] { ScalePanels(-1); });
    connect(keys, &QAction::triggered, this, [this] {
        if (m_window.toggleKeysList)
            m_window.toggleKeysList();
    });
    connect(in, &QAction::triggered, this, [this] { ZoomGame(+1); });
    connect(out, &QAction::triggered, this, [this] { ZoomGame(-1); });
    connect(reset, &QAction::triggered, this, [this] { ZoomGame(0); });
    // `triggered` comes from the user's action and not from setChecked, so updating the check mark
    // from code does not call SetMuted again.
    connect(m_mute, &QAction::triggered, this, [this](bool on) { SetMuted(on); });
    connect(shot, &QAction::triggered, this, [this] { TakeScreenshot(); });
    // The browsers follow the zoom and sound settings themselves (BrowserPool); the switch
    // follows its setting, whoever sets it.
    connect(&ctx.settingsModel, &Settings::Changed, this, [this](const QString& key) {
        if (key == QLatin1String(settings::key::kViewMute.data()))
            m_mute->setChecked(m_ctx.settingsModel.Program().viewMute);
    });

    // W2 has its own zoom on the same keys.
    if (w2Window) {
        // Direction has the same meaning as in ZoomGame. The second key for zooming in, Ctrl+=,
        // spares the user Shift on keyboards where plus shares the key with the equals sign.
        const struct {
            const char* name;
            QList<QKeySequence> keys;
            int direction;
        } w2Keys[] = {
            {"W2ZoomIn", {QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)}, +1},
            {"W2ZoomOut", {QKeySequence(QKeySequence::ZoomOut)}, -1},
            {"W2ZoomReset", {QKeySequence(Qt::CTRL | Qt::Key_0)}, 0},
        };
        for (const auto& k : w2Keys) {
            auto* a = new QAction(w2Window);
            a->setObjectName(QLatin1String(k.name));
            a->setShortcuts(k.keys);
            // A shortcut works only once its action belongs to a widget; being the action's parent
            // is not enough. With the default context these keys act while W2's window is active,
            // so they do not clash with the same keys in the main window.
            w2Window->addAction(a);
            // Copied for the lambda, because the table is gone when the constructor returns.
            const int direction = k.direction;
            connect(a, &QAction::triggered, this,
                    [this, direction] { ZoomSecondWindow(direction); });
        }
    }

    // The status line shows only while it has something to say.
    m_status = m_window.window->statusBar();
    m_status->setObjectName(QStringLiteral("ViewStatus"));
    m_status->setSizeGripEnabled(false);
    // Hidden until the first message. When a message times out, the bar reports an empty text, and
    // the handler below hides it again.
    m_status->hide();
    connect(m_status, &QStatusBar::messageChanged, m_status,
            [this](const QString& text) { m_status->setVisible(!text.isEmpty()); });
}

DesktopView* DesktopView::Find(const QObject* mainWindow) {
    return mainWindow ? mainWindow->findChild<DesktopView*>(QStringLiteral("DesktopView"),
                                                            Qt::FindDirectChildrenOnly)
                      : nullptr;
}

// Actions appear in the order of the calls. The name, not the caption, identifies an action to
// other code.
QAction* DesktopView::AddAction(const char* name, const QString& caption) {
    QAction* a = m_menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    return a;
}

// From 1.0, direction +1 stores 1.1 and shows 110 %. At 5.0 a further step up passes 5.0 again and
// still shows the message. The 0 is caught here since StepZoom would take it as a step down.
void DesktopView::ZoomGame(int direction) {
    Settings& model = m_ctx.settingsModel;
    model.SetZoom(settings::key::kViewZoom,
                  direction == 0 ? 1.0 : desktop::StepZoom(GameZoom(), direction));
    ShowStatus(QStringLiteral("Масштаб: %1 %").arg(qRound(GameZoom() * 100)));
}

void DesktopView::ScalePanels(int direction) {
    Settings& model = m_ctx.settingsModel;
    // Panels have their own stepping, separate from StepZoom, and there is no reset here.
    const double factor = settings::StepPanelScale(model.Program().panelScale, direction);
    model.SetZoom(settings::key::kPanelScale, factor);
    ShowStatus(QStringLiteral("Размер панелей: %1 %").arg(qRound(factor * 100)));
}

// Shows no message, as ShowStatus reaches only the main window's status line and the tray.
void DesktopView::ZoomSecondWindow(int direction) {
    Settings& model = m_ctx.settingsModel;
    model.SetZoom(settings::key::kW2Zoom,
                  direction == 0 ? 1.0 : desktop::StepZoom(W2Zoom(), direction));
}

void DesktopView::SetMuted(bool muted) {
    m_ctx.settingsModel.SetFlag(settings::key::kViewMute, muted);
    // Needed for calls that do not come from the menu; after a click the mark already has this
    // value.
    m_mute->setChecked(muted);
    ShowStatus(muted ? QStringLiteral("Звук игры выключен") : QStringLiteral("Звук игры включён"));
}

double DesktopView::GameZoom() const {
    return m_ctx.settingsModel.Program().viewZoom;
}

double DesktopView::W2Zoom() const {
    return m_ctx.settingsModel.Program().w2Zoom;
}

bool DesktopView::Muted() const {
    return m_ctx.settingsModel.Program().viewMute;
}

// Falls back to the home folder when the system names no pictures folder. Only the path is built
// here; SaveScreenshot creates the folder.
QString DesktopView::ScreenshotFolder() {
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty())
        pictures = QDir::homePath();
    return pictures + QStringLiteral("/varsel-lite");
}

namespace {

// How long a shot waits for the view to be drawn after the window comes back, and how often it
// looks again.
constexpr int kShotWaitMs = 5000;
constexpr int kShotRetryMs = 100;

// One colour everywhere: nothing drawn (or nothing to see).
bool IsFlat(const QImage& image) {
    if (image.isNull())
        return true;
    // RGB32 has four bytes per pixel, which is what lets each scan line be read as an array of
    // QRgb below.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // A null image has no pixel (0, 0), hence the test above. One differing pixel ends the search,
    // so only a flat image is read to its end.
    const QRgb first = rgb.pixel(0, 0);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if (line[x] != first)
                return false;
    }
    return true;
}

}  // namespace

QString DesktopView::TakeScreenshot() {
    // A second request joins the pending one: it returns empty, and a single ScreenshotDone
    // answers both.
    if (m_shotPending)
        return {};  // the shot on its way reports
    QMainWindow* window = m_window.window;
    // Started once per request and not by the retries, so the limit covers the whole wait.
    m_shotClock.start();
    if (!window->isVisible() || window->isMinimized())
        if (m_window.showMainWindow)
            m_window.showMainWindow();  // back from the tray or minimised, so the engine draws
    return TryScreenshot();
}

QString DesktopView::TryScreenshot() {
    // Cleared first, so that each way out except the retry leaves room for a new request.
    m_shotPending = false;
    QWidget* view = m_gameView.View();
    if (!view) {
        ScreenshotFailed(QStringLiteral("нет вида игры"));
        return {};
    }
    QMainWindow* window = m_window.window;
    // A visible window may still have nothing drawn just after it comes back; the flat image test
    // catches that case.
    const bool shown = window->isVisible() && !window->isMinimized() && view->isVisible();
    const QImage image = shown ? view->grab().toImage() : QImage();
    if (shown && !IsFlat(image))
        return SaveScreenshot(image);
    // Checked after the try, so even a late timer gets one more attempt. With 100 ms between tries
    // and a limit of 5000 ms, that makes at most about 50 tries.
    if (m_shotClock.elapsed() >= kShotWaitMs) {
        ScreenshotFailed(shown ? QStringLiteral("вид игры пуст (одного цвета)")
                               : QStringLiteral("окно игры не показано"));
        return {};
    }
    m_shotPending = true;
    // The timer is bound to this object and does not fire once it is destroyed. The returned path
    // is dropped here, so a caller that got an empty string learns the outcome from
    // ScreenshotDone.
    QTimer::singleShot(kShotRetryMs, this, [this] { TryScreenshot(); });
    return {};
}

void DesktopView::ScreenshotFailed(const QString& why) {
    m_ctx.LogError("Снимок экрана не сохранён: "_w + FromQString(why));
    ShowStatus(QStringLiteral("Снимок экрана не сохранён: ") + why);
    emit ScreenshotDone(QString());
}

QString DesktopView::SaveScreenshot(const QImage& image) {
    const QString folder = ScreenshotFolder();
    const QString base =
        folder + QStringLiteral("/varsel-lite-") +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    QString path = base + QStringLiteral(".png");
    // The stamp counts whole seconds: a second shot within the same second gets "-2.png", a third
    // "-3.png", and no earlier shot is overwritten.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = base + QStringLiteral("-%1.png").arg(n);
    // mkpath also succeeds when the folder exists; if it fails, save is not tried.
    if (!QDir().mkpath(folder) || !image.save(path, "PNG")) {
        m_ctx.LogError("Снимок экрана не сохранён: "_w + FromQString(path));
        ShowStatus(QStringLiteral("Снимок экрана не сохранён: ") + path);
        emit ScreenshotDone(QString());
        return {};
    }
    ShowStatus(QStringLiteral("Снимок экрана сохранён: ") + path);
    emit ScreenshotDone(path);
    return path;
}

void DesktopView::ShowStatus(const QString& text) {
    QSystemTrayIcon* tray = m_window.tray ? m_window.tray() : nullptr;
    // A minimised window still counts as visible to Qt, so its messages go to the status line. The
    // tray is used only if its icon is showing and the system can display messages.
    if (tray && tray->isVisible() && !m_window.window->isVisible() &&
        QSystemTrayIcon::supportsMessages()) {
        tray->showMessage(QStringLiteral("Varsel - Lite"), text, QSystemTrayIcon::Information,
                          kStatusMs);
        return;
    }
    m_status->showMessage(text, kStatusMs);
}
