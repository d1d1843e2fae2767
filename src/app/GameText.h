// Text fields whose text goes to the game or into config.ex take only what Windows-1251 holds.
// Another character typed, pasted or dropped is refused where it comes in, and `refused` hears a
// short word for the status line, so nothing is sent or stored that the field did not show. The
// phrase editor, the contacts editor and the battle chat box use them.
#pragma once

#include <QPlainTextEdit>
#include <QString>

#include <functional>

class QLineEdit;

using TextRefused = std::function<void(const QString& word)>;

// `input` without the characters the code page lacks (they go to `left`); with
// `lineBreaksToBlanks` each line break (CR LF, CR, LF, U+2028, U+2029) becomes one blank.
[[nodiscard]] QString GameTextOf(const QString& input, bool lineBreaksToBlanks, QString* left);
// The status line's word for refused characters.
[[nodiscard]] QString RefusedWord(const QString& left);

// A one-line field: a pasted line break becomes a blank.
void KeepToGameText(QLineEdit* field, TextRefused refused);

// A multi-line box that takes only game text; its line breaks stay.
class GameTextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    GameTextBox(QWidget* parent, TextRefused refused);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // `text` as it may come in; reports what was left out.
    QString Admit(const QString& text) const;

    TextRefused m_refused;
};
