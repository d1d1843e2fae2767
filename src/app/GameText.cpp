/*
 * Filters Unicode text down to what Windows-1251 can hold. GameTextOf does the work: one-line
 * fields reach it through a validator, the multi-line box through Admit, which its key, input
 * method and paste handlers share. What is left out goes through RefusedWord to the callback,
 * which may be unset.
 */
#include "app/GameText.h"

#include "common/Cp1251.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QValidator>

namespace {

bool IsLineBreak(char32_t cp) {
    return cp == u'\n' || cp == u'\r' || cp == 0x2028 || cp == 0x2029;
}

class GameTextValidator : public QValidator {
public:
    GameTextValidator(QObject* parent, TextRefused refused)
        : QValidator(parent), m_refused(std::move(refused)) {}

    // Repairs the text in place instead of rejecting it, so the result is Acceptable in each case.
    // The text is filtered in two halves split at the cursor, which keeps the cursor behind the
    // same character: with one refused character before it, pos 3 becomes 2. Both calls append to
    // the same `left`, so one report covers the whole input.
    State validate(QString& input, int& pos) const override {
        QString left;
        const QString before = GameTextOf(input.left(pos), true, &left);
        const QString after = GameTextOf(input.mid(pos), true, &left);
        if (before + after != input) {
            input = before + after;
            pos = int(before.size());
        }
        if (!left.isEmpty() && m_refused)
            m_refused(RefusedWord(left));
        return Acceptable;
    }

private:
    TextRefused m_refused;
};

}  // namespace

QString GameTextOf(const QString& input, bool lineBreaksToBlanks, QString* left) {
    QString kept;
    kept.reserve(input.size());
    const QStringView view(input);
    for (qsizetype i = 0; i < view.size();) {
        char32_t cp = view[i].unicode();
        qsizetype n = 1;
        // A character beyond U+FFFF takes two QChars; they are judged, and kept or refused, as
        // one.
        if (QChar::isHighSurrogate(cp) && i + 1 < view.size() && view[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(view[i], view[i + 1]);
            n = 2;
        }
        // Without lineBreaksToBlanks, CR and LF go on to the ordinary test below, and only U+2028
        // and U+2029 are turned into LF here. With it, CR LF is consumed as a pair, so "a\r\nb"
        // gives "a b" with one blank.
        if (IsLineBreak(cp) && (lineBreaksToBlanks || cp == 0x2028 || cp == 0x2029)) {
            const bool crlf = cp == u'\r' && i + 1 < view.size() && view[i + 1] == u'\n';
            kept += lineBreaksToBlanks ? QLatin1Char(' ') : QLatin1Char('\n');
            i += crlf ? 2 : 1;
            continue;
        }
        if (cp1251::Representable(cp))
            kept += view.mid(i, n);
        else if (left != nullptr)
            *left += view.mid(i, n);
        i += n;
    }
    return kept;
}

QString RefusedWord(const QString& left) {
    return QStringLiteral("Игра не принимает знаки: %1").arg(left.left(16));
}

void KeepToGameText(QLineEdit* field, TextRefused refused) {
    // setValidator does not take ownership; the field as parent is what deletes the validator.
    field->setValidator(new GameTextValidator(field, std::move(refused)));
}

GameTextBox::GameTextBox(QWidget* parent, TextRefused refused)
    : QPlainTextEdit(parent), m_refused(std::move(refused)) {}

QString GameTextBox::Admit(const QString& text) const {
    QString left;
    QString kept = GameTextOf(text, false, &left);
    if (!left.isEmpty() && m_refused)
        m_refused(RefusedWord(left));
    return kept;
}

void GameTextBox::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    // Keys without text, such as the arrows, skip the filter. Admit has already reported the
    // refusal when the texts differ.
    if (!text.isEmpty() && Admit(text) != text) {
        event->accept();  // refused: nothing typed
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void GameTextBox::inputMethodEvent(QInputMethodEvent* event) {
    const QString commit = event->commitString();
    const QString kept = Admit(commit);
    if (kept == commit) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    // The event is rebuilt even when nothing of the commit is kept, so the editor still updates
    // its preedit text and replacement range.
    QInputMethodEvent admitted(event->preeditString(), event->attributes());
    admitted.setCommitString(kept, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&admitted);
}

void GameTextBox::insertFromMimeData(const QMimeData* source) {
    if (source == nullptr || !source->hasText())
        return;
    insertPlainText(Admit(source->text()));
}
