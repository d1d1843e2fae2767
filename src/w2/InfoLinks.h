// The commands of the menu "Информация": forums, newspaper, clan, shops and reference sites, all
// opened in W2. One action per link, shown in the main window's menu and in W2's.
#pragma once

#include <QObject>
#include <memory>
#include <vector>

class Browser;
class QAction;
class QMenu;
struct ShellContext;

class InfoLinks : public QObject {
    Q_OBJECT
public:
    InfoLinks(ShellContext& ctx, Browser& w2, QObject* parent);
    ~InfoLinks() override;

    // `findCharacterItem` ("Найти чара..."), the submenus "Форумы", "Газеты", "Кланы", then the
    // shop and reference items; appended to `menu` in that order.
    [[nodiscard]] std::vector<QAction*> MenuEntries(QAction* findCharacterItem) const;
    void AddTo(QMenu* menu, QAction* findCharacterItem) const;
    // The action of a link by its command name ("ForumCapital", "rasch", ...); null if unknown.
    [[nodiscard]] QAction* Action(const char* name) const;
    [[nodiscard]] QMenu* Submenu(const char* name) const;

private:
    ShellContext& m_ctx;
    Browser& m_w2;
    std::vector<QAction*> m_actions;
    std::vector<QAction*> m_topLevel;  // in the order of the menu, after the submenus
    std::unique_ptr<QMenu> m_forums, m_papers, m_clans;  // N70: Ufptns1: N30
};
