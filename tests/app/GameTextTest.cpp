// The fields for game text: what they take, what they refuse and what they say about it.
#include "app/GameText.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

#include <vector>

namespace {

// Types `text` as a keyboard would, one character (or surrogate pair) a key.
void Type(QWidget* w, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text.mid(i, n));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text.mid(i, n));
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
        i += n - 1;
    }
}

}  // namespace

TEST(GameText, KeepsWhatWindows1251Holds) {
    const struct {
        QString in;
        bool blanks;
        QString kept, left;
    } cases[] = {
        {QStringLiteral("Привет, мир! №5 «ё» €"),
         true,
         QStringLiteral("Привет, мир! №5 «ё» €"),
         {}},
        {QStringLiteral("a😀b"), true, QStringLiteral("ab"), QStringLiteral("😀")},
        {QStringLiteral("漢字 ok é"), true, QStringLiteral(" ok "), QStringLiteral("漢字é")},
        {QStringLiteral("one\ntwo\r\nthree\rfour"), true, QStringLiteral("one two three four"), {}},
        {QStringLiteral("one\ntwo\r\nthree"), false, QStringLiteral("one\ntwo\r\nthree"), {}},
        {QStringLiteral("a\u2028b\u2029c"), true, QStringLiteral("a b c"), {}},
        {QStringLiteral("a\u2028b\u2029c"), false, QStringLiteral("a\nb\nc"), {}},
        {QString(QChar(0xD83D)) + QStringLiteral("x"), true, QStringLiteral("x"),
         QString(QChar(0xD83D))},  // a lone surrogate half
        {{}, true, {}, {}},
    };
    for (const auto& c : cases) {
        QString left;
        EXPECT_EQ(GameTextOf(c.in, c.blanks, &left), c.kept) << c.in.toStdString();
        EXPECT_EQ(left, c.left) << c.in.toStdString();
    }
    EXPECT_EQ(RefusedWord(QStringLiteral("😀")), QStringLiteral("Игра не принимает знаки: 😀"));
}

TEST(GameText, FieldsRefuseWhatComesInAndSaySo) {
    QWidget window;
    std::vector<QString> said;
    const TextRefused record = [&](const QString& word) { said.push_back(word); };
    auto* line = new QLineEdit(&window);
    KeepToGameText(line, record);
    auto* box = new GameTextBox(&window, record);
    window.show();

    // Typed: the field keeps what it had.
    Type(line, QStringLiteral("Да"));
    Type(line, QStringLiteral("😀"));
    EXPECT_EQ(line->text(), QStringLiteral("Да"));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], QStringLiteral("Игра не принимает знаки: 😀"));
    Type(box, QStringLiteral("Нет漢"));
    EXPECT_EQ(box->toPlainText(), QStringLiteral("Нет"));
    EXPECT_EQ(said.size(), 2u);

    // Pasted: the rest of the text comes in; a line break is a blank in the one-line field and
    // stays a line break in the box.
    QApplication::clipboard()->setText(QStringLiteral(" и 😀\nещё"));
    line->paste();
    EXPECT_EQ(line->text(), QStringLiteral("Да и  ещё"));
    EXPECT_EQ(line->cursorPosition(), line->text().size());
    box->paste();
    EXPECT_EQ(box->toPlainText(), QStringLiteral("Нет и \nещё"));
    ASSERT_EQ(said.size(), 4u);
    EXPECT_EQ(said[3], QStringLiteral("Игра не принимает знаки: 😀"));

    // What the program itself puts in is its own Windows-1251 text: nothing to say.
    line->setText(QStringLiteral("Всем привет!"));
    EXPECT_EQ(said.size(), 4u);
}
