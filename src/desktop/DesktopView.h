// The menu "Вид" of the main window (also in the tray menu): zoom of the game view, the sound of
// the game pages, screenshots of the game view; W2 zooms its own browser with the same keys.
// Zoom and sound are settings (view/zoom, view/mute, w2/zoom), kept in settings.ini.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>

class Browser;
class QAction;
class QImage;
class QMainWindow;
class QMenu;
class QStatusBar;
class QSystemTrayIcon;
class QWidget;
struct ShellContext;

// What the view menu needs of the main window, and no more: the window (its parent, its status
// line, whether it is drawn), its tray icon and the way back to the front.
struct DesktopWindow {
    QMainWindow* window = nullptr;
    std::function<QSystemTrayIcon*()> tray;  // made on the first call; null without a tray
    std::function<void()> showMainWindow;    // back from the tray or minimised
    std::function<void()> toggleKeysList;    // "Клавиши": the list of the shortcuts
};

class DesktopView : public QObject {
    Q_OBJECT
public:
    // `w2Window`: the window of the second browser (its zoom keys go there); may be null. The
    // menu is the wiring's to place (Menu()).
    DesktopView(ShellContext& ctx, DesktopWindow window, Browser& gameView, QWidget* w2Window);

    // The one WireDesktop put on the main window; null when there is none.
    [[nodiscard]] static DesktopView* Find(const QObject* mainWindow);

    // direction +1: one step larger, -1: one step smaller, 0: as designed. Stored at once.
    void ZoomGame(int direction);
    void ZoomSecondWindow(int direction);
    // The panel scale one step larger (+1) or smaller (-1), kept in settings.ini.
    void ScalePanels(int direction);
    void SetMuted(bool muted);
    [[nodiscard]] double GameZoom() const;
    [[nodiscard]] double W2Zoom() const;
    [[nodiscard]] bool Muted() const;

    // Writes the game view as PNG into the user's pictures folder under varsel-lite/ and says
    // where; the path written, or empty when nothing could be written (yet). The engine draws
    // nothing while the window is hidden or minimised: then the window comes back first and the
    // shot is taken once the view is drawn, or the program says it could not be. An image of one
    // flat colour is never saved. ScreenshotDone reports every outcome.
    QString TakeScreenshot();
    // The pictures folder of the user (XDG) + "/varsel-lite".
    [[nodiscard]] static QString ScreenshotFolder();

    // A short message: a tray balloon while the window is hidden in the tray, otherwise the
    // status line under the game view for a few seconds.
    void ShowStatus(const QString& text);

    [[nodiscard]] QMenu* Menu() const { return m_menu; }

signals:
    // A screenshot asked for is saved at `path`, or could not be (`path` empty).
    void ScreenshotDone(const QString& path);

private:
    // One try at the shot: saved once the view shows a drawn image, tried again a little later
    // until the wait is over.
    QString TryScreenshot();
    QString SaveScreenshot(const QImage& image);
    void ScreenshotFailed(const QString& why);

    QAction* AddAction(const char* name, const QString& caption);

    ShellContext& m_ctx;
    DesktopWindow m_window;
    Browser& m_gameView;
    QMenu* m_menu = nullptr;
    QAction* m_mute = nullptr;
    QStatusBar* m_status = nullptr;
    bool m_shotPending = false;  // a shot waits for the view to be drawn
    QElapsedTimer m_shotClock;
};
