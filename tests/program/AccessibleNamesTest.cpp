// Every control with a caption, in every panel and window the wired program makes, reports that
// caption as its accessible name: screen readers and window-driving tests find controls by it.
// Every captioned button, check box, radio button and label is wide enough for its caption.
#include "app/MainWindow.h"
#include "app/PanelScaler.h"
#include "app/Settings.h"
#include "app/ShellContext.h"
#include "support/WiredProgram.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <optional>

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

// The room the control's style gives its caption, and the caption's width in the control's font;
// nothing for a control that wraps or is not one of the kinds that clip.
std::optional<std::pair<int, int>> CaptionRoomAndWidth(QWidget* w, const QString& caption) {
    const QString text = Spoken(caption);
    int width = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        width = std::max(width, w->fontMetrics().horizontalAdvance(line));
    if (const auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->wordWrap())
            return std::nullopt;
        const int margins = 2 * l->margin() + std::max(0, l->indent());
        return std::pair(l->contentsRect().width() - margins, width);
    }
    const auto* b = qobject_cast<const QAbstractButton*>(w);
    if (!b)
        return std::nullopt;
    QStyleOptionButton opt;
    opt.initFrom(w);
    opt.text = caption;
    opt.rect = w->rect();
    QStyle::SubElement element;
    if (qobject_cast<const QCheckBox*>(w))
        element = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(w))
        element = QStyle::SE_RadioButtonContents;
    else if (qobject_cast<const QPushButton*>(w))
        element = QStyle::SE_PushButtonContents;
    else
        return std::nullopt;
    return std::pair(w->style()->subElementRect(element, &opt, w).width(), width);
}

// Every captioned control of every window: its accessible name, and room for its caption.
void CheckEveryCaptionedControl() {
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
            if (const auto fit = CaptionRoomAndWidth(w, caption)) {
                EXPECT_GE(fit->first, fit->second)
                    << w->metaObject()->className() << " " << w->objectName().toStdString() << " \""
                    << caption.toStdString() << "\" is cut";
            }
        }
    }
    EXPECT_GT(checked, 50);  // the panels of every feature were really walked
}

}  // namespace

TEST(AccessibleNames, EveryCaptionedControlOfTheWiredProgram) {
    WiredProgram program;
    CheckEveryCaptionedControl();
}

// The panels, the toolbar and W2's bar twice as large: still every caption has its room.
TEST(AccessibleNames, EveryCaptionFitsWithThePanelsTwiceAsLarge) {
    WiredProgram program;
    ASSERT_TRUE(program.form.Context().settingsModel.SetZoom(settings::key::kPanelScale, 2.0));
    for (QWidget* panel : program.form.Panels())  // really twice as large
        EXPECT_NEAR(panel->width(), 2 * PanelScaler::BaseSize(*panel).width(), 1)
            << panel->objectName().toStdString();
    CheckEveryCaptionedControl();
}
