// Writes the first seeds of the decoder's corpus into the given folder: a
// short tone in every container and encoding libsndfile can write that the
// decoder is asked for (WAV, FLAC, Ogg Vorbis, Ogg Opus, MP3, AIFF), mono and
// stereo.
#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

int main(int argc, char **argv) {
    if (argc < 2) return 2;
    const std::string pasta = argv[1];
    struct Semente {
        const char *nome;
        int formato, canais;
    };
    const Semente sementes[] = {
        {"pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2},
        {"adpcm.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1},
        {"mono.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1},
        {"stereo.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2},
        {"mono.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1},
        {"stereo.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2},
        {"mono.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 1},
        {"stereo.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 2},
        {"mono.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1},
        {"stereo.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2},
    };
    constexpr int kTaxa = 8000, kQuadros = 1200;
    for (const Semente &s : sementes) {
        SF_INFO info{};
        info.samplerate = kTaxa;
        info.channels = s.canais;
        info.format = s.formato;
        SNDFILE *f = sf_open((pasta + "/" + s.nome).c_str(), SFM_WRITE, &info);
        if (!f) continue;  // a libsndfile built without that encoder
        std::vector<float> tom(size_t(kQuadros) * s.canais);
        for (size_t i = 0; i < tom.size(); ++i) tom[i] = 0.5f * std::sin(float(i / s.canais) * 0.35f);
        sf_writef_float(f, tom.data(), kQuadros);
        sf_close(f);
    }
    return 0;
}
