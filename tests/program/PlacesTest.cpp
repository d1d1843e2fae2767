// Where the features' actions and panels go on the main window: the menus come out the same
// whatever order the features are wired in, the toolbar follows its slot table, and a panel
// opened in a window smaller than it was made for is kept inside the window.
#include "app/ClickLabel.h"
#include "app/MainWindow.h"
#include "app/ShellPlaces.h"
#include "battle/WireBattle.h"
#include "chat/WireChat.h"
#include "desktop/WireDesktop.h"
#include "equipment/WireEquipment.h"
#include "monitors/WireMonitors.h"
#include "program/Composition.h"
#include "session/WireSession.h"
#include "support/ShellFixture.h"
#include "support/WindowParts.h"
#include "w2/WireW2.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

namespace {

// Every entry of the menu bar and the tray menu, submenus indented: object name and caption.
void Describe(const QWidget& menu, const QString& indent, QStringList& out) {
    for (const QAction* a : menu.actions()) {
        out << indent + (a->isSeparator() ? QStringLiteral("----")
                                          : a->objectName() + QStringLiteral(" ") + a->text());
        if (a->menu())
            Describe(*a->menu(), indent + QStringLiteral("  "), out);
    }
}

QStringList Menus(MainWindow& form) {
    QStringList out;
    Describe(*form.menuBar(), QString(), out);
    out << QStringLiteral("tray:");
    Describe(*form.Tray()->contextMenu(), QString(), out);
    return out;
}

// The features in an order of their own: the view and the chat before W2, the equipment last.
void WireInAnotherOrder(ShellHost& host) {
    const SessionFeature session = WireSession(host);
    WireDesktop(host, session, nullptr);
    const ChatFeature chat = WireChat(host, session);
    WireBattle(host, session, chat);
    WireMonitors(host, session);
    WireW2(host);
    WireEquipment(host);
}

}  // namespace

TEST(Places, TheMenusDoNotDependOnTheOrderTheFeaturesAreWiredIn) {
    QTemporaryDir one, other;
    RecordingDialogs dialogs;
    MainWindow composed(FakeShellServices(one.path().toStdString(), dialogs));
    WireFeatures(composed);
    MainWindow reordered(FakeShellServices(other.path().toStdString(), dialogs));
    WireInAnotherOrder(reordered);
    const QStringList menus = Menus(composed);
    EXPECT_EQ(Menus(reordered), menus);
    // The places' own order: the window's menus, then "Вид"; the links, then the chat window.
    EXPECT_EQ(composed.menuBar()->actions().back()->menu()->objectName(), QStringLiteral("NView"));
    EXPECT_EQ(Menu(composed, "N3")->actions().front()->objectName(), QStringLiteral("N35"));
    const QList<QAction*> info = Menu(composed, "N3")->actions();
    ASSERT_GE(info.size(), 2);
    EXPECT_EQ(info[info.size() - 2]->objectName(), QStringLiteral("N39"));
    EXPECT_EQ(info.back()->objectName(), QStringLiteral("ChatArchiveItem"));
}

TEST(Places, EachToolbarSlotIsItsLabel) {
    QTemporaryDir tmp;
    RecordingDialogs dialogs;
    MainWindow form(FakeShellServices(tmp.path().toStdString(), dialogs));
    form.show();  // "Varsel-Lite" keeps to the right edge of the toolbar as laid out
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const ClickLabel* previous = nullptr;
    for (const ToolbarSlotRow& row : ToolbarSlots()) {
        ClickLabel& label = form.Toolbar(row.slot);
        EXPECT_EQ(&label, ToolbarLabel(form, row.objectName)) << row.objectName;
        EXPECT_EQ(label.text(), QString::fromUtf8(row.caption)) << row.objectName;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&label);
        ASSERT_NE(accessible, nullptr) << row.objectName;
        EXPECT_EQ(accessible->text(QAccessible::Name), label.text()) << row.objectName;
        if (previous) {
            EXPECT_GT(label.x(), previous->x()) << row.objectName << " stands left to right";
        }
        previous = &label;
    }
}

// A panel opens where its opener puts it and stays where the user drags it; in a window made
// smaller than that place needs it is moved inside, so it can be seen and closed.
TEST(Places, APanelShowsInsideTheWindowAndStaysWhereItIsDragged) {
    QTemporaryDir tmp;
    RecordingDialogs dialogs;
    MainWindow form(FakeShellServices(tmp.path().toStdString(), dialogs));
    WireFeatures(form);
    form.Start();
    form.resize(400, 300);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QWidget* host = form.PanelHost();
    for (const auto& [label, panelName] :
         {std::pair{"XPLabel2", "PanelMap"}, std::pair{"XPLabel5", "PanelSnyt"}}) {
        auto* panel = host->findChild<QWidget*>(panelName, Qt::FindDirectChildrenOnly);
        ASSERT_NE(panel, nullptr) << panelName;
        QTest::mouseClick(ToolbarLabel(form, label), Qt::LeftButton);
        ASSERT_TRUE(panel->isVisible()) << panelName;
        EXPECT_TRUE(host->rect().contains(panel->geometry())) << panelName;

        panel->move(10, 20);  // as a drag leaves it
        panel->hide();
        panel->show();
        EXPECT_EQ(panel->pos(), QPoint(10, 20)) << panelName;
        panel->hide();
    }
}
