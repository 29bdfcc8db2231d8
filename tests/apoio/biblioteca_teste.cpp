/*
 * Serves a real sound library from a map of generated files. The constructor writes the catalogue,
 * SFZ texts and WAVs into the map, points the library's asset reader at ler and waits for init.
 * From then on each read passes through ler, which answers at once, fails, or parks a promise that
 * terminar or falhar later settles.
 */
#include "biblioteca_teste.h"

#include "apoio.h"
#include "audio_riff.h"
#include "nucleo/base/json.h"

#include <algorithm>
#include <stdexcept>

namespace apoio {

namespace {

std::vector<std::uint8_t> bytesDe(const std::string &s) { return {s.begin(), s.end()}; }

constexpr std::string_view kPasta = "assets/sons/t/";

std::string chaveSfz(const std::string &id) { return std::string(kPasta) + id + ".sfz"; }

// The instrument whose SFZ the key names, or "".
std::string idDoSfz(const std::string &chave) {
    // Only SFZ keys yield an id, so holds and read counts leave samples and the catalogue alone:
    // "assets/sons/t/piano.sfz" gives "piano".
    if (!chave.starts_with(kPasta) || !chave.ends_with(".sfz")) return "";
    return chave.substr(kPasta.size(), chave.size() - kPasta.size() - 4);
}

}  // namespace

BibliotecaDeTeste::BibliotecaDeTeste(std::vector<Instrumento> instrumentos) {
    nucleo::Json catalogo = nucleo::Json::array();
    for (const Instrumento &i : instrumentos) {
        catalogo.push_back({{"id", i.id}, {"name", i.nome}, {"url", "t/" + i.id + ".sfz"}});
        std::string sfz = "<group> ampeg_release=" + std::to_string(i.release) + "\n";
        if (!i.som.empty()) {
            sfz += "<region> sample=" + i.id + ".wav lokey=0 hikey=127 pitch_keycenter=60\n";
            assets_[std::string(kPasta) + i.id + ".wav"] = i.som;
        }
        // Skipped when the instrument brings its own sound. Otherwise zone z sits on key 36 + z,
        // so three zones take keys 36 to 38.
        for (int z = 0; i.som.empty() && z < i.zonas; ++z) {
            const std::string amostra = i.id + "_" + std::to_string(z) + ".wav";
            sfz += "<region> sample=" + amostra + " key=" + std::to_string(36 + z) + "\n";
            // The frames are split by integer division, 1000 over 3 zones giving 333 each, with a
            // floor of 2.
            assets_[std::string(kPasta) + amostra] = wavMudo(std::uint32_t(std::max(i.quadros / i.zonas, 2)));
        }
        assets_[chaveSfz(i.id)] = bytesDe(sfz);
    }
    assets_["assets/sons/catalogo.json"] = bytesDe(catalogo.dump());
    b.pastaAssets.reset();
    // The reader captures this, so the object must stay at the address where it was built.
    b.lerAsset = [this](const std::string &chave) { return ler(chave); };
    esperar(b.init());
}

nucleo::Tarefa<std::vector<std::uint8_t>> BibliotecaDeTeste::ler(const std::string &chave) {
    nucleo::Promessa<std::vector<std::uint8_t>> p;
    const auto it = assets_.find(chave);
    const std::string id = idDoSfz(chave);
    // Noted before the outcome is decided, so held and failed loads count too.
    if (!id.empty()) lidos_.push_back(id);
    if (it == assets_.end())
        p.falhar(std::make_exception_ptr(std::runtime_error("sem asset " + chave)));
    else if (segurados_.count(id))
        esperando_[id].push_back(p);
    else
        p.cumprir(it->second);
    return p.tarefa();
}

void BibliotecaDeTeste::segurar(const std::string &id) { segurados_.insert(id); }

void BibliotecaDeTeste::terminar(const std::string &id) {
    segurados_.erase(id);
    // The hold is lifted and the list emptied before any promise is settled, so a new load of the
    // same id started meanwhile is answered at once and cannot disturb this loop.
    for (auto &p : std::exchange(esperando_[id], {})) p.cumprir(assets_.at(chaveSfz(id)));
}

void BibliotecaDeTeste::falhar(const std::string &id, const std::string &mensagem) {
    // Only the loads already waiting fail; with the hold gone, later ones succeed.
    segurados_.erase(id);
    for (auto &p : std::exchange(esperando_[id], {})) p.falhar(std::make_exception_ptr(std::runtime_error(mensagem)));
}

int BibliotecaDeTeste::leituras(const std::string &id) const {
    return int(std::count(lidos_.begin(), lidos_.end(), id));
}

}  // namespace apoio
