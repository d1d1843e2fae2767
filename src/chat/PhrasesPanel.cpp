/*
 * Sends stored phrases to the game chat, by a click on a row or again from a timer, and edits the
 * phrases, their colour and the repeat minutes. The config is the source of truth: edits are
 * written there, and LoadPhrases reads them back into the rows, the colour name and the paint.
 * Clicks and timer ticks both end in SendPhrase, which builds the request through m_run and
 * re-arms the timer. Hovering a row chooses the line to edit until a right-click freezes the
 * choice through m_hoverPick; finishing or cancelling releases it.
 */
#include "chat/PhrasesPanel.h"

#include "app/ConfigLines.h"
#include "app/ConfigStore.h"
#include "app/Controls.h"
#include "app/GameText.h"
#include "app/ShellContext.h"
#include "app/StartupSnapshot.h"
#include "browser/Browser.h"
#include "chat/ChatSend.h"
#include "common/QtText.h"
#include "session/GameNav.h"

#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>

namespace {

constexpr const char* kRowNames[PhrasesPanel::kRows] = {
    "XPPanel2", "XPPanel3", "XPPanel4", "XPPanel5",  "XPPanel6",
    "XPPanel7", "XPPanel8", "XPPanel9", "XPPanel10", "XPPanel11"};

constexpr int kRowWidth = 239, kRowHeight = 17;
const QColor kHoverColour(0x80, 0x00, 0xFF);

QColor ToQColor(const ChatRgb& c) {
    return QColor(c.red, c.green, c.blue);
}

void SetTextColour(QWidget* w, const QColor& colour) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, colour);
    w->setPalette(pal);
}

QLabel* MakeLabel(QWidget* parent, const char* objectName, const QString& caption, int x, int y) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(objectName));
    label->setTextFormat(Qt::PlainText);
    label->adjustSize();
    label->move(x, y);
    return label;
}

}  // namespace

// Appends the minutes digit by digit, each digit's value being the index into the superscript
// table: 15 adds ¹ and then ⁵. Minutes must not be negative, since a minus sign has no digit value
// to index with.
QString RepeatMarked(const QString& caption, int minutes) {
    static constexpr char16_t kSuperscript[] = u"⁰¹²³⁴⁵⁶⁷⁸⁹";
    QString marked = caption;
    for (const QChar digit : QString::number(minutes))
        marked += QChar(kSuperscript[digit.digitValue()]);
    return marked;
}

QString RepeatTip(int minutes, const QString& phrase) {
    // The phrase is put in last, so a "%1" typed inside it stays as text and is not taken for a
    // placeholder.
    return QStringLiteral("Автоповтор каждые %1 мин.: %2").arg(minutes).arg(phrase);
}

PhraseRow::PhraseRow(QWidget* parent, const char* objectName, int top)
    : ClickLabel(parent, objectName, QString(), Options{/*hover=*/false, /*ownPress=*/true}) {
    // A phrase is the player's own text: as plain text, markup in it is shown literally.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setGeometry(4, top, kRowWidth, kRowHeight);
    QFont f(QStringLiteral("Times New Roman"));
    f.setPointSizeF(9);
    setFont(f);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

void PhraseRow::contextMenuEvent(QContextMenuEvent* event) {
    // PopFR has no entries: only its pop-up event is wanted, so no menu is shown.
    emit popupRequested();
    event->accept();
}

ColourSquare::ColourSquare(QWidget* parent, const char* objectName, QColor colour, int x, int y,
                           int side)
    : ClickLabel(parent, objectName, QString(), Options{/*hover=*/false, /*ownPress=*/true}),
      m_colour(colour) {
    setGeometry(x, y, side, side);
}

void ColourSquare::SetColour(QColor colour) {
    m_colour = colour;
    // Only schedules the repaint; paintEvent then reads the new m_colour.
    update();
}

void ColourSquare::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), m_colour);
}

