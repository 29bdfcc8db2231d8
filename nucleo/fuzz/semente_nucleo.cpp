// Writes the first seeds of the core's corpora into a folder, one subfolder
// per target: an archive with stored and compressed entries and a folder,
// stored state made from the factory programs, a library record with a
// region and its edits, a code host's listing and a region lookup's answer.
// Texts cut from one input are joined the way FuzzedDataProvider cuts them.

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formatos/regiao.h"
#include "nucleo/base/json.h"
#include "nucleo/estado/presets.h"

namespace fs = std::filesystem;

namespace {

void gravar(const fs::path &p, const std::string &texto) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << texto;
}

// Texts for ConsumeRandomLengthString, each ended by a backslash and a
// blank, then one byte per ConsumeBool taken from the end.
std::string cortes(const std::vector<std::string> &textos, std::size_t escolhas = 0) {
    std::string r;
    for (const auto &t : textos) r += t + "\\ ";
    return r + std::string(escolhas, '\x01');
}

void gravarZip(const fs::path &p) {
    fs::create_directories(p.parent_path());
    int erro = 0;
    zip_t *z = zip_open(p.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
    if (!z) return;
    static const std::string preset =
        "<DecentSampler><groups><group><sample path=\"s/C4.wav\" rootNote=\"60\"/></group></groups></DecentSampler>";
    static const std::string som(3000, 'a');
    zip_dir_add(z, "Piano/s/", ZIP_FL_ENC_UTF_8);
    const zip_int64_t i = zip_file_add(z, "Piano/Piano.dspreset", zip_source_buffer(z, preset.data(), preset.size(), 0),
                                       ZIP_FL_ENC_UTF_8);
    zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_STORE, 0);
    zip_file_add(z, "Piano/s/C4.wav", zip_source_buffer(z, som.data(), som.size(), 0), ZIP_FL_ENC_UTF_8);
    zip_close(z);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) return 2;
    const fs::path pasta = argv[1];
    gravarZip(pasta / "zip" / "semente.zip");

    nucleo::Json programas = nucleo::Json::array();
    for (const auto &p : nucleo::presets::presetsDeFabrica()) {
        nucleo::Json j = p.toJson();
        j["id"] = "u" + p.id;
        programas.push_back(j);
    }
    const std::string cfg =
        R"({"idioma":"en","poly":64,"mapa":[{"alvo":"piano.level","cc":7,"ch":1}],"midiDesligados":["x"],)"
        R"("favoritos":["f:sal4"],"bleConhecidos":{},"ccMap":{"64":"piano.sustain"}})";
    const std::string setups = "[null," + programas[0].dump() + "]";
    const std::string ultimo = R"({"params":{"piano.level":0.7},"piano":"f:sal4","preset":"f01","v":2})";
    gravar(pasta / "salvo" / "semente", cortes({cfg, programas.dump(), R"(["uf01","f02"])", setups, "[]", ultimo}, 6));

    formatos::Regiao r;
    r.sample = "s/C4.wav";
    const nucleo::Json meta = {{"id", "x"},   {"nome", "Piano"},         {"tipo", "sfz"},
                               {"criado", 1}, {"regioes", {r.toJson()}}, {"arquivos", {{"s/C4.wav", "C4.wav"}}}};
    const std::string edicoes =
        R"({"u:x":{"inst":{"volume":-3,"tune":10,"transpose":2,"dinamica":0.5},"regs":{"0":{"volume":1,"lokey":40}}}})";
    gravar(pasta / "biblioteca" / "semente", cortes({edicoes}) + meta.dump());

    gravar(pasta / "listagem" / "semente",
           R"({"sha":"1","tree":[{"path":"Piano/C4.wav","type":"blob","size":10},{"path":"Piano/a.sfz","type":"blob"},)"
           R"({"path":"Piano","type":"tree"},{"path":"Outro/x.wav","type":"blob"}],"truncated":false})");
    gravar(pasta / "regiao" / "semente", "fl=1f1\nh=example.org\nip=192.0.2.1\nloc=DE\ntls=TLSv1.3\n");
    return 0;
}
