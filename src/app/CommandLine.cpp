/*
 * Turns the argument list into one CommandLine value, and the folder choice in it into a directory
 * ready for use. Parsing only reads strings and creates nothing; PrepareChosenFolder later
 * resolves the choice through ChosenFolder and makes what is missing through PrepareFolder. Errors
 * meant for the user travel as values: an Error action with its text, or an empty path with
 * `error` filled in. ProfileNameAllowed filters both the name given to --profile and the folder
 * names ExistingProfiles finds. No state is kept between calls.
 */
#include "app/CommandLine.h"

#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

#ifndef VARSEL_VERSION
#error "VARSEL_VERSION comes from the project version"
#endif

namespace {

// "--dir=DIR" or "--dir DIR": the value of option `name` at args[i], moving i past it.
bool TakeValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
               std::string& value, bool& present) {
    const std::string& a = args[i];
    if (a == name) {
        present = true;
        // False means only that the value is missing. Another option gives true with `present`
        // false, so a caller has to check both.
        if (i + 1 >= args.size())
            return false;
        // i is left on the value, and the caller's own ++i steps past it. The next word is taken
        // whatever it looks like: "--dir --help" names a folder "--help".
        value = args[++i];
        return true;
    }
    // The '=' right after the name keeps "--directory" from passing as "--dir". "--dir=" matches
    // with an empty value, which is left to the caller to judge.
    if (a.size() > name.size() && a.compare(0, name.size(), name) == 0 && a[name.size()] == '=') {
        present = true;
        value = a.substr(name.size() + 1);
        return true;
    }
    present = false;
    return true;
}

// The toolkit's own options (QGuiApplication, QApplication and the X11 platform), taken with one
// or two dashes as the toolkit takes them: those with a value, then the switches.
constexpr std::string_view kToolkitValueOptions[] = {"platform",
                                                     "platformpluginpath",
                                                     "platformtheme",
                                                     "plugin",
                                                     "qwindowgeometry",
                                                     "geometry",
                                                     "qwindowicon",
                                                     "icon",
                                                     "qwindowtitle",
                                                     "title",
                                                     "session",
                                                     "display",
                                                     "name",
                                                     "visual",
                                                     "style",
                                                     "stylesheet",
                                                     "qmljsdebugger",
                                                     "ncols",
                                                     "cmap",
                                                     "im",
                                                     "inputstyle"};
constexpr std::string_view kToolkitSwitches[] = {"reverse", "nograb",      "dograb",
                                                 "sync",    "widgetcount", "testability"};

// How many arguments a toolkit option at `a` takes beyond itself (0 or 1); -1 when it is none.
int ToolkitOption(std::string_view a) {
    if (a.size() < 2 || a[0] != '-')
        return -1;
    // "-platform" and "--platform" both become "platform" before the lookup.
    a.remove_prefix(a.compare(0, 2, "--") == 0 ? 2 : 1);
    const std::size_t eq = a.find('=');
    const std::string_view name = a.substr(0, eq);
    for (const std::string_view option : kToolkitValueOptions)
        if (name == option)
            return eq == std::string_view::npos ? 1 : 0;
    // Switches are compared with the whole text, not the part before '=', so "-sync=1" gives -1.
    for (const std::string_view option : kToolkitSwitches)
        if (a == option)
            return 0;
    return -1;
}

CommandLine Fail(std::string message) {
    CommandLine c;
    c.action = CommandLine::Action::Error;
    c.error = std::move(message);
    return c;
}

}  // namespace

