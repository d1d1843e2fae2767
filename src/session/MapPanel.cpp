/*
 * Lays out the map pop-up from the route table and turns a click on a route button into game
 * requests. The constructor walks MapRoutes() once, puts each button into the box of its group and
 * connects those that react to WalkRoute. WalkRoute builds the requests step by step and passes
 * them to the shared GameNav, as a frame post or a navigation. The newcomers' buttons sit in a
 * frame over the hall buttons, which is shown and hidden separately from the map.
 */
#include "session/MapPanel.h"
#include "app/Controls.h"

#include "app/ShellContext.h"
#include "common/QtText.h"
#include "session/GameNav.h"
#include "session/MapRoutes.h"

#include <QFrame>
#include <QGroupBox>
#include <QPalette>
#include <QPushButton>

namespace {

constexpr int kWidth = 241, kHeight = 231;
constexpr int kColumn = 116;  // width of a column of group boxes
constexpr int kRow = 18;      // one button row
constexpr int kTop = 16;      // first row below a group box's title
constexpr int kButtonW = kColumn - 12, kButtonH = 17;

// Height for a number of button rows: 8 rows give 16 + 144 + 3 = 163, and 2 rows give 55.
int BoxHeight(int rows) {
    return kTop + rows * kRow + 3;
}

}  // namespace

MapPanel::MapPanel(QWidget* parent, ShellContext& ctx)
    : PopupPanel(parent, "PanelMap", kWidth, kHeight), m_ctx(ctx) {
    // Two columns with gaps of 3: the right one starts at 3 + 116 + 3 = 122 and ends at 238, 3
    // short of the panel's 241.
    const int left = 3, right = 3 + kColumn + 3;
    const int hallsH = BoxHeight(8), squareH = BoxHeight(7);
    auto* halls =
        MakeGroupBox(this, "XPGroupBox3", QStringLiteral("Здание БК:"), left, 2, kColumn, hallsH);
    auto* square = MakeGroupBox(this, "XPGroupBox4", QStringLiteral("Центральная пл."), right, 2,
                                kColumn, squareH);
    auto* streets = MakeGroupBox(this, "XPGroupBox6", QStringLiteral("Центральные ул.:"), left,
                                 2 + hallsH + 2, kColumn, BoxHeight(2));
    auto* strashilkin = MakeGroupBox(this, "XPGroupBox7", QStringLiteral("Страшилкин str."), right,
                                     2 + squareH + 2, kColumn, BoxHeight(2));

    auto* newcomers =
        MakeButton(halls, "XPButton5", QStringLiteral("Новички..."), 6, kTop, kButtonW, kButtonH);
    connect(newcomers, &QPushButton::clicked, this, [this] { ToggleNewcomersPanel(); });

    // Over the hall buttons from "Зал войнов 1" downwards.
    auto* msml = new QFrame(halls);
    msml->setObjectName(QStringLiteral("PanelMsml"));
    msml->setFrameShape(QFrame::Box);
    msml->setAutoFillBackground(true);
    QPalette pal = msml->palette();
    pal.setColor(QPalette::Window, QColor(kPanelRed, kPanelGreen, kPanelBlue));
    pal.setColor(QPalette::WindowText, QColor(166, 202, 240));  // sky blue border
    msml->setPalette(pal);
    // Starts at 16 + 18 - 1 = 33, one pixel above the second button row, and is 75 high, enough
    // for the four rows it covers.
    msml->setGeometry(4, kTop + kRow - 1, kColumn - 8, 4 * kRow + 3);
    msml->hide();
    m_newcomersPanel = msml;

    // Indexed by the numeric value of MapGroup, so Halls has to be 0 for the starting 1 to apply
    // to it, and no value may exceed 4. The first hall button then lands at y = 16 + 18 = 34.
    int rows[5] = {1, 0, 0, 0, 0};  // next row of each group; the halls start below "Новички..."
    for (const MapRoute& route : MapRoutes()) {
        QWidget* box = halls;
        int x = 6, y0 = kTop;
        switch (route.group) {
            case MapGroup::Halls:
                break;
            case MapGroup::Newcomers:
                box = msml;
                x = 2;
                y0 = 2;
                break;
            case MapGroup::Square:
                box = square;
                break;
            case MapGroup::Streets:
                box = streets;
                break;
            case MapGroup::Strashilkin:
                box = strashilkin;
                break;
        }
        int& row = rows[static_cast<int>(route.group)];
        auto* b = MakeButton(box, route.button, ToQString(route.caption), x, y0 + row * kRow,
                             kButtonW, kButtonH);
        ++row;
        // Keyed by object name for Button(); a name used by two routes would leave only the later
        // button to be found.
        m_buttons[route.button] = b;
        if (route.reacts)
            connect(b, &QPushButton::clicked, this, [this, &route] { WalkRoute(route); });
    }
    // The hall buttons were created after this frame and would otherwise be stacked above it in
    // the same box.
    msml->raise();

    auto* close = MakeButton(this, "XPButton44", QStringLiteral("X"), kWidth - 17 - 4,
                             kHeight - 17 - 4, 17, 17);
    connect(close, &QPushButton::clicked, this, [this] { ToggleMapPanel(); });
}

// Knows only the buttons made from routes; the newcomers' toggle and the close button are not
// entered in the map.
QPushButton* MapPanel::Button(const char* objectName) const {
    const auto it = m_buttons.find(objectName);
    return it == m_buttons.end() ? nullptr : it->second;
}

// isHidden() reads the frame's own flag. isVisible() is also false while a parent is hidden, so
// toggling on it could not hide the frame then.
void MapPanel::ToggleNewcomersPanel() {
    // Its own state, kept while the map is hidden.
    m_newcomersPanel->setHidden(!m_newcomersPanel->isHidden());
}

void MapPanel::GoToBattle() {
    m_ctx.nav.NavigateFrame("main"_gt,
                            cp1251::Text::FromBytes("battle.pl?" + m_ctx.nav.CacheBusterText()));
}

// The click handler holds a reference to its route, not a copy, so the routes must outlive this
// panel.
void MapPanel::WalkRoute(const MapRoute& route) {
    // One after the other without waiting for a page; each number is drawn as its request is
    // built, so every request ends in a number of its own.
    const auto cacheBuster = [this] { return m_ctx.nav.CacheBusterText(); };
    for (const MapStep& step : route.Steps()) {
        const MapRequest r = BuildMapRequest(step, cacheBuster);
        // Any kind other than PostFrame is navigated, with the data field serving as the address
        // instead of a body.
        if (r.kind == MapRequest::Kind::PostFrame)
            m_ctx.nav.PostFrame(cp1251::Text::FromBytes(r.script), cp1251::Text::FromBytes(r.frame),
                                cp1251::Text::FromBytes(r.data));
        else
            m_ctx.nav.NavigateFrame(cp1251::Text::FromBytes(r.frame),
                                    cp1251::Text::FromBytes(r.data));
    }
    if (route.closes)
        ToggleMapPanel();
}
