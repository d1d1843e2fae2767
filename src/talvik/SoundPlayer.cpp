#include "talvik/SoundPlayer.h"

// ALSA 1.2.8 declares snd_lib_error_set_local outside its extern "C" block.
extern "C" {
#include <alsa/asoundlib.h>
}
#include <dlfcn.h>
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

// ALSA and libsndfile (with its codec libraries) are loaded on the first sound, not with the
// library: most runs never play one, and every library loaded at start slows the program's
// start-up and each symbol lookup after it. Loaded locally and kept for the process (ALSA keeps
// its configuration per process).
struct SoundApi {
    bool alsa = false;
    bool sndfile = false;
    decltype(&snd_lib_error_set_local) errorSetLocal = nullptr;
    decltype(&snd_pcm_open) pcmOpen = nullptr;
    decltype(&snd_pcm_nonblock) pcmNonblock = nullptr;
    decltype(&snd_pcm_set_params) pcmSetParams = nullptr;
    decltype(&snd_pcm_writei) pcmWritei = nullptr;
    decltype(&snd_pcm_recover) pcmRecover = nullptr;
    decltype(&snd_pcm_drain) pcmDrain = nullptr;
    decltype(&snd_pcm_close) pcmClose = nullptr;
    decltype(&sf_open) sfOpen = nullptr;
    decltype(&sf_close) sfClose = nullptr;
    decltype(&sf_command) sfCommand = nullptr;
    decltype(&sf_readf_short) sfReadfShort = nullptr;
};

template <typename F>
bool Resolve(void* library, const char* name, F& out) {
    out = library != nullptr ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
    return out != nullptr;
}

SoundApi LoadSoundApi() {
    SoundApi api;
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    api.alsa = Resolve(alsa, "snd_lib_error_set_local", api.errorSetLocal) &&
               Resolve(alsa, "snd_pcm_open", api.pcmOpen) &&
               Resolve(alsa, "snd_pcm_nonblock", api.pcmNonblock) &&
               Resolve(alsa, "snd_pcm_set_params", api.pcmSetParams) &&
               Resolve(alsa, "snd_pcm_writei", api.pcmWritei) &&
               Resolve(alsa, "snd_pcm_recover", api.pcmRecover) &&
               Resolve(alsa, "snd_pcm_drain", api.pcmDrain) &&
               Resolve(alsa, "snd_pcm_close", api.pcmClose);
    void* sndfile = dlopen("libsndfile.so.1", RTLD_NOW | RTLD_LOCAL);
    api.sndfile = Resolve(sndfile, "sf_open", api.sfOpen) &&
                  Resolve(sndfile, "sf_close", api.sfClose) &&
                  Resolve(sndfile, "sf_command", api.sfCommand) &&
                  Resolve(sndfile, "sf_readf_short", api.sfReadfShort);
    return api;
}

const SoundApi& Api() {
    static const SoundApi api = LoadSoundApi();
    return api;
}

constexpr sf_count_t kChunkFrames = 4096;
constexpr unsigned kLatencyUs = 200000;

// The tone that stands in for a sound file that cannot be played: 0.3 s of 1 kHz.
constexpr int kToneRate = 22050;
constexpr int kToneFrames = kToneRate * 3 / 10;
constexpr double kToneHz = 1000.0;

struct SndFileCloser {
    void operator()(SNDFILE* f) const { Api().sfClose(f); }
};
using SoundFile = std::unique_ptr<SNDFILE, SndFileCloser>;

struct PcmCloser {
    void operator()(snd_pcm_t* pcm) const { Api().pcmClose(pcm); }
};
using Pcm = std::unique_ptr<snd_pcm_t, PcmCloser>;

void Silent(const char*, int, const char*, int, const char*, va_list) {}

// ALSA writes its own failures to stderr; the player reports nothing, so they are muted on
// this thread while it runs.
class MutedAlsaErrors {
public:
    MutedAlsaErrors() : m_previous(Api().errorSetLocal(&Silent)) {}
    ~MutedAlsaErrors() { Api().errorSetLocal(m_previous); }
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
    if (Api().pcmOpen(&raw, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return nullptr;
    Pcm pcm(raw);
    if (Api().pcmNonblock(pcm.get(), 0) < 0)
        return nullptr;
    if (Api().pcmSetParams(pcm.get(), SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED,
                           static_cast<unsigned>(channels), static_cast<unsigned>(rate), 1,
                           kLatencyUs) < 0)
        return nullptr;
    return pcm;
}

// Blocking writes of interleaved frames; false when the device gives up.
bool Write(snd_pcm_t* pcm, const short* samples, snd_pcm_uframes_t frames, int channels) {
    int stalls = 0;
    while (frames > 0) {
        snd_pcm_sframes_t n = Api().pcmWritei(pcm, samples, frames);
        if (n < 0) {
            if (Api().pcmRecover(pcm, static_cast<int>(n), 1) < 0)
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
        Api().pcmDrain(pcm.get());
}

}  // namespace

void PlayWave(std::string_view name) {
    const SoundApi& api = Api();
    if (!api.alsa)
        return;  // no sound system: as a missing device
    const MutedAlsaErrors muted;
    if (!api.sndfile) {
        PlayTone();  // no file reader: as a file that cannot be read
        return;
    }
    const std::string path = "sound/" + std::string(name) + ".wav";
    SF_INFO info{};
    const SoundFile file(api.sfOpen(path.c_str(), SFM_READ, &info));
    if (!file || info.channels < 1 || info.channels > 32 || info.samplerate < 1000 ||
        info.samplerate > 768000) {
        PlayTone();
        return;
    }
    // Float files hold samples in -1..1; scale them to the full 16-bit range.
    api.sfCommand(file.get(), SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    std::vector<short> chunk(static_cast<std::size_t>(kChunkFrames) *
                             static_cast<std::size_t>(info.channels));
    sf_count_t got = api.sfReadfShort(file.get(), chunk.data(), kChunkFrames);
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
        got = api.sfReadfShort(file.get(), chunk.data(), kChunkFrames);
    }
    // The call ends when the sound has ended, not when the last samples were handed over.
    api.pcmDrain(pcm.get());
}

}  // namespace talvik
