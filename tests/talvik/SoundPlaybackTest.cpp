// sound, called by name through dlopen, really played: ALSA's default device is routed into
// ALSA's file plugin (slave "null") by a configuration of this test, so the samples that reached
// the device are in a file when the call returns. Its own program: ALSA reads its configuration
// once per process.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "talvik/TalvikTestSupport.h"

namespace {

namespace fs = std::filesystem;
using talvik_test::Library;
using talvik_test::ReadFile;
using talvik_test::WriteFile;

// The zeros and the empty vector are also the result for a file that could not be opened, so
// callers check `samples` before they divide by `channels` or `rate`.
struct WaveContent {
    int channels = 0;
    int rate = 0;
    int format = 0;
    std::vector<short> samples;  // interleaved, as 16-bit
};

WaveContent ReadWave(const fs::path& p) {
    WaveContent w;
    SF_INFO info{};
    SNDFILE* f = sf_open(p.c_str(), SFM_READ, &info);
    if (!f)
        return w;
    w.channels = info.channels;
    w.rate = info.samplerate;
    w.format = info.format;
    // The buffer is sized by the frame count in the header and then cut to the frames really read,
    // so a truncated file leaves no zeros at the end. Frames are multiplied by channels because
    // the vector counts single samples.
    w.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    w.samples.resize(
        static_cast<std::size_t>(sf_readf_short(f, w.samples.data(), info.frames) * info.channels));
    sf_close(f);
    return w;
}

// Returns void because ASSERT_NE needs that. A failed assertion leaves only this function, and the
// calling test goes on.
void MakeWave(const fs::path& p, int channels, int rate, int format, int frames) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = SF_FORMAT_WAV | format;
    SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    std::vector<short> samples(static_cast<std::size_t>(frames * channels));
    // Gives values from -20000 to 19999: index 0 gives -20000 and index 1 gives 7919 - 20000 =
    // -12081. The subtraction is unsigned and wraps, and the cast to short brings the negative
    // value back.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<short>((i * 7919) % 40000 - 20000);
    sf_writef_short(f, samples.data(), frames);
    sf_close(f);
}

class SoundPlaybackTest : public ::testing::Test {
protected:
    // Runs once for the suite, since ALSA keeps the configuration it read first. All tests
    // therefore share one folder and one capture file.
    static void SetUpTestSuite() {
        s_dir = std::make_unique<talvik_test::TempDir>();
        s_played = s_dir->path() / "played.raw";
        const auto config = s_dir->path() / "asound.conf";
        WriteFile(config,
                  "pcm.null { type null }\n"
                  "pcm.!default {\n"
                  "    type file\n"
                  "    slave.pcm \"null\"\n"
                  "    file \"" +
                      s_played.string() +
                      "\"\n"
                      "    format \"raw\"\n"
                      "}\n");
        // Before the library first touches ALSA.
        setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
        fs::create_directories(s_dir->path() / "work" / "sound");
        for (const char* n : {"0", "1", "2"}) {
            const auto from = talvik_test::BinDir() / "sound" / (std::string(n) + ".wav");
            // A missing alarm is passed over here and reported by ShippedAlarmsArePlayedWhole, so
            // the other tests can still run.
            if (fs::exists(from))
                fs::copy_file(from, s_dir->path() / "work" / "sound" / from.filename());
        }
    }
    // Frees the folder object at the end of the suite and does not leave it to the destruction of
    // static objects.
    static void TearDownTestSuite() { s_dir.reset(); }

    void SetUp() override { ASSERT_TRUE(Library::Get().Complete()) << Library::Get().error; }

