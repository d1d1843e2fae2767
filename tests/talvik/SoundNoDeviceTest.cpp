// sound without a usable device: ALSA's default names a sound card that does not exist, which ALSA
// reports on stderr by itself. The call returns at once and reports nothing, not even ALSA's own
// messages on stderr.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "talvik/TalvikTestSupport.h"

namespace {

namespace fs = std::filesystem;
using talvik_test::Library;

TEST(SoundNoDevice, ReturnsQuietly) {
    const talvik_test::TempDir dir;
    const auto config = dir.path() / "asound.conf";
    talvik_test::WriteFile(config,
                           "pcm.!default { type hw card \"nosuchcard\" device 0 }\n"
                           "ctl.!default { type hw card \"nosuchcard\" }\n");
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    fs::create_directories(dir.path() / "sound");
    const auto shipped = talvik_test::BinDir() / "sound" / "1.wav";
    ASSERT_TRUE(fs::exists(shipped));
    fs::copy_file(shipped, dir.path() / "sound" / "1.wav");
    ASSERT_TRUE(Library::Get().Complete()) << Library::Get().error;
    // The sound system is loaded by the first sound, not with the library.
    for (const char* soname : {"libasound.so.2", "libsndfile.so.1"})
        EXPECT_EQ(dlopen(soname, RTLD_LAZY | RTLD_NOLOAD), nullptr) << soname;

    const auto errors = dir.path() / "stderr.txt";
    std::fflush(stderr);
    const int saved = dup(2);
    std::FILE* sink = std::fopen(errors.c_str(), "w");
    ASSERT_NE(sink, nullptr);
    dup2(fileno(sink), 2);
    const auto start = std::chrono::steady_clock::now();
    {
        const talvik_test::CurrentDir cwd(dir.path());
        Library::Get().sound("1");        // a real file
        Library::Get().sound("missing");  // the default tone
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(sink);

    EXPECT_NE(dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD), nullptr);
    EXPECT_LT(elapsed, std::chrono::seconds(5));
    EXPECT_EQ(talvik_test::ReadFile(errors), "");
}

}  // namespace
