/*
 * Turns the link table into menu actions that open their address in W2. The constructor does all
 * the building: it creates the three submenus, then makes one action per table row and files it
 * under a submenu or the top level. Submenu() serves both that sorting and outside callers, while
 * MenuEntries() and AddTo() only arrange the finished actions, so the same objects can appear in
 * several menus.
 */
#include "w2/InfoLinks.h"

#include "app/Controls.h"
#include "app/ShellContext.h"
#include "browser/Browser.h"
#include "common/QtText.h"
#include "w2/Contacts.h"
#include "w2/LinkTable.h"

#include <QAction>
#include <QMenu>

#include <cstring>

namespace {

std::unique_ptr<QMenu> MakeSubmenu(const char* name, const QString& title) {
    auto menu = std::make_unique<QMenu>(title);
    menu->setObjectName(QLatin1String(name));
    return menu;
}

}  // namespace

InfoLinks::InfoLinks(ShellContext& ctx, Browser& w2, QObject* parent)
    : QObject(parent),
      m_ctx(ctx),
      m_w2(w2),
      m_forums(MakeSubmenu("N30", QStringLiteral("Форумы"))),
      m_papers(MakeSubmenu("Ufptns1", QStringLiteral("Газеты"))),
      m_clans(MakeSubmenu("N70", QStringLiteral("Кланы"))) {
    for (const InfoLink& link : InfoLinkTable(ctx.settings)) {
        auto* a = new QAction(MenuCaption(ToQString(link.caption)), this);
        a->setObjectName(QLatin1String(link.item));
        a->setProperty("action", QLatin1String(link.action));
        a->setProperty("category", QLatin1String(link.category));
        const cp1251::Text address = cp1251::Text::FromBytes(link.address);
        // The address is captured by value because the table row is a temporary that is gone once
        // the loop ends.
        connect(a, &QAction::triggered, this, [this, address] { m_w2.Navigate(address); });
        // A row whose submenu is "" gets null here and goes to the top level; m_actions takes both
        // kinds, so Action() finds submenu items too.
        if (QMenu* sub = Submenu(link.submenu))
            sub->addAction(a);
        else
            m_topLevel.push_back(a);
        m_actions.push_back(a);
    }
}

// Defined here, where QMenu is a complete type, as the unique_ptr members need to delete their
// menus.
InfoLinks::~InfoLinks() = default;

QMenu* InfoLinks::Submenu(const char* name) const {
    if (std::strcmp(name, "N30") == 0)
        return m_forums.get();
    if (std::strcmp(name, "Ufptns1") == 0)
        return m_papers.get();
    if (std::strcmp(name, "N70") == 0)
        return m_clans.get();
    return nullptr;
}

QAction* InfoLinks::Action(const char* name) const {
    for (QAction* a : m_actions)
        if (a->property("action").toString() == QLatin1String(name))
            return a;
    return nullptr;
}

// The submenus appear through their menuAction(), which belongs to the QMenu, so the entries must
// not outlive this object.
std::vector<QAction*> InfoLinks::MenuEntries(QAction* findCharacterItem) const {
    std::vector<QAction*> entries{findCharacterItem, m_forums->menuAction(), m_papers->menuAction(),
                                  m_clans->menuAction()};
    entries.insert(entries.end(), m_topLevel.begin(), m_topLevel.end());
    return entries;
}

void InfoLinks::AddTo(QMenu* menu, QAction* findCharacterItem) const {
    for (QAction* a : MenuEntries(findCharacterItem))
        menu->addAction(a);
}
