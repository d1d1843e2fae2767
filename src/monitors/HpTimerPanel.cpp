/*
 * Puts the HP model on screen and feeds it edits, drags, button presses and timer ticks; the
 * widgets are then redrawn from the model. One timer adds HP points and another runs the
 * countdown; Start sets them going, and a redraw stops them once the model has stopped. An alarm
 * from the model joins a queue and is worked off in steps: sound on a worker thread, main window,
 * message. A serial number links the end of a sound, or its time-out, to the alarm it was started
 * for.
 */
#include "monitors/HpTimerPanel.h"

#include "app/ClickLabel.h"
#include "app/ConfigLines.h"
#include "app/ConfigStore.h"
#include "app/Controls.h"
#include "app/Dialogs.h"
#include "app/ShellContext.h"
#include "app/StartupSnapshot.h"
#include "common/QtText.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegion>
#include <QSpinBox>
#include <QTimer>

namespace {

// The alarm goes on without its sound when the player has not returned by then.
constexpr int kSoundTimeoutMs = 60000;

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, QRect geometry,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setAlignment(align);
    return label;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

HpGauge::HpGauge(QWidget* parent)
    : QWidget(parent),
      m_fill(HpTimerPanel::BandColour(hp::Band::Red)),
      m_text(HpTimerPanel::BandTextColour(hp::Band::Red)) {
    setObjectName(QStringLiteral("Gau"));
    setAccessibleName(QStringLiteral("0%"));
}

void HpGauge::SetProgress(int percent, const QColor& fill, const QColor& text) {
    percent = std::clamp(percent, 0, 100);
    // A redraw of the panel comes with every tick, so unchanged values return here without a
    // repaint.
    if (percent == m_percent && fill == m_fill && text == m_text)
        return;
    m_percent = percent;
    m_fill = fill;
    m_text = text;
    // The percent is painted rather than held in a label, so the accessible name has to carry it
    // for screen readers.
    setAccessibleName(QString::number(m_percent) + QLatin1Char('%'));
    update();
}

void HpGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, so the
    // rectangle is shrunk to keep the right and bottom edges visible. At a widget width of 137,
    // 50% fills 136 × 50 / 100 = 68 pixels.
    const QRect r = rect().adjusted(0, 0, -1, -1);
    const QRect filled(r.left(), r.top(), r.width() * m_percent / 100, r.height());
    p.fillRect(r, Qt::white);
    p.fillRect(filled, m_fill);
    p.setPen(Qt::black);
    p.drawRect(r);
    // The text may lie over the fill and the empty part at once: each part in its own colour.
    const QString text = QString::number(m_percent) + QLatin1Char('%');
    p.setClipRect(filled);
    p.setPen(m_text);
    p.drawText(rect(), Qt::AlignCenter, text);
    // The same text is drawn again at the same place, clipped to everything outside the fill, so a
    // digit crossing the edge joins up from two colours.
    p.setClipRegion(QRegion(rect()).subtracted(QRegion(filled)));
    p.setPen(Qt::black);
    p.drawText(rect(), Qt::AlignCenter, text);
}

// ---------------------------------------------------------------------------------------------

HpDragArea::HpDragArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Image1"));
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
}