MinutesSpinBox::MinutesSpinBox(QWidget* parent) : QSpinBox(parent) {
    setObjectName(QStringLiteral("SpinEdit1"));
    setRange(0, kRepeatMinutesMax);
    setValue(0);
    // A typed number outside 0 … 59 is brought back into the range, in the field too.
    connect(this, &QSpinBox::textChanged, this, [this] {
        const QString shown = textFromValue(value());
        // "75" has the value 59, so the field is rewritten to "59"; "-5" becomes "0" and "007"
        // becomes "7". Unfinished input such as a lone minus is not acceptable and stays as typed.
        // Once text and value agree nothing is set, which ends the chain of change signals.
        if (hasAcceptableInput() && cleanText() != shown)
            lineEdit()->setText(shown);
    });
}

QValidator::State MinutesSpinBox::validate(QString& input, int&) const {
    // Out-of-range numbers are accepted here on purpose, because valueFromText clamps them;
    // refusing them would block the keystroke instead. Nine digits at most keep the number well
    // inside the integer range.
    static const QRegularExpression whole(QStringLiteral("^-?[0-9]{1,9}$"));
    if (input.isEmpty() || input == QStringLiteral("-"))
        return QValidator::Intermediate;
    return whole.match(input).hasMatch() ? QValidator::Acceptable : QValidator::Invalid;
}

int MinutesSpinBox::valueFromText(const QString& text) const {
    return ClampRepeatMinutes(text.toLongLong());
}

// Left empty so that unfinished text is not altered here.
void MinutesSpinBox::fixup(QString&) const {}

RepeatTimer::RepeatTimer(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("TimerFlud"));
    connect(&m_timer, &QTimer::timeout, this, &RepeatTimer::timeout);
    Apply();
}

void RepeatTimer::SetEnabled(bool on) {
    // Enabling a running timer leaves its countdown alone; only a new interval re-arms it.
    if (on == m_enabled)
        return;
    // The interval survives switching off, so enabling again starts a full countdown of the last
    // length.
    m_enabled = on;
    Apply();
}

// Re-arms even when the interval is the same as before, so calling it after a send counts the full
// time from that send.
void RepeatTimer::SetInterval(int ms) {
    m_interval = ms;
    Apply();
}

// The one place that starts or stops m_timer, so Running() agrees with the enabled flag and the
// interval after each change. Starting a timer that already runs begins its countdown anew.
void RepeatTimer::Apply() {
    if (m_enabled && m_interval > 0)
        m_timer.start(m_interval);
    else
        m_timer.stop();
}

PhrasesPanel::PhrasesPanel(QWidget* parent, ShellContext& ctx, Browser& chat)
    : PopupPanel(parent, "PanelFr", 255, 216), m_ctx(ctx), m_chat(chat) {
    auto* box = MakeGroupBox(this, "PhrasesBox", QStringLiteral("Фразы:"), 4, 2, 247, 192);
    for (int k = 0; k < kRows; ++k) {
        // Rows are stacked without gaps: row 0 starts at 16 and row 9 at 16 + 17 * 9 = 169, ending
        // at 186 inside the box of 192.
        auto* row = new PhraseRow(box, kRowNames[k], 16 + kRowHeight * k);
        m_rows[std::size_t(k)] = row;
        connect(row, &ClickLabel::clicked, this, [this, k] { SendPhraseOfRow(k); });
        connect(row, &ClickLabel::entered, this, [this, k] { HighlightRow(k); });
        connect(row, &ClickLabel::left, this, [this, k] { UnhighlightRow(k); });
        connect(row, &PhraseRow::popupRequested, this, &PhrasesPanel::OpenPhraseEditor);
    }
    m_repeatLabel = new ClickLabel(this, "XPLabel32", ToQString(RepeatCaption(0)), /*hover=*/true);
    m_repeatLabel->adjustSize();
    m_repeatLabel->move(8, 197);
    connect(m_repeatLabel, &ClickLabel::clicked, this, &PhrasesPanel::ToggleRepeatPanel);
    m_closePhrasesButton = MakeButton(this, "XPButton41", QStringLiteral("X"), 233, 196, 17, 17);
    connect(m_closePhrasesButton, &QPushButton::clicked, this, &PhrasesPanel::ClosePhrases);

    m_repeatTimer = new RepeatTimer(this);
    connect(m_repeatTimer, &RepeatTimer::timeout, this, &PhrasesPanel::RepeatLastPhrase);

    // The pop-ups are built on the parent, not on this panel, so hiding the panel does not hide
    // them; the handlers hide them one by one. BuildEditor must come before PaintRows, which also
    // paints the swatch created there.
    BuildEditor(parent);
    BuildPalette(parent);
    BuildRepeatPanel(parent);
    PaintRows();
}

