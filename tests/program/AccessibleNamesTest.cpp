// Every control with a caption, in every panel and window the wired program makes, reports that
// caption as its accessible name: screen readers and window-driving tests find controls by it.
#include "app/TForm1.h"
#include "program/Composition.h"
#include "support/ShellFixture.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

// The caption as read aloud: mnemonic markers gone, "&&" read as "&".
QString Spoken(QString caption) {
    QString out;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        out += caption[i];
    }
    return out;
}

QString Caption(const QWidget* w) {
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (const auto* g = qobject_cast<const QGroupBox*>(w))
        return g->title();
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return l->textFormat() == Qt::RichText ? QString() : l->text();
    return {};
}

}  // namespace

TEST(AccessibleNames, EveryCaptionedControlOfTheWiredProgram) {
    QTemporaryDir tmp;
    ::setenv("XDG_CONFIG_HOME", (tmp.path() + "/xdg").toLocal8Bit().constData(), 1);
    RecordingDialogs dialogs;
    TForm1 form(FakeShellServices(tmp.path().toStdString(), dialogs));
    WireFeatures(form);
    form.Start();

    int checked = 0;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (QWidget* w : top->findChildren<QWidget*>()) {
            const QString caption = Caption(w);
            if (caption.trimmed().isEmpty())
                continue;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->text(QAccessible::Name).toStdString(), Spoken(caption).toStdString())
                << w->metaObject()->className() << " " << w->objectName().toStdString();
            ++checked;
        }
    }
    EXPECT_GT(checked, 50);  // the panels of every feature were really walked
    ::unsetenv("XDG_CONFIG_HOME");
}
