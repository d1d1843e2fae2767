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

    void ToggleHpTimerPanel() { Toggle(); }  // LabelTimerClick
    void CloseHpTimerPanel() { hide(); }     // XPButton55Click
    void ToggleStartHpField();               // XPLabel23Click
    void ToggleMaxHpField();                 // XPLabel26Click
    void StartHpEdited(int value);           // Spin1Change
    void MaxHpEdited(int value);             // Spin2Change
    void StartHpEntered();                   // Spin1KeyDown
    void MaxHpEntered();                     // Spin2KeyDown
    void DragHpTo(int x);                    // Image1MouseMove
    void AlarmAtThird();                     // RB33Click
    void AlarmAtFull();                      // RB100Click
    void AlarmAtHp();                        // RBHPClick
    void StartStopHpTimer();                 // XPButton54Click
    void StepHp();                           // TimerHPTimer
    void TickHpClock();                      // TimerRHpTimer
    // Start-up restore from lines 74, 75, 70, 69 and 71 of the snapshot; where it says a line
    // 70 or 69 is not a number the restore ends, leaving a consistent panel behind.
    void RestoreHpTimer(const StartupSnapshot& snapshot);

    // Tests only: both timers run `factor` times faster.
    void SetTimeScaleForTest(int factor) { m_timeScale = factor < 1 ? 1 : factor; }

    [[nodiscard]] const hp::HpTimer& Model() const { return m_model; }
    [[nodiscard]] QTimer* HpStepTimer() const { return m_hpStepTimer; }    // TimerHP
    [[nodiscard]] QTimer* HpClockTimer() const { return m_hpClockTimer; }  // TimerRHp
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

    ClickLabel* m_startHpLabel;  // XPLabel23
    HpGauge* m_gaugeWidget;
    HpDragArea* m_dragArea;
    ClickLabel* m_maxHpLabel;        // XPLabel26
    QLabel* m_minutesLabel;          // XPLabel25
    QLabel* m_clockColon;            // XPLabel27
    QLabel* m_secondsLabel;          // XPLabel28
    QSpinBox* m_startHpField;        // Spin1
    QSpinBox* m_maxHpField;          // Spin2
    QPushButton* m_startStopButton;  // XPButton54
    QRadioButton* m_thirdButton;     // RB33
    QRadioButton* m_fullButton;      // RB100
    QRadioButton* m_hpButton;        // RBHP
    QLineEdit* m_thresholdEdit;      // XPEdit1
    QCheckBox* m_alarmSoundCheck;    // SoundMess
    QCheckBox* m_alarmMessageCheck;  // Syste
    QTimer* m_hpStepTimer;
    QTimer* m_hpClockTimer;

    std::deque<std::string> m_alarms;  // the first is being raised
    unsigned m_alarmSerial = 0;
    QTimer* m_soundTimeout;
    std::mt19937 m_random{std::random_device{}()};
    QThreadPool m_soundThread;
};
