// The program's own command-line options: what to do (run, print help or version) and which folder
// holds the program's files. Qt-free, so it runs before the toolkit needs a display.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct CommandLine {
    enum class Action {
        Run,
        Help,
        Version,
        ChooseProfile,  // --choose-profile: ask for a profile, start the program for it, end
        Error,
    };
    enum class Folder {
        Current,   // the current directory, as started
        UserData,  // $XDG_DATA_HOME/varsel-lite (--user-data; the desktop entry's way)
        Named,     // --dir DIR
        Profile,   // --profile NAME: $XDG_DATA_HOME/varsel-lite/profiles/NAME
    };
    Action action = Action::Run;
    Folder folder = Folder::Current;
    std::string dir;      // for Folder::Named
    std::string profile;  // for Folder::Profile: a name ProfileNameAllowed takes
    std::string error;    // for Action::Error: one line for the user
};

// `args` without the program name. The toolkit's own options (such as "-platform offscreen"),
// words that are no option and whatever follows "--" or "--webEngineArgs" are left alone; any
// other option is an error naming it. "--set key=value" is read by the settings loader.
[[nodiscard]] CommandLine ParseCommandLine(const std::vector<std::string>& args);

// What --help and --version print.
[[nodiscard]] std::string UsageText(const std::string& programName);
[[nodiscard]] std::string VersionText();
[[nodiscard]] const char* ProgramVersion();

// $XDG_DATA_HOME/varsel-lite, or $HOME/.local/share/varsel-lite when XDG_DATA_HOME is unset,
// empty or relative (the base directory rule); empty when neither gives an absolute folder.
[[nodiscard]] std::filesystem::path UserDataFolder(const char* xdgDataHome, const char* home);

// A profile's name becomes a folder's name and a word of a command line: 1 to 64 characters of
// UTF-8, none of them '/' or a control character, neither "." nor "..", not beginning with '-'.
[[nodiscard]] bool ProfileNameAllowed(std::string_view name);
// What ProfileNameAllowed takes, in words, for a message.
inline constexpr char kProfileNameRule[] =
    "a profile name is 1 to 64 characters, none of them '/' or a control character, not '.' "
    "or '..' and not beginning with '-'";

// The program folder of profile `name` under the default profile's folder `userData`.
[[nodiscard]] std::filesystem::path ProfileFolder(const std::filesystem::path& userData,
                                                  std::string_view name);
// The profiles that have a folder under `userData`, by name in byte order.
[[nodiscard]] std::vector<std::string> ExistingProfiles(const std::filesystem::path& userData);

// The program folder the command line asks for (`userData` as UserDataFolder gives it); empty
// for the current directory.
[[nodiscard]] std::filesystem::path ChosenFolder(const CommandLine& cl,
                                                 const std::filesystem::path& userData);

// ChosenFolder, made ready as PrepareFolder makes it; a profile's parents (the default
// profile's folder and its "profiles") are made owner-only as well, not by the umask. Empty, with
// `error`, when it cannot be.
[[nodiscard]] std::filesystem::path PrepareChosenFolder(const CommandLine& cl,
                                                        const std::filesystem::path& userData,
                                                        std::string& error);

// Creates `folder` (and its parents) when missing, the folder itself readable by its owner only.
// An existing folder is taken as it is. False with a message when it is not a usable folder.
[[nodiscard]] bool PrepareFolder(const std::filesystem::path& folder, std::string& error);

// Where the alarm sounds of this program are: exeDir/sound in the build tree, or
// <prefix>/share/varsel-lite/sound of an installation (the program in <prefix>/lib/varsel-lite).
// Empty when neither exists.
[[nodiscard]] std::filesystem::path InstalledSounds(const std::filesystem::path& exeDir);

// Copies the alarm sounds N.wav from `from` into folder/sound where they are missing, so a
// program folder of its own still has them. Missing sources are skipped.
void SeedSounds(const std::filesystem::path& from, const std::filesystem::path& folder);