void HpDragArea::mousePressEvent(QMouseEvent* event) {
    // Taken here, or the panel's own drag starts too and moves the gauge under the pointer.
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void HpDragArea::mouseMoveEvent(QMouseEvent* event) {
    // A move event names no single button, so the held buttons are tested. While the button is
    // down Qt keeps sending moves from outside the widget, so x may be negative or beyond the
    // width; the model limits the percent.
    if (event->buttons() & Qt::LeftButton) {
        emit Dragged(event->position().toPoint().x());
        event->accept();
    } else {
        QWidget::mouseMoveEvent(event);
    }
}

void HpDragArea::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QWidget::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------------------------

QColor HpTimerPanel::BandColour(hp::Band band) {
    switch (band) {
        case hp::Band::Red:
            return QColor(255, 0, 0);
        case hp::Band::Yellow:
            return QColor(255, 255, 0);
        case hp::Band::Green:
            return QColor(0, 0x5E, 0);
    }
    return QColor(255, 0, 0);
}

QColor HpTimerPanel::BandTextColour(hp::Band band) {
    // Black on red and yellow, white on the dark green (each at least 4.5 : 1).
    return band == hp::Band::Green ? QColor(Qt::white) : QColor(Qt::black);
}

HpTimerPanel::HpTimerPanel(QWidget* parent, ShellContext& ctx, HpAlarmOutputs outputs)
    : PopupPanel(parent, "XPPanel38", 196, 153), m_ctx(ctx), m_outputs(std::move(outputs)) {
    auto* box = MakeGroupBox(this, "XPGroupBox20", QStringLiteral("Таймер HP"), 3, 1, 190, 149);

    m_startHpLabel = new ClickLabel(box, "XPLabel23", QStringLiteral("999"));
    m_startHpLabel->setGeometry(2, 18, 24, 16);
    m_startHpLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_gaugeWidget = new HpGauge(box);
    m_gaugeWidget->setGeometry(28, 18, hp::kGaugeWidth, 16);
    m_dragArea = new HpDragArea(box);
    // The same rectangle as the gauge makes x count from the gauge's left edge, and its width is
    // the one the model divides by. Being created later, the drag area lies on top and gets the
    // mouse.
    m_dragArea->setGeometry(m_gaugeWidget->geometry());
    m_maxHpLabel = new ClickLabel(box, "XPLabel26", QStringLiteral("999"));
    m_maxHpLabel->setGeometry(166, 18, 23, 16);
    m_maxHpLabel->setMinimumWidth(18);

    m_minutesLabel = MakeLabel(box, "XPLabel25", QStringLiteral("30"), {64, 38, 30, 16},
                               Qt::AlignRight | Qt::AlignVCenter);
    m_clockColon =
        MakeLabel(box, "XPLabel27", QStringLiteral(":"), {95, 38, 6, 16}, Qt::AlignCenter);
    m_secondsLabel = MakeLabel(box, "XPLabel28", QStringLiteral("59"), {102, 38, 20, 16});

    auto makeSpin = [box](const char* name, int value, int x) {
        auto* spin = new QSpinBox(box);
        spin->setObjectName(QLatin1String(name));
        // The maximum's field accepts 0 as well; the model raises it to 1 and MaxHpEdited writes
        // that back.
        spin->setRange(0, hp::kHighestMax);
        spin->setValue(value);
        spin->setGeometry(x, 36, 52, 20);
        spin->hide();
        return spin;
    };
    m_startHpField = makeSpin("Spin1", 0, 4);
    m_maxHpField = makeSpin("Spin2", 101, 134);
    // A maximum takes effect when its edit is finished (Enter or leaving the field), so the
    // start HP is limited once, not by each digit on the way ("999" typed over 10: not 9).
    m_maxHpField->setKeyboardTracking(false);

    m_startStopButton = MakeButton(box, "XPButton54", QStringLiteral("Start"), 6, 60, 60, 20);
    auto* closeButton = MakeButton(box, "XPButton55", QStringLiteral("X"), 166, 60, 20, 20);

    auto* alarmBox =
        MakeGroupBox(box, "XPGroupBox21", QStringLiteral("Бидильник:"), 4, 84, 182, 60);
    // Radio buttons exclude one another among children of the same parent, so these three get a
    // container of their own.
    auto* modeButtons = new QWidget(alarmBox);
    modeButtons->setObjectName(QStringLiteral("XPPanel39"));
    modeButtons->setGeometry(2, 15, 140, 20);
    auto makeRadio = [modeButtons](const char* name, const QString& caption, int x, int w) {
        auto* rb = new QRadioButton(caption, modeButtons);
        rb->setObjectName(QLatin1String(name));
        rb->setGeometry(x, 1, w, 18);
        return rb;
    };
    m_thirdButton = makeRadio("RB33", QStringLiteral("33%"), 0, 45);
    m_fullButton = makeRadio("RB100", QStringLiteral("100%"), 45, 52);
    m_hpButton = makeRadio("RBHP", QStringLiteral("HP"), 97, 43);
    m_thresholdEdit = new QLineEdit(alarmBox);
    m_thresholdEdit->setObjectName(QStringLiteral("XPEdit1"));
    m_thresholdEdit->setGeometry(142, 15, 36, 19);
    m_thresholdEdit->setEnabled(false);
    m_alarmSoundCheck = new QCheckBox(QStringLiteral("Звук"), alarmBox);
    m_alarmSoundCheck->setObjectName(QStringLiteral("SoundMess"));
    m_alarmSoundCheck->setGeometry(6, 37, 60, 18);
    m_alarmMessageCheck = new QCheckBox(QStringLiteral("Сообщение"), alarmBox);
    m_alarmMessageCheck->setObjectName(QStringLiteral("Syste"));
    m_alarmMessageCheck->setGeometry(70, 37, 100, 18);

    m_hpStepTimer = new QTimer(this);
    m_hpStepTimer->setObjectName(QStringLiteral("TimerHP"));
    m_hpClockTimer = new QTimer(this);
    m_hpClockTimer->setObjectName(QStringLiteral("TimerRHp"));
    m_hpClockTimer->setInterval(1000);
    m_soundTimeout = new QTimer(this);
    m_soundTimeout->setSingleShot(true);
    // With one thread, a sound that outlasts its time-out delays the next one instead of playing
    // over it.
    m_soundThread.setMaxThreadCount(1);

    connect(m_startHpLabel, &ClickLabel::clicked, this, [this] { ToggleStartHpField(); });
    connect(m_maxHpLabel, &ClickLabel::clicked, this, [this] { ToggleMaxHpField(); });
    // Connected after the fields got their first values, so construction does not count as an edit
    // and the HP labels keep "999" until a value is really set.
    connect(m_startHpField, &QSpinBox::valueChanged, this, [this](int v) { StartHpEdited(v); });
    connect(m_maxHpField, &QSpinBox::valueChanged, this, [this](int v) { MaxHpEdited(v); });
    m_startHpField->installEventFilter(this);
    m_maxHpField->installEventFilter(this);
    connect(m_dragArea, &HpDragArea::Dragged, this, [this](int x) { DragHpTo(x); });
    // The clicked signal comes from the user and not from setChecked, so restoring the mode at
    // start-up does not run these handlers.
    connect(m_thirdButton, &QRadioButton::clicked, this, [this] { AlarmAtThird(); });
    connect(m_fullButton, &QRadioButton::clicked, this, [this] { AlarmAtFull(); });
    connect(m_hpButton, &QRadioButton::clicked, this, [this] { AlarmAtHp(); });
    connect(m_thresholdEdit, &QLineEdit::textChanged, this,
            [this](const QString& t) { m_model.SetTargetText(FromQString(t)); });
    connect(m_startStopButton, &QPushButton::clicked, this, [this] { StartStopHpTimer(); });
    connect(closeButton, &QPushButton::clicked, this, [this] { CloseHpTimerPanel(); });
    connect(m_hpStepTimer, &QTimer::timeout, this, [this] { StepHp(); });
    connect(m_hpClockTimer, &QTimer::timeout, this, [this] { TickHpClock(); });
    // The serial is read when the time-out fires, so it is that of the alarm whose sound is then
    // playing; FinishAlarm stops this timer before moving on.
    connect(m_soundTimeout, &QTimer::timeout, this, [this] { FinishAlarm(m_alarmSerial); });

    Render();
}

HpTimerPanel::~HpTimerPanel() {
    // A sound still playing posts its end to this panel: let it end first.
    m_soundThread.waitForDone(kSoundTimeoutMs);
}

bool HpTimerPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The start field needs no interpretText: it keeps keyboard tracking, so its typed
            // value has already reached the model.
            if (watched == m_startHpField) {
                StartHpEntered();
            } else if (watched == m_maxHpField) {
                m_maxHpField->interpretText();  // the typed maximum first (Spin2Change)
                MaxHpEntered();
            }
        }
    }
    // Enter is passed on as well, so the spin box still does its own handling of the key.
    return PopupPanel::eventFilter(watched, event);
}