void PhrasesPanel::BuildEditor(QWidget* parent) {
    m_phraseEditor = new PopupPanel(parent, "PanFrRed", 255, 64);
    auto* box = MakeGroupBox(m_phraseEditor, "PhraseEditorBox", QStringLiteral("Редактор фраз:"), 4,
                             2, 247, 40);
    m_phraseEdit = new QLineEdit(box);
    m_phraseEdit->setObjectName(QStringLiteral("EditFr"));
    m_phraseEdit->setGeometry(6, 16, 235, 19);
    // Lets eventFilter see the Enter key before the line edit does.
    m_phraseEdit->installEventFilter(this);
    KeepToGameText(m_phraseEdit, [this](const QString& word) { emit TextRefused(word); });
    connect(m_phraseEdit, &QLineEdit::textChanged, this, &PhrasesPanel::ShowEditedPhraseTip);
    // The swatch sits in the box's title line, after the caption.
    const int titleWidth = box->fontMetrics().horizontalAdvance(box->title());
    m_colourSwatch = new ColourSquare(box, "XPPanel49", m_phraseColour, 14 + titleWidth, 5, 7);
    connect(m_colourSwatch, &ClickLabel::clicked, this, &PhrasesPanel::OpenColourPalette);
    m_finishEditButton =
        MakeButton(m_phraseEditor, "XPButton43", QStringLiteral("Готово"), 150, 44, 60, 17);
    m_cancelEditButton =
        MakeButton(m_phraseEditor, "XPButton42", QStringLiteral("X"), 233, 44, 17, 17);
    connect(m_finishEditButton, &QPushButton::clicked, this, &PhrasesPanel::FinishPhraseEdit);
    connect(m_cancelEditButton, &QPushButton::clicked, this, &PhrasesPanel::CancelPhraseEdit);
}

void PhrasesPanel::BuildPalette(QWidget* parent) {
    m_colourPalette = new PopupPanel(parent, "XPPanel36", 82, 63, /*movable=*/false);
    for (std::size_t k = 0; k < kChatColours.size(); ++k) {
        const ChatColourEntry& entry = kChatColours[k];
        // Four squares a row, 17 wide with a gap of 2: entry 5 falls in column 1, row 1, at (23,
        // 23). The panel's 82 by 63 holds three such rows with a margin of 4.
        auto* square = new ColourSquare(m_colourPalette, entry.button, ToQColor(entry.rgb),
                                        4 + 19 * int(k % 4), 4 + 19 * int(k / 4), 17);
        square->setToolTip(QLatin1String(entry.name));
        square->setAccessibleName(QLatin1String(entry.name));
        m_palette[k] = square;
        connect(square, &ClickLabel::clicked, this,
                [this, name = std::string(entry.name)] { SetChatColour(name); });
    }
}

void PhrasesPanel::BuildRepeatPanel(QWidget* parent) {
    m_repeatPanel = new PopupPanel(parent, "XPPanel43", 190, 50);
    auto* box = MakeGroupBox(m_repeatPanel, "RepeatBox",
                             QStringLiteral("Автомат. повторение фраз:"), 4, 2, 182, 44);
    MakeLabel(box, "Label1", QStringLiteral("Интервал"), 8, 20);
    m_repeatMinutesField = new MinutesSpinBox(box);
    m_repeatMinutesField->setGeometry(66, 16, 44, 20);
    MakeLabel(box, "Label2", QStringLiteral("Мин."), 116, 20);
    m_saveRepeatButton = MakeButton(box, "XPButton56", QStringLiteral("X"), 158, 18, 17, 17);
    connect(m_repeatMinutesField, &QSpinBox::valueChanged, this, &PhrasesPanel::ShowRepeatMinutes);
    connect(m_saveRepeatButton, &QPushButton::clicked, this, &PhrasesPanel::SaveRepeatInterval);
}