    // Plays one name in the work folder; the samples that reached the device.
    static std::vector<short> Play(const char* name) {
        std::error_code ec;
        // Without this, a call that played nothing would return the samples of the previous one.
        // ReadFile gives an empty string for a missing file, so silence shows up as an empty
        // vector.
        fs::remove(s_played, ec);
        {
            // The sound files are looked up from the current directory, as "sound/<name>.wav". The
            // inner block puts the old directory back before the capture is read.
            const talvik_test::CurrentDir cwd(s_dir->path() / "work");
            Library::Get().sound(name);
        }
        const auto bytes = ReadFile(s_played);
        // The capture is raw, without a header, and is read as 16-bit samples in the machine's
        // byte order. An odd byte at the end would be dropped.
        std::vector<short> samples(bytes.size() / sizeof(short));
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(short));
        return samples;
    }

    // Builds the path at which the library looks for `name`, so a file placed here is the one that
    // Play(name) uses.
    static fs::path SoundFile(const std::string& name) {
        return s_dir->path() / "work" / "sound" / (name + ".wav");
    }

    static inline std::unique_ptr<talvik_test::TempDir> s_dir;
    static inline fs::path s_played;
};

TEST_F(SoundPlaybackTest, ShippedAlarmsArePlayedWhole) {
    std::map<std::string, std::vector<short>> played;
    for (const char* name : {"0", "1", "2"}) {
        const auto wave = ReadWave(SoundFile(name));
        ASSERT_FALSE(wave.samples.empty()) << name << ".wav missing or empty";
        EXPECT_EQ(wave.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16) << name;
        // The size counts the samples of all channels, so it is divided by the channels and then
        // by the rate to give seconds. The assertion above has already ruled out a file that
        // failed to open, whose zeros would spoil the division.
        EXPECT_LE(double(wave.samples.size()) / wave.channels / wave.rate, 1.5) << name;
        played[name] = Play(name);
        EXPECT_EQ(played[name], wave.samples) << name;
    }
    // The alarms must differ from each other, or a mix-up of names would go unnoticed.
    EXPECT_NE(played["0"], played["1"]);
    EXPECT_NE(played["1"], played["2"]);
    EXPECT_NE(played["0"], played["2"]);
}

TEST_F(SoundPlaybackTest, OtherShapesOfWaveFiles) {
    struct Case {
        const char* name;
        int channels, rate, format, frames;
    };
    // The shapes cover two interleaved channels, samples that must be widened from 8 to 16 bits,
    // and a file of a single frame, far less than a device usually takes at a time.
    const Case cases[] = {
        {"stereo", 2, 48000, SF_FORMAT_PCM_16, 30000},
        {"eightbit", 1, 8000, SF_FORMAT_PCM_U8, 5000},
        {"tiny", 1, 44100, SF_FORMAT_PCM_16, 1},
    };
    for (const auto& c : cases) {
        MakeWave(SoundFile(c.name), c.channels, c.rate, c.format, c.frames);
        // The expected samples are read back from the file and not taken from the generator,
        // because storing them in 8 bits loses their lower bits.
        const auto wave = ReadWave(SoundFile(c.name));
        ASSERT_EQ(wave.samples.size(), std::size_t(c.channels * c.frames)) << c.name;
        EXPECT_EQ(Play(c.name), wave.samples) << c.name;
    }
}

// A file that cannot be played gives the same short tone, whatever is wrong with it.
TEST_F(SoundPlaybackTest, UnplayableFilePlaysTheDefaultTone) {
    // Each file fails at a different stage: a RIFF start with no wave behind it, no bytes at all,
    // a valid header with zero frames, and a directory where a file is expected.
    WriteFile(SoundFile("garbage"), "RIFF this is not a wave file at all");
    WriteFile(SoundFile("empty"), "");
    MakeWave(SoundFile("noframes"), 1, 22050, SF_FORMAT_PCM_16, 0);
    fs::create_directories(SoundFile("folder"));

    // The tone for a missing file is the reference that the other cases must match sample for
    // sample.
    const auto tone = Play("missing");
    ASSERT_FALSE(tone.empty());
    EXPECT_LT(tone.size(), 48000u);  // short: well under a second at any usual rate
    // Only positive peaks are searched, which is enough to tell a tone from silence.
    short loudest = 0;
    for (short s : tone)
        loudest = std::max<short>(loudest, s);
    EXPECT_GT(loudest, 1000);  // audible, not silence
    for (const char* name : {"garbage", "empty", "noframes", "folder", ""})
        EXPECT_EQ(Play(name), tone) << name;
    EXPECT_EQ(Play(nullptr), tone);
}

}  // namespace
