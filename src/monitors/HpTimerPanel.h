// XPPanel38 "Таймер HP": start and maximum HP, the gauge, the countdown to full HP, Start/Stop and
// the alarm ("Бидильник:") with its sound, message and the main window brought back from the tray.
#pragma once

#include "app/PopupPanel.h"
#include "monitors/HpRegen.h"

#include <QColor>
#include <QThreadPool>
#include <QWidget>
#include <deque>
#include <functional>
#include <random>
#include <string>

class StartupSnapshot;

class ClickLabel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;
struct ShellContext;

// Gau: the HP gauge, 137 pixels wide, its percentage as text.
class HpGauge : public QWidget {
    Q_OBJECT
public:
    explicit HpGauge(QWidget* parent);
    // `text`: the colour of the percentage over the fill; over the empty part it is black.
    void SetProgress(int percent, const QColor& fill, const QColor& text);
    [[nodiscard]] int Progress() const { return m_percent; }
    [[nodiscard]] QColor FillColour() const { return m_fill; }
    [[nodiscard]] QColor TextColour() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_percent = 0;
    QColor m_fill;
    QColor m_text;
};

// Image1: transparent, exactly over the gauge; a move with the left button held reports the
// pointer's distance from its left edge (it may lie outside the image while the button is held).
// The press and the drag stay here: the panel under it does not move with them.
class HpDragArea : public QWidget {
    Q_OBJECT
public:
    explicit HpDragArea(QWidget* parent);

signals:
    void Dragged(int x);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// What an alarm does outside the panel.
struct HpAlarmOutputs {
    // Plays one of the sounds "0", "1", "2" and returns when it has ended; runs on a worker.
    std::function<void(const std::string& name)> playSound;
    std::function<bool()> mainWindowShowing;  // false while the window is in the tray
    std::function<void()> showMainWindow;     // as a click on the tray icon
    std::function<bool()> mainWindowActive;
    // A desktop notification with the alarm text (Windows-1251); empty when switched off.
    std::function<void(const std::string& text)> notify;
};

class HpTimerPanel : public PopupPanel {
    Q_OBJECT
public:
    HpTimerPanel(QWidget* parent, ShellContext& ctx, HpAlarmOutputs outputs);
    ~HpTimerPanel() override;

    void LabelTimerClick() { Toggle(); }
    void XPButton55Click() { hide(); }
    void XPLabel23Click();
    void XPLabel26Click();
    void Spin1Change(int value);
    void Spin2Change(int value);
    void Spin1KeyDown();
    void Spin2KeyDown();
    void Image1MouseMove(int x);
    void RB33Click();
    void RB100Click();
    void RBHPClick();
    void XPButton54Click();
    void TimerHPTimer();
    void TimerRHpTimer();
    // Start-up restore from lines 74, 75, 70, 69 and 71 of the snapshot; where it says a line
    // 70 or 69 is not a number the restore ends, leaving a consistent panel behind.
    void RestoreHpTimer(const StartupSnapshot& snapshot);

    // Tests only: both timers run `factor` times faster.
    void SetTimeScaleForTest(int factor) { m_timeScale = factor < 1 ? 1 : factor; }

    [[nodiscard]] const hp::HpTimer& Model() const { return m_model; }
    [[nodiscard]] QTimer* TimerHP() const { return m_timerHP; }
    [[nodiscard]] QTimer* TimerRHp() const { return m_timerRHp; }
    [[nodiscard]] bool AlarmPending() const { return !m_alarms.empty(); }

    static QColor BandColour(hp::Band band);
    // The gauge's percentage over the fill of `band`, readable on it.
    static QColor BandTextColour(hp::Band band);

signals:
    // An alarm's outputs are done (after its message box); for tests and the log.
    void AlarmDone(const QString& text);

private:
    void Render();
    void Handle(const hp::HpTimer::Alarm& alarm);
    void RaiseHpAlarm(std::string text);
    void RunNextAlarm();
    void FinishAlarm(unsigned serial);
    [[nodiscard]] bool eventFilter(QObject* watched, QEvent* event) override;

    ShellContext& m_ctx;
    HpAlarmOutputs m_outputs;
    hp::HpTimer m_model;
    int m_timeScale = 1;

    ClickLabel* m_xpLabel23;
    HpGauge* m_gau;
    HpDragArea* m_image1;
    ClickLabel* m_xpLabel26;
    QLabel* m_xpLabel25;
    QLabel* m_xpLabel27;
    QLabel* m_xpLabel28;
    QSpinBox* m_spin1;
    QSpinBox* m_spin2;
    QPushButton* m_xpButton54;
    QRadioButton* m_rb33;
    QRadioButton* m_rb100;
    QRadioButton* m_rbHP;
    QLineEdit* m_xpEdit1;
    QCheckBox* m_soundMess;
    QCheckBox* m_syste;
    QTimer* m_timerHP;
    QTimer* m_timerRHp;

    std::deque<std::string> m_alarms;  // the first is being raised
    unsigned m_alarmSerial = 0;
    QTimer* m_soundTimeout;
    std::mt19937 m_random{std::random_device{}()};
    QThreadPool m_soundThread;
};
