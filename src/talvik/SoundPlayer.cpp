#include "talvik/SoundPlayer.h"

// ALSA 1.2.8 declares snd_lib_error_set_local outside its extern "C" block.
extern "C" {
#include <alsa/asoundlib.h>
}
#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace talvik {
namespace {

constexpr sf_count_t kChunkFrames = 4096;
constexpr unsigned kLatencyUs = 200000;

// The tone that stands in for a sound file that cannot be played: 0.3 s of 1 kHz.
constexpr int kToneRate = 22050;
constexpr int kToneFrames = kToneRate * 3 / 10;
constexpr double kToneHz = 1000.0;

struct SndFileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SoundFile = std::unique_ptr<SNDFILE, SndFileCloser>;

struct PcmCloser {
    void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
using Pcm = std::unique_ptr<snd_pcm_t, PcmCloser>;

void Silent(const char*, int, const char*, int, const char*, va_list) {}

// ALSA writes its own failures to stderr; the player reports nothing, so they are muted on
// this thread while it runs.
class MutedAlsaErrors {
public:
    MutedAlsaErrors() : m_previous(snd_lib_error_set_local(&Silent)) {}
    ~MutedAlsaErrors() { snd_lib_error_set_local(m_previous); }
    MutedAlsaErrors(const MutedAlsaErrors&) = delete;
    MutedAlsaErrors& operator=(const MutedAlsaErrors&) = delete;

private:
    snd_local_error_handler_t m_previous;
};

std::vector<short> DefaultTone() {
    std::vector<short> tone(kToneFrames);
    constexpr int fade = kToneRate / 200;  // 5 ms, so the tone starts and stops without a click
    for (int i = 0; i < kToneFrames; ++i) {
        const double envelope =
            std::min({1.0, double(i) / fade, double(kToneFrames - 1 - i) / fade});
        tone[i] = static_cast<short>(std::lround(
            12000.0 * envelope * std::sin(2 * std::numbers::pi * kToneHz * i / kToneRate)));
    }
    return tone;
}

// The default device, opened without waiting for a busy one, then switched to blocking writes.
Pcm OpenDevice(int channels, int rate) {
    snd_pcm_t* raw = nullptr;
    if (snd_pcm_open(&raw, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return nullptr;
    Pcm pcm(raw);
    if (snd_pcm_nonblock(pcm.get(), 0) < 0)
        return nullptr;
    if (snd_pcm_set_params(pcm.get(), SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED,
                           static_cast<unsigned>(channels), static_cast<unsigned>(rate), 1,
                           kLatencyUs) < 0)
        return nullptr;
    return pcm;
}

// Blocking writes of interleaved frames; false when the device gives up.
bool Write(snd_pcm_t* pcm, const short* samples, snd_pcm_uframes_t frames, int channels) {
    int stalls = 0;
    while (frames > 0) {
        snd_pcm_sframes_t n = snd_pcm_writei(pcm, samples, frames);
        if (n < 0) {
            if (snd_pcm_recover(pcm, static_cast<int>(n), 1) < 0)
                return false;
            n = 0;
        }
        if (n == 0) {
            if (++stalls > 100)
                return false;
            continue;
        }
        stalls = 0;
        samples += static_cast<std::size_t>(n) * static_cast<std::size_t>(channels);
        frames -= static_cast<snd_pcm_uframes_t>(n);
    }
    return true;
}

void PlayTone() {
    const Pcm pcm = OpenDevice(1, kToneRate);
    if (!pcm)
        return;
    const auto tone = DefaultTone();
    if (Write(pcm.get(), tone.data(), tone.size(), 1))
        snd_pcm_drain(pcm.get());
}

}  // namespace

void PlayWave(std::string_view name) {
    const MutedAlsaErrors muted;
    const std::string path = "sound/" + std::string(name) + ".wav";
    SF_INFO info{};
    const SoundFile file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file || info.channels < 1 || info.channels > 32 || info.samplerate < 1000 ||
        info.samplerate > 768000) {
        PlayTone();
        return;
    }
    // Float files hold samples in -1..1; scale them to the full 16-bit range.
    sf_command(file.get(), SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    std::vector<short> chunk(static_cast<std::size_t>(kChunkFrames) *
                             static_cast<std::size_t>(info.channels));
    sf_count_t got = sf_readf_short(file.get(), chunk.data(), kChunkFrames);
    if (got <= 0) {  // nothing playable in it
        PlayTone();
        return;
    }
    const Pcm pcm = OpenDevice(info.channels, info.samplerate);
    if (!pcm)
        return;
    while (got > 0) {
        if (!Write(pcm.get(), chunk.data(), static_cast<snd_pcm_uframes_t>(got), info.channels))
            return;
        got = sf_readf_short(file.get(), chunk.data(), kChunkFrames);
    }
    // The call ends when the sound has ended, not when the last samples were handed over.
    snd_pcm_drain(pcm.get());
}

}  // namespace talvik
