// Any bytes as a character information page, the avatar list and the fetched avatar fragment
// (three parts split at the first two NUL bytes): every step of the rebuild takes them.
#include "w2/InfoPage.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

std::string_view NextPart(std::string_view& rest) {
    const auto end = rest.find('\0');
    const std::string_view part = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const std::string page(NextPart(rest));
    const std::string avatars(NextPart(rest));
    const std::string fragment(rest);

    InfoPageInputs in;
    in.locationUrl = "http://capitalcity.game.example/inf.pl?hero";
    in.capitalBase = "http://capitalcity.game.example/";
    in.homeSite = "http://varsel.example";
    in.avatarList = avatars;
    in.viewedNick = InfoNick(page);
    in.bd1dll = [](const std::string& p, const char*) { return int(p.size() % 1000); };
    in.fetch = [&fragment](const std::string&) { return std::optional<std::string>(fragment); };
    in.markRebuilt = true;
    (void)IsInfoPageToRebuild(page);
    (void)PageBase(page, in.capitalBase);
    (void)AvatarCode(avatars, in.viewedNick);
    (void)EquipmentSummary(page, in.bd1dll);
    (void)RewriteInfoPage(page, in);
    return 0;
}
