// Any bytes as the value of any settings.ini key or settings-panel line: reading never fails,
// a value taken writes back as text that reads again to the same value (a zoom or a panel scale:
// to one in range).
#include "app/SettingsTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void CheckRoundTrip(settings::Kind kind, const std::string& text) {
    const auto value = settings::Parse(kind, text);
    if (!value)
        return;
    const auto again = settings::Parse(kind, settings::Format(kind, *value));
    if (!again)
        std::abort();
    if (kind == settings::Kind::Zoom) {
        const double z = std::get<double>(*again);
        if (!(z >= 0.25 && z <= 5.0))
            std::abort();
    } else if (kind == settings::Kind::Scale) {
        const double z = std::get<double>(*again);
        if (!(z >= 0.5 && z <= 3.0))
            std::abort();
    } else if (kind != settings::Kind::Choice || std::get<int>(*value) != 0) {
        if (*again != *value)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const settings::IniKey& row : settings::IniKeys())
        CheckRoundTrip(row.kind, text);
    for (const settings::ConfigLine& row : settings::ConfigLines())
        CheckRoundTrip(row.kind, text);
    const ProgramSettings s = settings::ProgramSettingsFrom(
        [&text](std::string_view) -> std::optional<std::string> { return text; });
    if (!(s.viewZoom >= 0.25 && s.viewZoom <= 5.0))
        std::abort();
    if (!(s.panelScale >= 0.5 && s.panelScale <= 3.0))
        std::abort();
    return 0;
}
