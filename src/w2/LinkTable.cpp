/*
 * Builds the addresses W2 is sent to and turns the contacts editor's number text into a slot. The
 * functions keep no state: the link table is put together from the settings on each call, and its
 * row order becomes the menu order.
 */
#include "w2/LinkTable.h"

#include "app/ProgramSettings.h"
#include "common/Cp1251.h"
#include "common/Text.h"

#include <stdexcept>

std::vector<InfoLink> InfoLinkTable(const ProgramSettings& s) {
    const CityTable& c = s.cities;
    // City base URLs are joined without a slash and so must end with one; the site settings must
    // not, since their suffixes begin with "/".
    return {
        {"ForumCapital", "Capital1", "N30", "info", "Форум Capital"_w,
         c.BaseUrl("capitalcity") + "forum/"},
        {"ForumAngel", "Angels1", "N30", "info", "Форум Angels"_w,
         c.BaseUrl("angelscity") + "forum/"},
        {"ForumSun", "Sun1", "N30", "info", "Форум Sun"_w, c.BaseUrl("suncity") + "forum/"},
        {"ForumDem", "Demons1", "N30", "info", "Форум Demons"_w,
         c.BaseUrl("demonscity") + "forum/"},
        {"ForumDevil", "Devils1", "N30", "info", "Форум Devils"_w,
         c.BaseUrl("devilscity") + "forum/"},
        {"ForumVarsel", "ForumVarsel1", "N30", "info", "Форум Varsel"_w,
         s.forumBoard + "/forumdisplay.php" + "?&forumid=7"},
        {"gazFCN", "FCN1", "Ufptns1", "info", "FCN", s.homeSite + "/bk/news/"},
        {"ClanSite", "ClanSite1", "N70", "klans", s.clanName, s.clanSite + "/"},
        {"magCaptl", "N31", "", "info", "\"Магазины\""_w, s.shopSite + "/brm/shops.php"},
        {"Infokomki", "N72", "", "info", "\"Коммисионки\""_w, s.shopSite + "/brm/commission.php"},
        {"Sravnilka", "N71", "", "info", "\"Сравнилка\""_w, s.shopSite + "/brm/sravnilka.php"},
        {"encl", "N32", "", "info", "Энциклопедия"_w, s.homeSite + "/bk/enc/"},
        {"rasch", "N33", "", "info", "Рас. опыта"_w, s.expTableSite + "/table/"},
    };
}

// Only the name is encoded; `base` goes in as it is and must end with "/".
std::string CharacterInfoUrl(std::string_view base, std::string_view name) {
    return std::string(base) + "inf.pl?login=" + text::PercentEncode(name);
}

SlotText SlotFromText(std::string_view t) {
    int n = 0;
    try {
        n = text::StrToInt(t);
    } catch (const std::exception&) {
        // Text that is no number counts as slot 1 but stays in the box, since `rewrite` is false.
        return {1, false};
    }
    // Out-of-range numbers are clamped and the box is rewritten: "0" gives slot 1, "45" gives slot
    // 30, while "12" passes through unchanged.
    if (n < 1)
        return {1, true};
    if (n > 30)
        return {30, true};
    return {n, false};
}
