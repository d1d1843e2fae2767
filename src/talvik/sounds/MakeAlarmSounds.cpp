// Writes the program's three alarm sounds, 0.wav, 1.wav and 2.wav (16-bit PCM, mono, about a
// second each), into the folder given as the only argument.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kLevel = 0.45 * 32767;

struct Segment {
    double seconds;
    double fromHz;  // 0: a pause
    double toHz;    // the pitch glides from fromHz to toHz
};

std::vector<short> Render(const std::vector<Segment>& segments) {
    std::vector<short> out;
    double phase = 0;
    for (const auto& s : segments) {
        const int frames = static_cast<int>(s.seconds * kRate);
        const int fade = kRate / 200;  // 5 ms edges, so no segment clicks
        for (int i = 0; i < frames; ++i) {
            if (s.fromHz == 0) {
                out.push_back(0);
                continue;
            }
            const double hz = s.fromHz + (s.toHz - s.fromHz) * i / frames;
            phase += 2 * std::numbers::pi * hz / kRate;
            const double envelope =
                std::min({1.0, double(i) / fade, double(frames - 1 - i) / fade});
            out.push_back(static_cast<short>(std::lround(kLevel * envelope * std::sin(phase))));
        }
        phase = 0;
    }
    return out;
}

bool Write(const std::string& path, const std::vector<short>& samples) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f)
        return false;
    const auto n = static_cast<sf_count_t>(samples.size());
    const bool ok = sf_writef_short(f, samples.data(), n) == n;
    return sf_close(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    // 0: a two-tone alarm; 1: three rising sweeps; 2: two bursts of three short high beeps.
    const std::vector<Segment> twoTone = {{0.15, 880, 880}, {0.15, 660, 660}, {0.15, 880, 880},
                                          {0.15, 660, 660}, {0.15, 880, 880}, {0.15, 660, 660}};
    const std::vector<Segment> sweeps = {
        {0.3, 500, 1500}, {0.1, 0, 0}, {0.3, 500, 1500}, {0.1, 0, 0}, {0.3, 500, 1500}};
    const std::vector<Segment> beeps = {{0.1, 1400, 1400}, {0.08, 0, 0},      {0.1, 1400, 1400},
                                        {0.08, 0, 0},      {0.1, 1400, 1400}, {0.2, 0, 0},
                                        {0.1, 1400, 1400}, {0.08, 0, 0},      {0.1, 1400, 1400},
                                        {0.08, 0, 0},      {0.1, 1400, 1400}};
    const bool ok = Write(dir + "/0.wav", Render(twoTone)) &&
                    Write(dir + "/1.wav", Render(sweeps)) && Write(dir + "/2.wav", Render(beeps));
    if (!ok)
        std::fprintf(stderr, "%s: cannot write the sounds into %s\n", argv[0], dir.c_str());
    return ok ? 0 : 1;
}
