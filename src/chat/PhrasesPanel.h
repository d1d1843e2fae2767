// PanelFr, the ten chat phrases: a click sends one to the game chat in the chosen colour; the
// editor PanFrRed changes a phrase, the palette XPPanel36 the colour, XPPanel43 the minutes of
// the auto-repeat TimerFlud. Sends go through the hidden browser WebChat; its answers are not
// read here.
#pragma once

#include "app/ClickLabel.h"
#include "app/PopupPanel.h"
#include "chat/ChatRequests.h"

#include <QColor>
#include <QLabel>
#include <QSpinBox>
#include <QTimer>

#include <array>
#include <optional>
#include <string>

class Browser;
class StartupSnapshot;

class QLineEdit;
class QPushButton;
struct ShellContext;

// A phrase row XPPanel2 … XPPanel11: a one-line caption whose right-click raises PopFR's pop-up
// event.
class PhraseRow : public ClickLabel {
    Q_OBJECT
public:
    PhraseRow(QWidget* parent, const char* objectName, int top);

signals:
    void popupRequested();  // PopFRPopup

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};

// A square filled with one colour that reports clicks: the palette's buttons and the editor's
// swatch.
class ColourSquare : public ClickLabel {
    Q_OBJECT
public:
    ColourSquare(QWidget* parent, const char* objectName, QColor colour, int x, int y, int side);
    void SetColour(QColor colour);
    [[nodiscard]] QColor Colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colour;
};

// SpinEdit1: any whole number may be typed; the value is brought into 0 … 59 and the text with it.
class MinutesSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit MinutesSpinBox(QWidget* parent);

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    int valueFromText(const QString& text) const override;
    void fixup(QString& input) const override;
};

// TimerFlud: enabled or not, with an interval; an interval of 0 never fires (a zero-interval
// QTimer would fire on every pass of the event loop).
class RepeatTimer : public QObject {
    Q_OBJECT
public:
    explicit RepeatTimer(QObject* parent);
    void SetEnabled(bool on);
    void SetInterval(int ms);
    [[nodiscard]] bool Enabled() const { return m_enabled; }
    [[nodiscard]] int Interval() const { return m_interval; }
    // Whether ticks come: enabled with an interval above 0.
    [[nodiscard]] bool Running() const { return m_timer.isActive(); }

signals:
    void timeout();

private:
    void Apply();

    QTimer m_timer;
    bool m_enabled = false;
    int m_interval = kFirstRepeatMs;
};

// The toolbar caption with the repeat's minutes after it in superscript digits (they fit where
// the caption leaves room), and the tooltip that says what the repeat sends.
[[nodiscard]] QString RepeatMarked(const QString& caption, int minutes);
[[nodiscard]] QString RepeatTip(int minutes, const QString& phrase);

class PhrasesPanel : public PopupPanel {
    Q_OBJECT
public:
    static constexpr int kRows = 10;

    // The editor, the palette and the repeat panel are built beside the panel on `parent`.
    PhrasesPanel(QWidget* parent, ShellContext& ctx, Browser& chat);

    // The chat colour name every chat request carries (line 58 as of the last LoadPhrases).
    [[nodiscard]] const std::string& ChatColour() const { return m_chatColour; }
    [[nodiscard]] QColor PhraseColour() const { return m_phraseColour; }
    [[nodiscard]] const std::string& LastPhrase() const { return m_run.LastPhrase(); }
    [[nodiscard]] bool HoverPick() const { return m_hoverPick; }
    [[nodiscard]] std::optional<std::size_t> EditLine() const { return m_editLine; }

    // Start-up: the start values, then SpinEdit1 from its line of the snapshot (left as it is
    // where the restore does not get to a number there).
    void StartValues();
    void RestoreRepeatMinutes(const StartupSnapshot& snapshot);

    void SendPhrase(const std::string& text);
    // A login went out. The auto-repeat runs for the character it was started as: another
    // character (letter case aside) stops it and forgets its phrase, so it never goes out in
    // that character's name.
    void CharacterLoggedIn(const std::string& login);
    // TimerFlud sends on its ticks: enabled with an interval, and minutes above 0.
    [[nodiscard]] bool RepeatRunning() const;
    [[nodiscard]] int RepeatMinutes() const;
    void LoadPhrases();
    void SetChatColour(const std::string& name);
    void SaveRepeatInterval();

