// The panels, the toolbar and W2's bar at another size (view/panelScale, the menu "Вид"): every
// panel shown stays inside the window, no two controls overlap that did not at 100 %, the
// toolbar's labels keep apart, and the size comes back at the next start.
#include "app/ClickLabel.h"
#include "app/MainWindow.h"
#include "app/PanelScaler.h"
#include "app/Settings.h"
#include "app/ShellContext.h"
#include "support/WindowParts.h"
#include "support/WiredProgram.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <set>

namespace {

using Pairs = std::set<std::pair<QString, QString>>;

// A control of the program's own, not a part of a Qt control (a list's scroll bars).
bool Ours(const QWidget& w) {
    return !w.isWindow() && !w.objectName().isEmpty() &&
           !w.objectName().startsWith(QLatin1String("qt_"));
}

// The pairs of controls of `part` (by object name) whose boxes overlap, among siblings.
Pairs Overlaps(const QWidget& part) {
    Pairs out;
    QList<const QWidget*> parents{&part};
    for (const QWidget* w : part.findChildren<QWidget*>())
        parents.append(w);
    for (const QWidget* parent : parents) {
        const QList<QWidget*> kids = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (qsizetype i = 0; i < kids.size(); ++i)
            for (qsizetype j = i + 1; j < kids.size(); ++j)
                if (Ours(*kids[i]) && Ours(*kids[j]) &&
                    kids[i]->geometry().intersects(kids[j]->geometry()))
                    out.insert({kids[i]->objectName(), kids[j]->objectName()});
    }
    return out;
}

void SetScale(MainWindow& form, double factor) {
    ASSERT_TRUE(form.Context().settingsModel.SetZoom(settings::key::kPanelScale, factor));
}

}  // namespace

TEST(PanelScale, AtTwiceTheSizePanelsStayInsideTheWindowAndNothingNewOverlaps) {
    WiredProgram p;
    p.form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.form));
    std::map<QString, Pairs> before;
    for (QWidget* panel : p.form.Panels())
        before[panel->objectName()] = Overlaps(*panel);
    auto* w2 = p.form.findChild<QWidget*>(QStringLiteral("TForm2"));
    ASSERT_NE(w2, nullptr);
    w2->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w2));
    QWidget* w2Bar = w2->findChild<QWidget*>(QStringLiteral("ToolBar1"));
    ASSERT_NE(w2Bar, nullptr);
    const Pairs w2Before = Overlaps(*w2Bar);

    SetScale(p.form, 2.0);
    QWidget* host = p.form.PanelHost();
    for (QWidget* panel : p.form.Panels()) {
        SCOPED_TRACE(panel->objectName().toStdString());
        panel->show();
        EXPECT_TRUE(host->rect().contains(panel->geometry()))
            << panel->x() << "," << panel->y() << " " << panel->width() << "x" << panel->height()
            << " in " << host->width() << "x" << host->height();
        EXPECT_GT(panel->width(), PanelScaler::BaseSize(*panel).width());
        EXPECT_EQ(Overlaps(*panel), before[panel->objectName()]);
        panel->hide();
    }
    EXPECT_EQ(Overlaps(*w2Bar), w2Before);
    EXPECT_EQ(w2Bar->height(), 54);
    // W2's address runs from the last button to the bar's end.
    const auto* address = w2Bar->findChild<QLineEdit*>(QStringLiteral("UrlEdit"));
    const auto* mode = w2Bar->findChild<QPushButton*>(QStringLiteral("XPButton5"));
    EXPECT_GT(address->x(), mode->geometry().right());
    EXPECT_LE(address->geometry().right(), w2Bar->width());

    // The toolbar's labels keep apart and all of them inside the window.
    std::vector<QRect> labels;
    for (const ToolbarSlotRow& row : ToolbarSlots())
        labels.push_back(ToolbarLabel(p.form, row.objectName)->geometry());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        EXPECT_LE(labels[i].right(), p.form.width()) << ToolbarSlots()[i].objectName;
        for (std::size_t j = i + 1; j < labels.size(); ++j)
            EXPECT_FALSE(labels[i].intersects(labels[j]))
                << ToolbarSlots()[i].objectName << " " << ToolbarSlots()[j].objectName;
    }

    // Back to the designed size: as before.
    SetScale(p.form, 1.0);
    for (QWidget* panel : p.form.Panels())
        EXPECT_EQ(panel->size(), PanelScaler::BaseSize(*panel))
            << panel->objectName().toStdString();
}

// A panel that would not fit in the window at the size asked for takes the largest that fits.
TEST(PanelScale, APanelTooLargeForTheWindowTakesTheLargestSizeThatFits) {
    WiredProgram p;
    p.form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.form));
    SetScale(p.form, 3.0);
    QWidget* host = p.form.PanelHost();
    for (QWidget* panel : p.form.Panels()) {
        panel->show();
        EXPECT_LE(panel->width(), host->width()) << panel->objectName().toStdString();
        EXPECT_LE(panel->height(), host->height()) << panel->objectName().toStdString();
        EXPECT_TRUE(host->rect().contains(panel->geometry())) << panel->objectName().toStdString();
        panel->hide();
    }
}

// "Крупнее панели" and "Мельче панели" step the size and keep it in settings.ini.
TEST(PanelScale, TheViewMenuStepsTheSizeAndSettingsIniKeepsIt) {
    WiredProgram p;
    auto* larger = p.form.findChild<QAction*>(QStringLiteral("ViewPanelsLarger"));
    auto* smaller = p.form.findChild<QAction*>(QStringLiteral("ViewPanelsSmaller"));
    ASSERT_TRUE(larger && smaller);
    EXPECT_EQ(larger->text(), QStringLiteral("Крупнее панели"));
    EXPECT_EQ(smaller->text(), QStringLiteral("Мельче панели"));
    larger->trigger();
    larger->trigger();
    EXPECT_DOUBLE_EQ(p.form.Context().settingsModel.Program().panelScale, 1.5);
    smaller->trigger();
    const QSettings file(p.tmp.path() + "/settings.ini", QSettings::IniFormat);
    EXPECT_EQ(file.value("view/panelScale").toString(), QStringLiteral("1.25"));
    // The toolbar's labels with it.
    EXPECT_NEAR(ToolbarLabel(p.form, "XPLabel6")->x(), std::lround(61 * 1.25), 1);
}