// The loop only collects flags and the checks after it weigh them, so the order of the options
// does not matter and --help wins over --version and over a clash of folders. An error found
// inside the loop returns at once, even when --help came before it. A repeated --dir or --profile
// keeps the last value.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine c;
    bool help = false, version = false, userData = false, named = false, profile = false,
         choose = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            break;
        } else if (a == "--help" || a == "-h") {
            help = true;
        } else if (a == "--version" || a == "-v") {
            version = true;
        } else if (a == "--user-data") {
            userData = true;
        } else if (a == "--choose-profile") {
            choose = true;
        } else {
            std::string value;
            bool present = false;
            // TakeValue may move i, but `a` goes on referring to the option itself.
            if (!TakeValue(args, i, "--dir", value, present))
                return Fail("--dir needs a folder");
            if (present) {
                if (value.empty())
                    return Fail("--dir needs a folder");
                named = true;
                c.dir = value;
                continue;
            }
            if (!TakeValue(args, i, "--profile", value, present))
                return Fail("--profile needs a name");
            if (present) {
                if (!ProfileNameAllowed(value))
                    return Fail("--profile: " + std::string(kProfileNameRule));
                profile = true;
                c.profile = value;
                continue;
            }
            // Consumed here so that the value is not judged as an option of its own; its text is
            // not checked for a '='.
            if (!TakeValue(args, i, "--set", value, present))
                return Fail("--set needs key=value");
            if (present)
                continue;
            if (a == "--webEngineArgs")
                break;  // the rest goes to the browser engine
            const int values = ToolkitOption(a);
            if (values >= 0) {
                // Skips the separate value. When it is missing, i merely ends up beyond the last
                // argument and the loop stops.
                i += static_cast<std::size_t>(values);
                continue;
            }
            // A word that is no option is left to the toolkit, as it always was; a mistyped
            // option is not, so that it never goes unnoticed.
            if (a.size() > 1 && a[0] == '-')
                return Fail("unknown option '" + a + "'");
        }
    }
    if (help) {
        c.action = CommandLine::Action::Help;
        return c;
    }
    if (version) {
        c.action = CommandLine::Action::Version;
        return c;
    }
    // Each flag counts once, so --dir given twice is accepted while --dir with --profile adds up
    // to 2.
    if (int(userData) + int(named) + int(profile) > 1)
        return Fail("--user-data, --dir and --profile name different folders; give one");
    // --user-data is not refused here: it may stand beside --choose-profile.
    if (choose && (named || profile))
        return Fail("--choose-profile asks for the profile; give no folder with it");
    if (choose)
        c.action = CommandLine::Action::ChooseProfile;
    // At most one of the three flags is set by now, so the order of these tests decides nothing.
    c.folder = userData  ? CommandLine::Folder::UserData
               : named   ? CommandLine::Folder::Named
               : profile ? CommandLine::Folder::Profile
                         : CommandLine::Folder::Current;
    return c;
}

const char* ProgramVersion() {
    return VARSEL_VERSION;
}

std::string VersionText() {
    return std::string("Varsel - Lite ") + VARSEL_VERSION + "\n";
}

// The text is written by hand: an option added to ParseCommandLine has to be added here too.
std::string UsageText(const std::string& programName) {
    return "Usage: " + programName +
           " [OPTION]...\n"
           "A desktop client shell for the browser game.\n"
           "\n"
           "  --user-data       keep the program's files in $XDG_DATA_HOME/varsel-lite\n"
           "                    (~/.local/share/varsel-lite), created readable by you only\n"
           "  --dir DIR         keep the program's files in DIR (created when missing)\n"
           "  --profile NAME    play another character side by side: the files of profile\n"
           "                    NAME in $XDG_DATA_HOME/varsel-lite/profiles/NAME\n"
           "  --choose-profile  ask which profile to start, start it and end\n"
           "  --set KEY=VALUE   override one key of settings.ini for this run\n"
           "                    (for example --set network/proxy=socks5://127.0.0.1:1080)\n"
           "  -h, --help        print this help and exit\n"
           "  -v, --version     print the version and exit\n"
           "\n"
           "Without --user-data, --dir or --profile the files (config.ex, settings.ini,\n"
           "BugsReport.txt, sound/) are those of the current directory. One program runs\n"
           "per folder.\n"
           "Options of the Qt toolkit (such as -platform) are accepted as well; any other\n"
           "option is refused.\n";
}

fs::path UserDataFolder(const char* xdgDataHome, const char* home) {
    // Null and empty are tested before a path is built from the pointer. With "data" and "/home/u"
    // the relative first value is passed over and the result is
    // "/home/u/.local/share/varsel-lite".
    if (xdgDataHome && *xdgDataHome && fs::path(xdgDataHome).is_absolute())
        return fs::path(xdgDataHome) / "varsel-lite";
    if (home && *home && fs::path(home).is_absolute())
        return fs::path(home) / ".local" / "share" / "varsel-lite";
    return {};
}

// Decodes the UTF-8 by hand, one character per turn of the loop, so the limit counts code points
// and not bytes: 64 two-byte letters, 128 bytes, still pass.
bool ProfileNameAllowed(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.front() == '-')
        return false;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < name.size(); ++characters) {
        const auto lead = static_cast<unsigned char>(name[i]);
        // The top bits of the first byte give the length of the sequence. A stray continuation
        // byte (0x80 to 0xBF) matches none of them and gets 0.
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x6  ? 2
                                   : (lead >> 4) == 0xE  ? 3
                                   : (lead >> 3) == 0x1E ? 4
                                                         : 0;
        // Has to come before the inner loop, which reads up to name[i + length - 1]; a length of 0
        // would also keep i from advancing.
        if (length == 0 || i + length > name.size())
            return false;
        // The mask keeps the payload bits of the first byte: 0x1F, 0x0F or 0x07 for lengths 2, 3
        // and 4. For 0xD0 0x91 that leaves 0x10, and adding the six bits 0x11 gives 0x411.
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(name[i + k]);
            if ((next >> 6) != 0x2)
                return false;
            point = (point << 6) | (next & 0x3F);
        }
        // Indexed by length: the smallest code point that needs that many bytes. 0xC0 0xAF decodes
        // to 0x2F, below 0x80, and is refused.
        constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < kLeast[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;  // an overlong form or no character at all
        if (point < 0x20 || (point >= 0x7F && point < 0xA0) || point == '/')
            return false;
        i += length;
    }
    return characters <= 64;
}