void HpTimerPanel::Render() {
    const bool shown = m_model.ValuesShown();
    m_startHpLabel->setText(shown ? QString::number(m_model.ShownHp()) : QStringLiteral("999"));
    m_maxHpLabel->setText(shown ? QString::number(m_model.MaxHp()) : QStringLiteral("999"));
    const hp::Clock c = m_model.Countdown();
    m_minutesLabel->setText(QString::number(c.minutes));
    m_secondsLabel->setText(QString::fromStdString(hp::SecondsText(c.seconds)));
    m_gaugeWidget->SetProgress(m_model.Gauge(), BandColour(m_model.GaugeBand()),
                               BandTextColour(m_model.GaugeBand()));
    m_startStopButton->setText(m_model.Running() ? QStringLiteral("Stop")
                                                 : QStringLiteral("Start"));
    m_thresholdEdit->setEnabled(m_model.TargetEnabled());
    // Set only when different: setText moves the cursor to the end, which would disturb someone
    // typing while the ticks redraw the panel. It also ends the round trip through textChanged.
    if (FromQString(m_thresholdEdit->text()) != m_model.TargetText())
        m_thresholdEdit->setText(ToQString(m_model.TargetText()));
    // Timers are stopped here but never started, so a redraw while running does not restart a step
    // interval already under way.
    if (!m_model.Running()) {
        m_hpStepTimer->stop();
        m_hpClockTimer->stop();
    }
}

