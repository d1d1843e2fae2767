// The program's own command-line options: what to do (run, print help or version) and which folder
// holds the program's files. Qt-free, so it runs before the toolkit needs a display.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    enum class Folder {
        Current,   // the current directory, as started
        UserData,  // $XDG_DATA_HOME/varsel-lite (--user-data; the desktop entry's way)
        Named,     // --dir DIR
    };
    Action action = Action::Run;
    Folder folder = Folder::Current;
    std::string dir;    // for Folder::Named
    std::string error;  // for Action::Error: one line for the user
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