// `name` must have passed ProfileNameAllowed, which is not repeated here. Without a '/' it adds
// exactly one component; an absolute name would replace the whole path.
fs::path ProfileFolder(const fs::path& userData, std::string_view name) {
    return userData / "profiles" / fs::path(std::string(name));
}

std::vector<std::string> ExistingProfiles(const fs::path& userData) {
    std::vector<std::string> names;
    std::error_code ec;
    // A missing "profiles" folder sets ec and gives an empty list. Each increment sets ec afresh,
    // so an entry that cannot be examined is skipped, while a failed increment ends the list with
    // the names found so far.
    for (fs::directory_iterator it(userData / "profiles", ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (it->is_directory(ec) && ProfileNameAllowed(name))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

fs::path ChosenFolder(const CommandLine& cl, const fs::path& userData) {
    switch (cl.folder) {
        case CommandLine::Folder::Current:
            return {};
        case CommandLine::Folder::UserData:
            return userData;
        case CommandLine::Folder::Named:
            // A relative DIR is resolved against the current directory at the time of this call,
            // so it has to precede any change of directory.
            return fs::absolute(cl.dir);
        case CommandLine::Folder::Profile:
            // Without this test an empty `userData` would yield the relative path "profiles/NAME".
            return userData.empty() ? fs::path() : ProfileFolder(userData, cl.profile);
    }
    return {};
}

fs::path PrepareChosenFolder(const CommandLine& cl, const fs::path& userData, std::string& error) {
    const fs::path folder = ChosenFolder(cl, userData);
    // Works from the top down, because PrepareFolder leaves the rights of parents it creates to
    // the umask. Folder::Current ends in an error below, its path being empty.
    if (cl.folder == CommandLine::Folder::Profile &&
        !(PrepareFolder(userData, error) && PrepareFolder(userData / "profiles", error)))
        return {};
    return PrepareFolder(folder, error) ? folder : fs::path();
}

bool PrepareFolder(const fs::path& folder, std::string& error) {
    if (folder.empty()) {
        error = "no folder for the program's files (neither XDG_DATA_HOME nor HOME is set)";
        return false;
    }
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        return true;
    // For a path that is merely missing, exists also clears ec, so below it is set only by trouble
    // with the parent.
    if (fs::exists(folder, ec)) {
        error = folder.string() + " is not a folder";
        return false;
    }
    if (folder.has_parent_path() && !fs::exists(folder.parent_path(), ec))
        fs::create_directories(folder.parent_path(), ec);
    // mkdir gets the narrow mode directly, leaving no moment with wider rights. It is not called
    // when ec is set, which is why errno is read only under !ec.
    if (ec || ::mkdir(folder.c_str(), 0700) != 0) {
        // Made meanwhile by a program started at the same time: taken as it is.
        if (!ec && errno == EEXIST && fs::is_directory(folder, ec))
            return true;
        error = "cannot create the folder " + folder.string();
        return false;
    }
    // A umask can only take bits away from 0700; this puts them back. A failure here is ignored.
    fs::permissions(folder, fs::perms::owner_all, ec);  // whatever the umask
    return true;
}

fs::path InstalledSounds(const fs::path& exeDir) {
    std::error_code ec;
    for (const fs::path& p :
         {exeDir / "sound", exeDir / ".." / ".." / "share" / "varsel-lite" / "sound"})
        if (fs::is_directory(p, ec))
            return p.lexically_normal();
    return {};
}

void SeedSounds(const fs::path& from, const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(from, ec))
        return;
    const fs::path to = folder / "sound";
    // The directory iteration itself can throw, unlike the calls inside that take ec.
    try {
        for (const auto& entry : fs::directory_iterator(from)) {
            if (!entry.is_regular_file(ec) || entry.path().extension() != ".wav")
                continue;
            const fs::path target = to / entry.path().filename();
            // A sound already there is kept, so repeated calls do not overwrite the user's own
            // file.
            if (fs::exists(target, ec))
                continue;
            // Made only once there is something to copy, so a source without sounds leaves no
            // empty folder.
            fs::create_directories(to, ec);
            fs::copy_file(entry.path(), target, ec);
        }
    } catch (const fs::filesystem_error&) {
        // a sound that cannot be copied is only a silent alarm
    }
}
