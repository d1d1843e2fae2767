// The character information page W2 rebuilds: the nick, the equipment summary block and the
// rewrites of links, sources, the first right-aligned image and the avatar. Every routine takes
// the page as it is and never fails; each step is one pass over the text.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The calculator of the resource library: one number for a page and a key.
using Bd1dllFn = std::function<int(const std::string& page, const char* key)>;
// A blocking GET; nullopt when the page could not be fetched.
using FetchFn = std::function<std::optional<std::string>(const std::string& url)>;

// Put into a rebuilt page just before its title, so a document the engine reports again after
// the rewrite is recognised and left alone.
inline constexpr std::string_view kRebuiltMarker = "<!--varsel-w2-rebuilt-->";

// A page that holds "<TITLE>Информация о" and is not a page this program rebuilt already.
[[nodiscard]] bool IsInfoPageToRebuild(std::string_view page);
// The text after "<TITLE>Информация о" and one blank up to the first "</TITLE>"; empty when
// either is missing or the title closes first.
[[nodiscard]] std::string InfoNick(std::string_view page);
// The scheme and host of the page for its root-relative links: the location before the first
// "/inf.pl", else the capital's base URL without its trailing "/".
[[nodiscard]] std::string PageBase(std::string_view locationUrl, std::string_view capitalBase);
// The five-character avatar code after `nick` and one separator in the avatar list; empty when
// the nick is empty or not listed.
[[nodiscard]] std::string AvatarCode(std::string_view avatarList, std::string_view nick);

// The summary block (price, hit strength, sharpening, armour, modifiers, masteries) of a page.
[[nodiscard]] std::string EquipmentSummary(const std::string& page, const Bd1dllFn& bd1dll);

struct InfoPageInputs {
    std::string locationUrl;  // W2's location when the page completed
    std::string capitalBase;  // the capital city's base URL, ending with "/"
    std::string homeSite;     // the program's home site, no trailing "/"
    std::string avatarList;
    std::string viewedNick;
    Bd1dllFn bd1dll;
    FetchFn fetch;             // the avatar fragment
    bool markRebuilt = false;  // put kRebuiltMarker before the title
};

// Rewrite steps 1 to 9 on `page`; the result is what W2 writes into its document. With
// `markRebuilt` it also holds kRebuiltMarker just before its first title prefix. An avatar is
// inserted only when the page has both "</TBODY></TABLE>" and "<!--шлем-->" and its fragment
// could be fetched; otherwise that step changes nothing.
[[nodiscard]] std::string RewriteInfoPage(std::string_view page, const InfoPageInputs& in);

// Step 9 apart, for a caller that fetches the fragment itself: the fragment's address for a page
// rewritten without it (empty when the viewed character has no avatar, the code is not letters
// and digits, or the page has no place for one), and the insertion of the fetched fragment,
// through SanitizeOutsideMarkup, between the first table's end and the helmet's slot.
[[nodiscard]] std::string AvatarFragmentUrl(std::string_view rebuilt, const InfoPageInputs& in);
void InsertAvatar(std::string& rebuilt, std::string_view fragment);

// Every occurrence of `from` replaced by `to`, in one scan (occurrences are found left to right
// in the original text and do not overlap).
[[nodiscard]] std::string ReplaceAll(std::string_view text, std::string_view from,
                                     std::string_view to);