void PhrasesPanel::StartValues() {
    m_hoverPick = true;
    m_run = ChatSendRun();
}

void PhrasesPanel::RestoreRepeatMinutes(const StartupSnapshot& snapshot) {
    const std::optional<int> minutes = snapshot.Number(cfg::kRepeatMinutes);
    if (!minutes)
        return;
    m_repeatMinutesField->setValue(ClampRepeatMinutes(*minutes));
    // Called directly because setValue signals only a change: restoring 0 over 0 would otherwise
    // not refresh the caption.
    ShowRepeatMinutes();
}

// Both clicks and repeats pass here, so each send restarts the countdown with the minutes now in
// the field: 5 gives 5 * m_minuteMs. With 0 minutes the timer stays enabled but stopped. The login
// is noted with the send so that CharacterLoggedIn can tell whose repeat is running.
void PhrasesPanel::SendPhrase(const std::string& text) {
    SendToChat(m_chat, m_ctx, m_run.Send(m_ctx.nav.CityBaseUrl(), m_chatColour, text));
    m_repeatLogin = m_login;
    m_repeatTimer->SetEnabled(true);
    m_repeatTimer->SetInterval(m_repeatMinutesField->value() * m_minuteMs);
    emit RepeatChanged();
}

void PhrasesPanel::CharacterLoggedIn(const std::string& login) {
    // Stored before the early return, so later sends count for this character even when no repeat
    // has to stop.
    m_login = login;
    if (!m_repeatTimer->Enabled() ||
        QString::compare(ToQString(login), ToQString(m_repeatLogin), Qt::CaseInsensitive) == 0)
        return;
    m_repeatTimer->SetEnabled(false);
    m_run.ForgetLastPhrase();
    emit RepeatChanged();
}

bool PhrasesPanel::RepeatRunning() const {
    // The field is checked too, because setting it to 0 does not stop a timer armed by an earlier
    // send.
    return m_repeatTimer->Running() && m_repeatMinutesField->value() > 0;
}

int PhrasesPanel::RepeatMinutes() const {
    return m_repeatMinutesField->value();
}

void PhrasesPanel::LoadPhrases() {
    for (int k = 0; k < kRows; ++k)
        PhraseRowAt(k)->setText(ToQString(m_ctx.config.Read(cfg::Phrase(k))));
    m_chatColour = m_ctx.config.Read(cfg::kChatColour).bytes();
    // A colour name without a known RGB value leaves the rows in their previous colour, while
    // m_chatColour still takes the stored name.
    if (const auto rgb = ChatColourRgb(m_chatColour))
        m_phraseColour = ToQColor(*rgb);
    PaintRows();
}

void PhrasesPanel::PaintRows() {
    m_colourSwatch->SetColour(m_phraseColour);
    for (PhraseRow* row : m_rows)
        SetTextColour(row, m_phraseColour);
}

void PhrasesPanel::OpenPhrasesPanel() {
    LoadPhrases();
    Toggle();
}

void PhrasesPanel::ClosePhrases() {
    Toggle();
}

void PhrasesPanel::SendPhraseOfRow(int row) {
    m_colourPalette->hide();
    m_phraseEditor->hide();
    hide();
    // Reads the phrase from the config, not from the row's label, so the stored bytes are sent
    // without a trip through QString.
    SendPhrase(m_ctx.config.Read(cfg::Phrase(row)).bytes());
}