void HpTimerPanel::Handle(const hp::HpTimer::Alarm& alarm) {
    // The redraw comes first because it halts the Qt timers and shows the new values before the
    // alarm can bring up its message.
    Render();
    if (alarm)
        RaiseHpAlarm(*alarm);
}

void HpTimerPanel::ToggleStartHpField() {
    // Opening the field turns the HP reached so far into the new start HP: with a start of 20 and
    // 35 shown, the field changes to 35 and StartHpEdited stores it. The same adjustment is made
    // when the click closes the field.
    if (m_startHpField->value() != m_model.ShownHp())
        m_startHpField->setValue(m_model.ShownHp());  // runs Spin1Change
    m_startHpField->setVisible(m_startHpField->isHidden());
    m_maxHpField->hide();
}

void HpTimerPanel::ToggleMaxHpField() {
    m_maxHpField->setVisible(m_maxHpField->isHidden());
    m_startHpField->hide();
}

void HpTimerPanel::StartHpEdited(int value) {
    const auto alarm = m_model.SetStartHp(value);
    // The value is written back because the model may have limited it, for example 150 to a
    // maximum of 101. Without the blocker that write would call this method again.
    const QSignalBlocker block(m_startHpField);
    m_startHpField->setValue(m_model.StartHp());
    Handle(alarm);
}

void HpTimerPanel::MaxHpEdited(int value) {
    const auto alarm = m_model.SetMaxHp(value);
    {
        // Both fields are written, since a lower maximum can pull the start HP down with it: start
        // 80 with a new maximum of 50 leaves 50 in both.
        const QSignalBlocker block1(m_startHpField);
        const QSignalBlocker block2(m_maxHpField);
        m_maxHpField->setValue(m_model.MaxHp());
        m_startHpField->setValue(m_model.StartHp());
    }
    Handle(alarm);
}

void HpTimerPanel::StartHpEntered() {
    m_model.ConfirmStartHp();
    m_startHpField->setVisible(m_startHpField->isHidden());
    Render();
}

void HpTimerPanel::MaxHpEntered() {
    m_model.ConfirmMaxHp();
    m_maxHpField->hide();
    Render();
}

void HpTimerPanel::DragHpTo(int x) {
    const auto alarm = m_model.DragTo(x);
    // The dragged HP is already in the model; passing it through StartHpEdited would recompute the
    // gauge from the rounded HP and shift it away from the pointer.
    const QSignalBlocker block(m_startHpField);
    m_startHpField->setValue(m_model.StartHp());
    Handle(alarm);
}

void HpTimerPanel::AlarmAtThird() {
    m_model.SetMode(hp::AlarmMode::Percent33);
    Render();
}

void HpTimerPanel::AlarmAtFull() {
    m_model.SetMode(hp::AlarmMode::Percent100);
    Render();
}

void HpTimerPanel::AlarmAtHp() {
    m_model.SetMode(hp::AlarmMode::Hp);
    Render();
}

void HpTimerPanel::StartStopHpTimer() {
    m_startHpField->hide();
    m_maxHpField->hide();
    const bool wasRunning = m_model.Running();
    m_model.StartStop();
    Render();
    // The model refuses to start at full HP, so its state is compared with the one before the
    // press. Both intervals are divided by the same scale, and the lower limit of 1 ms matters
    // because a zero interval fires as fast as the event loop allows.
    if (m_model.Running() && !wasRunning) {
        // The first step comes one full step interval after Start.
        m_hpStepTimer->start(std::max(1, m_model.StepMs() / m_timeScale));
        m_hpClockTimer->start(std::max(1, 1000 / m_timeScale));
    }

    ConfigStore& config = m_ctx.config;
    // The start HP is stored, not the shown HP, so points counted since Start are not part of the
    // saved value.
    config.Write(cfg::kHpCurrent, cp1251::Text::FromBytes(std::to_string(m_model.StartHp())));
    config.Write(cfg::kHpMaximum, cp1251::Text::FromBytes(std::to_string(m_model.MaxHp())));
    // With no mode selected, the alarm line already in the configuration is left as it is.
    if (const auto line = m_model.ModeLine())
        config.Write(cfg::kHpAlarm, cp1251::Text::FromBytes(*line));
    config.Write(cfg::kAlarmSound, m_alarmSoundCheck->isChecked() ? "ok"_gt : "no"_gt);
    config.Write(cfg::kAlarmMessage, m_alarmMessageCheck->isChecked() ? "ok"_gt : "no"_gt);
    m_ctx.StoreConfig();
}

void HpTimerPanel::StepHp() {
    Handle(m_model.StepTick());
}

