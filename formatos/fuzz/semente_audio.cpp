// Writes the first seeds of the audio metadata corpus into a folder: WAV and
// AIFF files with a root note and a loop (smpl and inst chunks, INST and
// MARK), an AIFF-C with little-endian samples, a FLAC carrying a WAV's
// chunks in its riff blocks, the data chunk's header among them, and the
// files whose headers tell their length: an IMA ADPCM WAV, Ogg Vorbis, Ogg
// Opus and MP3.

#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio_riff.h"

namespace {

using apoio::Bytes;

void escrever(const std::string &caminho, int formato, bool comLoop) {
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = formato;
    SNDFILE *f = sf_open(caminho.c_str(), SFM_WRITE, &info);
    if (!f) return;
    if (comLoop) {
        SF_INSTRUMENT inst{};
        inst.basenote = 62;
        inst.key_hi = inst.velocity_hi = 127;
        inst.loop_count = 1;
        inst.loops[0].mode = SF_LOOP_FORWARD;
        inst.loops[0].start = 100;
        inst.loops[0].end = 300;
        sf_command(f, SFC_SET_INSTRUMENT, &inst, sizeof inst);
    }
    std::vector<short> pcm(400);
    for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = short(9000 * std::sin(double(i) * 0.3));
    sf_writef_short(f, pcm.data(), sf_count_t(pcm.size()));
    sf_close(f);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) return 2;
    const std::string pasta = std::string(argv[1]) + "/";
    escrever(pasta + "loop.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, true);
    escrever(pasta + "loop.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, true);
    escrever(pasta + "float.aiff", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, false);
    escrever(pasta + "seco.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, false);
    escrever(pasta + "adpcm.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, false);
    escrever(pasta + "vorbis.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, false);
    escrever(pasta + "opus.ogg", SF_FORMAT_OGG | SF_FORMAT_OPUS, false);
    escrever(pasta + "mono.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, false);
    Bytes dados;
    apoio::poeTexto(dados, "data");
    apoio::poeLe32(dados, 800);
    const Bytes flac = apoio::comBlocosRiff(apoio::lerArquivo(pasta + "seco.flac"),
                                            {apoio::cabecalhoRiff(), dados, apoio::chunkSmpl(62, 1, {{100, 299}})});
    apoio::gravarArquivo(pasta + "loop.flac", flac);
    return 0;
}