    // Handlers.
    void OpenPhrasesPanel();        // XPLabel6Click
    void ClosePhrases();            // XPButton41Click
    void SendPhraseOfRow(int row);  // XPPanel2Click … XPPanel11Click, row from 0
    void HighlightRow(int row);
    void UnhighlightRow(int row);
    void OpenPhraseEditor();
    void ShowEditedPhraseTip();  // EditFrChange
    void FinishPhraseEdit();     // XPButton43Click
    void CancelPhraseEdit();     // XPButton42Click
    void OpenColourPalette();    // XPPanel49Click
    void ToggleRepeatPanel();    // XPLabel32Click
    void ShowRepeatMinutes();    // SpinEdit1Change
    void RepeatLastPhrase();     // TimerFludTimer

    // Controls, for the wiring and the tests.
    [[nodiscard]] PhraseRow* PhraseRowAt(int row) const { return m_rows[std::size_t(row)]; }
    [[nodiscard]] ClickLabel* RepeatLabel() const { return m_repeatLabel; }  // XPLabel32
    // XPButton41
    [[nodiscard]] QPushButton* ClosePhrasesButton() const { return m_closePhrasesButton; }
    [[nodiscard]] PopupPanel* PhraseEditor() const { return m_phraseEditor; }
    [[nodiscard]] QLineEdit* PhraseEdit() const { return m_phraseEdit; }         // EditFr
    [[nodiscard]] ColourSquare* ColourSwatch() const { return m_colourSwatch; }  // XPPanel49
    // XPButton43
    [[nodiscard]] QPushButton* FinishEditButton() const { return m_finishEditButton; }
    // XPButton42
    [[nodiscard]] QPushButton* CancelEditButton() const { return m_cancelEditButton; }
    [[nodiscard]] PopupPanel* ColourPalette() const { return m_colourPalette; }
    [[nodiscard]] ColourSquare* PaletteButton(int k) const { return m_palette[std::size_t(k)]; }
    [[nodiscard]] PopupPanel* RepeatPanel() const { return m_repeatPanel; }
    [[nodiscard]] MinutesSpinBox* RepeatMinutesField() const { return m_repeatMinutesField; }
    // XPButton56
    [[nodiscard]] QPushButton* SaveRepeatButton() const { return m_saveRepeatButton; }
    [[nodiscard]] RepeatTimer& RepeatTimerOfPhrases() { return *m_repeatTimer; }

signals:
    // RepeatRunning(), RepeatMinutes() or LastPhrase() may have changed.
    void RepeatChanged();
    // The phrase editor refused characters the game cannot take; `word` is for the status line.
    void TextRefused(const QString& word);

public:
    // Tests only: the length of a repeat minute in milliseconds (a minute in the program).
    void SetMinuteForTests(int ms) { m_minuteMs = ms; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildEditor(QWidget* parent);
    void BuildPalette(QWidget* parent);
    void BuildRepeatPanel(QWidget* parent);
    void PaintRows();
    void FinishEditing();

    ShellContext& m_ctx;
    Browser& m_chat;
    std::array<PhraseRow*, kRows> m_rows{};
    ClickLabel* m_repeatLabel = nullptr;
    QPushButton* m_closePhrasesButton = nullptr;
    PopupPanel* m_phraseEditor = nullptr;
    QLineEdit* m_phraseEdit = nullptr;
    ColourSquare* m_colourSwatch = nullptr;
    QPushButton* m_finishEditButton = nullptr;
    QPushButton* m_cancelEditButton = nullptr;
    PopupPanel* m_colourPalette = nullptr;
    std::array<ColourSquare*, kChatColours.size()> m_palette{};
    PopupPanel* m_repeatPanel = nullptr;
    MinutesSpinBox* m_repeatMinutesField = nullptr;
    QPushButton* m_saveRepeatButton = nullptr;
    RepeatTimer* m_repeatTimer = nullptr;

    std::string m_chatColour;
    QColor m_phraseColour{0, 0, 0};
    ChatSendRun m_run;
    std::optional<std::size_t> m_editLine;
    std::string m_login;        // of the last login
    std::string m_repeatLogin;  // the login of the last send
    bool m_hoverPick = true;
    int m_minuteMs = kMinuteMs;
};