void PhrasesPanel::HighlightRow(int row) {
    PhraseRow* r = PhraseRowAt(row);
    SetTextColour(r, kHoverColour);
    r->setToolTip(r->text());
    // The last row hovered becomes the one to edit. Hover row 3 and right-click: m_editLine stays
    // at its line even if the pointer then crosses row 5 on the way to the editor.
    if (m_hoverPick) {
        m_phraseEdit->setText(ToQString(m_ctx.config.Read(cfg::Phrase(row))));
        m_editLine = cfg::Phrase(row);
    }
}

void PhrasesPanel::UnhighlightRow(int row) {
    SetTextColour(PhraseRowAt(row), m_phraseColour);
}

void PhrasesPanel::OpenPhraseEditor() {
    m_hoverPick = false;
    m_phraseEditor->show();
    m_phraseEditor->raise();
}

void PhrasesPanel::ShowEditedPhraseTip() {
    m_phraseEdit->setToolTip(m_phraseEdit->text());
}

bool PhrasesPanel::eventFilter(QObject* watched, QEvent* event) {
    // EditFrKeyPress: Enter finishes the edit and goes no further; other keys are left alone.
    if (watched == m_phraseEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            FinishEditing();
            // Returning true swallows the key, so the line edit does not handle Enter as well.
            return true;
        }
    }
    return PopupPanel::eventFilter(watched, event);
}

void PhrasesPanel::FinishPhraseEdit() {
    FinishEditing();
}

// Shared by the button and the Enter key. The line is written before LoadPhrases, which would
// otherwise show the old phrase again. When no row was ever hovered, m_editLine is empty and no
// phrase is written.
void PhrasesPanel::FinishEditing() {
    m_colourPalette->hide();
    m_phraseEditor->hide();
    if (m_editLine)
        m_ctx.config.Write(*m_editLine, TextFromQString(m_phraseEdit->text()));
    LoadPhrases();
    m_ctx.StoreConfig();
    m_hoverPick = true;
}

// Nothing is written; the abandoned text stays in the field until the next hover replaces it.
void PhrasesPanel::CancelPhraseEdit() {
    m_colourPalette->hide();
    m_phraseEditor->hide();
    m_hoverPick = true;
}

void PhrasesPanel::OpenColourPalette() {
    m_colourPalette->show();
    m_colourPalette->raise();
}

void PhrasesPanel::SetChatColour(const std::string& name) {
    m_colourPalette->hide();
    m_ctx.config.Write(cfg::kChatColour, cp1251::Text::FromBytes(name));
    m_ctx.StoreConfig();
    // Takes the colour back from the config, so the requests' colour name, the rows and the swatch
    // change together. An open phrase editor keeps its text.
    LoadPhrases();
}

void PhrasesPanel::ToggleRepeatPanel() {
    m_repeatPanel->Toggle();
    // Has no effect on a timer that is already enabled, so opening or closing the panel does not
    // delay the next repeat.
    m_repeatTimer->SetEnabled(true);
    emit RepeatChanged();
}

// Updates the display only. A running countdown keeps its interval: after a change from 5 to 10,
// the next repeat still comes 5 minutes after the last send, and the one after it 10 minutes
// later.
void PhrasesPanel::ShowRepeatMinutes() {
    const int minutes = m_repeatMinutesField->value();
    m_repeatLabel->setText(ToQString(RepeatCaption(minutes)));
    m_repeatLabel->adjustSize();
    emit RepeatChanged();
}

void PhrasesPanel::RepeatLastPhrase() {
    // With 0 minutes a tick sends nothing, and the timer keeps its old interval because SendPhrase
    // is not reached.
    if (m_repeatMinutesField->value() > 0)
        SendPhrase(m_run.LastPhrase());
}

// Stores the minutes for the next start. The field has already applied them to the caption, and
// the timer picks them up at the next send.
void PhrasesPanel::SaveRepeatInterval() {
    m_ctx.config.Write(cfg::kRepeatMinutes,
                       cp1251::Text::FromBytes(std::to_string(m_repeatMinutesField->value())));
    m_ctx.StoreConfig();
    m_repeatPanel->hide();
}