void HpTimerPanel::TickHpClock() {
    Handle(m_model.ClockTick());
}

void HpTimerPanel::RestoreHpTimer(const StartupSnapshot& snapshot) {
    if (snapshot.Ok(cfg::kAlarmSound))
        m_alarmSoundCheck->setChecked(true);
    if (snapshot.Ok(cfg::kAlarmMessage))
        m_alarmMessageCheck->setChecked(true);
    // Spin2 to 1 first, so the maximum is applied even when it equals the design value. A line
    // that is not a number ends the restore there; the panel stays as far as it got.
    auto spinValue = [](int number) { return std::clamp(number, 0, hp::kHighestMax); };
    MaxHpEdited(1);
    const std::optional<int> maximum = snapshot.Number(cfg::kHpMaximum);
    if (!maximum)
        return;
    // The maximum goes in before the start HP, which is limited to it: with the maximum still at
    // 1, a stored start of 80 would be cut to 1.
    MaxHpEdited(spinValue(*maximum));
    const std::optional<int> current = snapshot.Number(cfg::kHpCurrent);
    if (!current)
        return;
    StartHpEdited(spinValue(*current));
    m_model.RestoreMode(snapshot.Text(cfg::kHpAlarm));
    m_thirdButton->setChecked(m_model.Mode() == hp::AlarmMode::Percent33);
    m_fullButton->setChecked(m_model.Mode() == hp::AlarmMode::Percent100);
    m_hpButton->setChecked(m_model.Mode() == hp::AlarmMode::Hp);
    m_model.Recolour();
    // An empty target becomes "0", as it does on a press of Start.
    if (m_model.TargetText().empty())
        m_model.SetTargetText("0");
    Render();
}

// ---------------------------------------------------------------------------------------------
// The alarm: timers stopped (done by the model), the sound played to its end on a worker, then
// the window back from the tray, then the message box. Later alarms wait for the one before.

void HpTimerPanel::RaiseHpAlarm(std::string text) {
    // The notification goes out at once, without waiting for the queue or the sound, and only
    // while the main window is not active. The outputs are optional, so each is tested before it
    // is called.
    if (m_outputs.notify && m_outputs.mainWindowActive && !m_outputs.mainWindowActive())
        m_outputs.notify(text);
    m_alarms.push_back(std::move(text));
    // The alarm being handled stays at the front until it is finished, so a size of 1 means
    // nothing else is in progress. A larger queue is continued by FinishAlarm.
    if (m_alarms.size() == 1)
        RunNextAlarm();
}

void HpTimerPanel::RunNextAlarm() {
    const unsigned serial = ++m_alarmSerial;
    // Without a sound the alarm finishes within this call, so the message can appear before
    // RaiseHpAlarm returns.
    if (!m_alarmSoundCheck->isChecked() || !m_outputs.playSound) {
        FinishAlarm(serial);
        return;
    }
    // One of the names "0", "1" and "2", drawn here so that the generator is used on the panel's
    // thread and not on the worker.
    const std::string name = std::to_string(std::uniform_int_distribution<int>(0, 2)(m_random));
    m_soundTimeout->start(kSoundTimeoutMs);
    // The worker gets its own copies of the callback, name and serial. It touches the panel only
    // to post the finish, which then runs on the panel's thread.
    m_soundThread.start([this, play = m_outputs.playSound, name, serial] {
        play(name);
        QMetaObject::invokeMethod(
            this, [this, serial] { FinishAlarm(serial); }, Qt::QueuedConnection);
    });
}

void HpTimerPanel::FinishAlarm(unsigned serial) {
    // If alarm 1 times out, finishing it moves the serial to 2; when its sound ends later with
    // serial 1, the call is dropped and cannot finish the next alarm early.
    if (serial != m_alarmSerial || m_alarms.empty())
        return;  // a sound that ended after its time-out
    // Moved on before the message appears, so a sound's end delivered while the message is open no
    // longer matches.
    ++m_alarmSerial;
    m_soundTimeout->stop();
    // Copied, because the entry is removed before the signal below uses the text.
    const std::string text = m_alarms.front();
    if (m_outputs.mainWindowShowing && !m_outputs.mainWindowShowing() && m_outputs.showMainWindow)
        m_outputs.showMainWindow();
    if (m_alarmMessageCheck->isChecked())
        m_ctx.dialogs.Message(cp1251::Text::FromBytes(text));
    // Removed only after the message, so an alarm raised while it is open finds the queue occupied
    // and waits its turn.
    m_alarms.pop_front();
    emit AlarmDone(ToQString(text));
    if (!m_alarms.empty())
        RunNextAlarm();
}
