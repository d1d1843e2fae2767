// The program's windows as the X desktop sees them, with the real engine against the emulator:
// the icon of each window, the window class the menu entry names, the titles.
#include "app/ClickLabel.h"
#include "app/ProgramIdentity.h"
#include "support/Files.h"
#include "support/LiveShell.h"
#include "support/Wait.h"
#include "support/WindowParts.h"

#include <QtGui/qguiapplication_platform.h>
#include <gtest/gtest.h>
#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

namespace {

// The bytes of property `name` of window `w`; empty when it is not set.
std::string Property(QWidget* window, const char* name) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return {};
    xcb_connection_t* c = x11->connection();
    const auto atomCookie = xcb_intern_atom(c, 1, std::uint16_t(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c, atomCookie, nullptr), &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return {};
    const auto cookie = xcb_get_property(c, 0, xcb_window_t(window->winId()), atom->atom,
                                         XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 22);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, cookie, nullptr), &std::free);
    if (!reply)
        return {};
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
    return std::string(bytes, std::size_t(xcb_get_property_value_length(reply.get())));
}

// The value of `key` in the [Desktop Entry] file `text`.
std::string DesktopKey(const std::string& text, const std::string& key) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return {};
}

// _NET_WM_ICON holds at least one image: width, height, then width × height pixels.
void ExpectIcon(QWidget* window, const char* what) {
    const std::string icon = Property(window, "_NET_WM_ICON");
    ASSERT_GE(icon.size(), 8u) << what << ": no _NET_WM_ICON";
    std::uint32_t size[2];
    std::memcpy(size, icon.data(), sizeof size);
    EXPECT_GT(size[0], 0u) << what;
    EXPECT_GE(icon.size(), 8u + 4u * std::size_t(size[0]) * size[1]) << what;
}

}  // namespace

TEST(WindowsE2E, IconClassAndTitlesAsTheDesktopSeesThem) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the X display";
    // As main does, before the first window.
    SetUpProgramIdentity(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    ASSERT_FALSE(QApplication::windowIcon().pixmap(32).isNull()) << "the SVG icon is not drawn";

    LiveShell live;
    MainWindow& form = live.Form();
    ASSERT_TRUE(WaitUntil([&] { return form.isVisible(); }, 5000));
    ExpectIcon(&form, "main window");

    // The class is what the menu entry names for it.
    const char* source = std::getenv("VARSEL_SOURCE_DIR");
    const std::string entry = ReadFile(std::filesystem::path(source ? source : ".") / "packaging" /
                                       "example.varsel.VarselLite.desktop");
    const std::string wmClass = Property(&form, "WM_CLASS");  // instance NUL class NUL
    const std::size_t nul = wmClass.find('\0');
    ASSERT_NE(nul, std::string::npos);
    EXPECT_EQ(wmClass.substr(nul + 1, wmClass.find('\0', nul + 1) - nul - 1),
              DesktopKey(entry, "StartupWMClass"));
    EXPECT_EQ(Property(&form, "_NET_WM_NAME"), "Varsel - Lite");

    // W2's caption once, no program name appended.
    QTest::mouseClick(ToolbarLabel(form, "XPLabel3"), Qt::LeftButton);
    auto* w2 = form.findChild<QMainWindow*>(QStringLiteral("TForm2"));
    ASSERT_NE(w2, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return w2->isVisible(); }, 5000));
    EXPECT_EQ(Property(w2, "_NET_WM_NAME"), "Varsel - Lite - W2");
    ExpectIcon(w2, "W2");

    // After a login the title names the character.
    ASSERT_TRUE(live.LoginFromPanel("demo", "demo"));
    EXPECT_EQ(Property(&form, "_NET_WM_NAME"), "Varsel - Lite - demo");
}
