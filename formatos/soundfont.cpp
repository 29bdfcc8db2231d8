/*
 * Reads a SoundFont, a RIFF file of form sfbk, from a memory span or a file behind one byte-reader
 * interface. Every constructor ends in abrir, which checks the header, walks the chunks into a map
 * of positions, then parses the tables into vectors and builds a sorted preset list. Sample data
 * is not loaded at that point: only the position and size of the smpl chunk are kept, and later
 * calls read from it through the same reader. The reader therefore has to stay open for as long as
 * sample data is wanted, while the parsed tables no longer depend on it.
 */
#include "soundfont.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <map>
#include <system_error>

#include "erro.h"

namespace formatos {
namespace {

// Bag, generator and modulator indices are 16-bit in the file, so no table
// can usefully hold more records than this; the cap also bounds what a
// hostile font can make us allocate.
constexpr std::size_t kMaxRegistros = 65536;
// RIFF > LIST > chunk is all a font needs; deeper nesting is not followed.
constexpr int kMaxProfundidade = 8;
// Chunk headers read while walking; real fonts have a few dozen.
constexpr int kMaxBlocos = 100000;

// Holds a view, not a copy, so the caller's bytes must outlive the reader. ler returns a slice of
// that view and leaves the scratch vector untouched.
class LeitorMemoria final : public LeitorBytes {
public:
    explicit LeitorMemoria(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t tamanho() const override { return bytes_.size(); }
    std::span<const std::uint8_t> ler(std::uint64_t offset, std::size_t n, std::vector<std::uint8_t> &) override {
        if (offset >= bytes_.size()) return {};
        // The check above keeps this subtraction from wrapping. With 100 bytes, a read of 8 at
        // offset 96 yields 4.
        return bytes_.subspan(static_cast<std::size_t>(offset), std::min<std::uint64_t>(n, bytes_.size() - offset));
    }

private:
    std::span<const std::uint8_t> bytes_;
};

// Takes the cause from errno, so nothing that may change errno can run between the failed call and
// this one.
[[noreturn]] void erroDoSistema(const std::string &caminho) {
    throw std::system_error(errno, std::generic_category(), caminho);
}

class LeitorArquivo final : public LeitorBytes {
public:
    explicit LeitorArquivo(const std::string &caminho) : caminho_(caminho) {
        fd_ = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) erroDoSistema(caminho);
        struct stat st {};
        if (::fstat(fd_, &st) != 0) {
            // Closing can overwrite errno, so the fstat error is saved and put back before
            // throwing.
            const int e = errno;
            fechar();
            errno = e;
            erroDoSistema(caminho);
        }
        tamanho_ = static_cast<std::uint64_t>(st.st_size);
    }
    ~LeitorArquivo() override { fechar(); }

    std::uint64_t tamanho() const override { return tamanho_; }

    // The returned span points into area and goes stale once the caller reuses area for another
    // read.
    std::span<const std::uint8_t> ler(std::uint64_t offset, std::size_t n, std::vector<std::uint8_t> &area) override {
        if (offset >= tamanho_) return {};
        area.resize(static_cast<std::size_t>(std::min<std::uint64_t>(n, tamanho_ - offset)));
        // The span's length is what was really read, which can be less than area's size if the
        // file shrank after opening.
        return {area.data(), lerEm(offset, area)};
    }

    // Reads at an explicit offset, so no file position is shared between calls. pread may deliver
    // less than asked, hence the loop; a short count is returned only when the data ends early.
    std::size_t lerEm(std::uint64_t offset, std::span<std::uint8_t> destino) override {
        if (offset >= tamanho_) return 0;
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(destino.size(), tamanho_ - offset));
        std::size_t lidos = 0;
        while (lidos < n) {
            const ssize_t r = ::pread(fd_, destino.data() + lidos, n - lidos, static_cast<off_t>(offset + lidos));
            if (r < 0) {
                if (errno == EINTR) continue;
                erroDoSistema(caminho_);
            }
            if (r == 0) break;
            lidos += static_cast<std::size_t>(r);
        }
        return lidos;
    }

    void fechar() override {
        if (fd_ >= 0) ::close(fd_);
        // Makes a second call harmless: the destructor also runs after an explicit fechar, and the
        // old number may by then belong to another open file.
        fd_ = -1;
    }

private:
    std::string caminho_;
    int fd_ = -1;
    std::uint64_t tamanho_ = 0;
};

std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t i) {
    // Little-endian: bytes 34 12 give 0x1234. Neither this nor u32 checks bounds, so callers pass
    // spans of known length.
    return static_cast<std::uint16_t>(b[i] | (b[i + 1] << 8));
}

std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t i) {
    // Widened before shifting, since a byte promoted to int would reach the sign bit when shifted
    // by 24.
    return static_cast<std::uint32_t>(b[i]) | (static_cast<std::uint32_t>(b[i + 1]) << 8) |
           (static_cast<std::uint32_t>(b[i + 2]) << 16) | (static_cast<std::uint32_t>(b[i + 3]) << 24);
}

// Latin-1 bytes up to the first zero, trimmed, as UTF-8.
std::string texto(std::span<const std::uint8_t> b) {
    const auto zero = std::find(b.begin(), b.end(), 0);
    b = b.first(static_cast<std::size_t>(zero - b.begin()));
    const auto branco = [](std::uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x85 || c == 0xA0; };
    while (!b.empty() && branco(b.front())) b = b.subspan(1);
    while (!b.empty() && branco(b.back())) b = b.first(b.size() - 1);
    std::string s;
    for (std::uint8_t c : b) {
        if (c < 0x80) {
            s += static_cast<char>(c);
        } else {
            // Every Latin-1 byte from 0x80 up becomes two UTF-8 bytes: 0xE9 gives 0xC0|3 = 0xC3,
            // then 0x80|0x29 = 0xA9.
            s += static_cast<char>(0xC0 | (c >> 6));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return s;
}

// Payload of a chunk: absolute offset just past the 8-byte header, and a size already clipped to
// the enclosing range.
struct Bloco {
    std::uint64_t inicio = 0;
    std::uint64_t tamanho = 0;
};

class Mapa {
public:
    Mapa(LeitorBytes &leitor) : leitor_(leitor) {}

    // Walks the chunks in [a, b), recursing into lists. Each level has its own area, but blocos_
    // counts headers across all levels, so nesting cannot escape the limit.
    void percorrer(std::uint64_t a, std::uint64_t b, int profundidade) {
        std::vector<std::uint8_t> area;
        while (a + 8 <= b && blocos_ < kMaxBlocos) {
            ++blocos_;
            const auto cab = leitor_.ler(a, 8, area);
            if (cab.size() < 8) return;
            const std::string id(cab.begin(), cab.begin() + 4);
            const std::uint64_t tamanho = u32(cab, 4);
            if (id == "LIST" || id == "RIFF") {
                // Skips the header and the 4-byte list type. The end is clipped to the parent's,
                // so a list cannot claim bytes outside it. A list nested too deep is stepped over
                // whole.
                if (profundidade < kMaxProfundidade) percorrer(a + 12, std::min(b, a + 8 + tamanho), profundidade + 1);
            } else if (querido(id)) {
                // A repeated id replaces the earlier entry. A chunk declaring 1000 bytes with 100
                // left is kept as 100.
                blocos[id] = {a + 8, std::min(tamanho, b - a - 8)};
            }
            // Uses the declared size, not the clipped one, so an overlong chunk pushes a past b
            // and ends the loop. The 64-bit sum cannot wrap with a 32-bit size.
            a += 8 + tamanho;
            // Some writers leave out the pad byte after an odd chunk: skip it only
            // when it is there, i.e. zero.
            if ((tamanho & 1) != 0 && a < b) {
                const auto pad = leitor_.ler(a, 1, area);
                if (!pad.empty() && pad[0] == 0) ++a;
            }
        }
    }

    std::map<std::string, Bloco> blocos;

private:
    // Only the chunks the reader uses are kept, so a file of many tiny chunks
    // cannot grow the map.
    static bool querido(const std::string &id) {
        static const char *const kIds[] = {"phdr", "pbag", "pmod", "pgen", "inst", "ibag",
                                           "imod", "igen", "shdr", "smpl", "INAM"};
        return std::any_of(std::begin(kIds), std::end(kIds), [&](const char *k) { return id == k; });
    }

    LeitorBytes &leitor_;
    int blocos_ = 0;
};

// Parses whole records of one table; a missing chunk gives none.
template <typename Registro>
std::vector<Registro> tabela(LeitorBytes &leitor, const Mapa &mapa, const char *id, std::size_t tamanhoRegistro,
                             Registro (*ler)(std::span<const std::uint8_t>)) {
    std::vector<Registro> saida;
    const auto it = mapa.blocos.find(id);
    if (it == mapa.blocos.end()) return saida;
    const std::uint64_t n = std::min<std::uint64_t>(it->second.tamanho, kMaxRegistros * tamanhoRegistro);
    std::vector<std::uint8_t> area;
    const auto dados = leitor.ler(it->second.inicio, static_cast<std::size_t>(n), area);
    // A partial record at the end is dropped: 100 bytes of 38-byte records give 2.
    for (std::size_t i = 0; i + tamanhoRegistro <= dados.size(); i += tamanhoRegistro) {
        saida.push_back(ler(dados.subspan(i, tamanhoRegistro)));
    }
    return saida;
}

// bag is the index of the preset's first bag; the following record's bag marks the end.
struct Phdr {
    std::string nome;
    int programa, banco, bag;
};

Phdr lerPhdr(std::span<const std::uint8_t> r) { return {texto(r.first(20)), u16(r, 20), u16(r, 22), u16(r, 24)}; }
// A bag record is a pair of 16-bit indices. The two readers below split it, so the same chunk is
// parsed twice into parallel vectors.
int lerBagGerador(std::span<const std::uint8_t> r) { return u16(r, 0); }
int lerBagModulador(std::span<const std::uint8_t> r) { return u16(r, 2); }
int lerInst(std::span<const std::uint8_t> r) { return u16(r, 20); }

SoundFont::Gerador lerGerador(std::span<const std::uint8_t> r) {
    // The amount is signed: 0xFFFF becomes -1.
    return {u16(r, 0), static_cast<std::int16_t>(u16(r, 2))};
}

SoundFont::Modulador lerModulador(std::span<const std::uint8_t> r) {
    // The signed amount sits at byte 4 in the file but comes last in the struct, so the offsets
    // are out of order here.
    return {u16(r, 0), u16(r, 2), u16(r, 6), u16(r, 8), static_cast<std::int16_t>(u16(r, 4))};
}

SampleSf lerSample(std::span<const std::uint8_t> r) {
    return {texto(r.first(20)), u32(r, 20), u32(r, 24), u32(r, 28),
            u32(r, 32),         u32(r, 36), r[40],      static_cast<std::int8_t>(r[41]),
            u16(r, 44)};
}

}  // namespace

// Fallback built on ler, at the cost of a copy. LeitorArquivo overrides it to read straight into
// the destination.
std::size_t LeitorBytes::lerEm(std::uint64_t offset, std::span<std::uint8_t> destino) {
    std::vector<std::uint8_t> area;
    const auto dados = ler(offset, destino.size(), area);
    std::copy(dados.begin(), dados.end(), destino.begin());
    return dados.size();
}

SoundFont::SoundFont(std::span<const std::uint8_t> bytes) : leitor_(std::make_unique<LeitorMemoria>(bytes)) { abrir(); }

SoundFont::SoundFont(std::unique_ptr<LeitorBytes> leitor) : leitor_(std::move(leitor)) { abrir(); }

SoundFont SoundFont::arquivo(const std::string &caminho) { return SoundFont(std::make_unique<LeitorArquivo>(caminho)); }

SoundFont::SoundFont(SoundFont &&) noexcept = default;
SoundFont &SoundFont::operator=(SoundFont &&) noexcept = default;
SoundFont::~SoundFont() = default;

void SoundFont::fechar() {
    // A moved-from object has a null leitor_.
    if (leitor_) leitor_->fechar();
}

void SoundFont::abrir() {
    LeitorBytes &leitor = *leitor_;
    const std::uint64_t total = leitor.tamanho();
    if (total < 12) throw ErroFormato("não é um SoundFont (arquivo curto demais)");
    std::vector<std::uint8_t> area;
    const auto cab = leitor.ler(0, 12, area);
    // The size test must come first, since the comparisons read all 12 bytes. The RIFF size in
    // bytes 4 to 7 is ignored in favour of the real total.
    if (cab.size() < 12 || std::memcmp(cab.data(), "RIFF", 4) != 0 || std::memcmp(cab.data() + 8, "sfbk", 4) != 0) {
        throw ErroFormato("não é um SoundFont (RIFF/sfbk)");
    }
    Mapa mapa(leitor);
    mapa.percorrer(12, total, 0);
    // pmod, imod and INAM may be absent; they just leave their tables or the name empty.
    for (const char *id : {"phdr", "pbag", "pgen", "inst", "ibag", "igen", "shdr", "smpl"}) {
        if (!mapa.blocos.contains(id)) throw ErroFormato(std::string("SoundFont sem o bloco ") + id);
    }
    if (const auto inam = mapa.blocos.find("INAM"); inam != mapa.blocos.end()) {
        const auto dados = leitor.ler(
            inam->second.inicio, static_cast<std::size_t>(std::min<std::uint64_t>(inam->second.tamanho, 65536)), area);
        nome_ = texto(dados);
    }
    smplInicio_ = mapa.blocos["smpl"].inicio;
    smplTamanho_ = mapa.blocos["smpl"].tamanho;

    const auto phdr = tabela(leitor, mapa, "phdr", 38, lerPhdr);
    pbag_ = tabela(leitor, mapa, "pbag", 4, lerBagGerador);
    pbagM_ = tabela(leitor, mapa, "pbag", 4, lerBagModulador);
    ibag_ = tabela(leitor, mapa, "ibag", 4, lerBagGerador);
    ibagM_ = tabela(leitor, mapa, "ibag", 4, lerBagModulador);
    inst_ = tabela(leitor, mapa, "inst", 22, lerInst);
    pgen_ = tabela(leitor, mapa, "pgen", 4, lerGerador);
    igen_ = tabela(leitor, mapa, "igen", 4, lerGerador);
    pmod_ = tabela(leitor, mapa, "pmod", 10, lerModulador);
    imod_ = tabela(leitor, mapa, "imod", 10, lerModulador);
    samples_ = tabela(leitor, mapa, "shdr", 46, lerSample);

    // The last header only supplies an end: bags 0, 3, 7 make two presets, [0, 3) and [3, 7).
    // Writing i + 1 also copes with an empty table, where size() - 1 would wrap.
    for (std::size_t i = 0; i + 1 < phdr.size(); ++i) {
        presets_.push_back({phdr[i].nome, phdr[i].banco, phdr[i].programa, phdr[i].bag, phdr[i + 1].bag});
    }
    // Stable, so among presets with equal bank and program, achar returns the one that came first
    // in the file.
    std::stable_sort(presets_.begin(), presets_.end(), [](const PresetSf &a, const PresetSf &b) {
        return a.banco != b.banco ? a.banco < b.banco : a.programa < b.programa;
    });
    comprimido_ = std::any_of(samples_.begin(), samples_.end(), [](const SampleSf &s) { return s.comprimido(); });
}

std::optional<PresetSf> SoundFont::achar(int banco, int programa) const {
    for (const auto &p : presets_) {
        if (p.banco == banco && p.programa == programa) return p;
    }
    return std::nullopt;
}

// Offsets are bytes relative to the start of smpl. Clipping the end keeps reads out of whatever
// follows the chunk.
std::vector<std::uint8_t> SoundFont::lerFaixa(std::uint64_t inicio, std::uint64_t fim) {
    fim = std::min(fim, smplTamanho_);
    if (inicio >= fim) return {};
    std::vector<std::uint8_t> area;
    const auto dados = leitor_->ler(smplInicio_ + inicio, static_cast<std::size_t>(fim - inicio), area);
    return {dados.begin(), dados.end()};
}

// Frames really available for a sample, in 16-bit units; 0 for a bad index or an empty or reversed
// range. With 101 bytes of smpl, start 40 and end 60, the bytes run from 80 to min(120, 80 + 20) =
// 100, giving 10 frames. The inner min stops the subtraction wrapping when the start lies past the
// chunk.
std::size_t SoundFont::quadrosDe(std::size_t indice) const {
    if (indice >= samples_.size()) return 0;
    const SampleSf &s = samples_[indice];
    const std::uint64_t inicio = 2ull * s.inicio;
    const std::uint64_t fim =
        std::min<std::uint64_t>(2ull * s.termino, inicio + (smplTamanho_ - std::min(smplTamanho_, inicio)) / 2 * 2);
    return inicio < fim ? static_cast<std::size_t>(fim - inicio) / 2 : 0;
}

// Fills at most destino.size() frames and returns how many were written; half a frame from a short
// read is not counted.
std::size_t SoundFont::pcmEm(std::size_t indice, std::span<std::int16_t> destino) {
    const std::size_t n = std::min(destino.size(), quadrosDe(indice));
    if (n == 0) return 0;
    // Straight from the font into the frames: samples are little-endian like the machine.
    static_assert(std::endian::native == std::endian::little);
    const std::uint64_t inicio = smplInicio_ + 2ull * samples_[indice].inicio;
    return leitor_->lerEm(inicio, {reinterpret_cast<std::uint8_t *>(destino.data()), 2 * n}) / 2;
}

std::vector<std::int16_t> SoundFont::pcmDe(std::size_t indice) {
    std::vector<std::int16_t> pcm(quadrosDe(indice));
    // Sized for the expected frames first, then cut to those actually read.
    pcm.resize(pcmEm(indice, pcm));
    return pcm;
}

std::vector<std::uint8_t> SoundFont::dadosComprimidos(std::size_t indice) {
    if (indice >= samples_.size()) return {};
    // Here the sample's start and end are used directly as byte offsets, whereas the PCM path
    // doubles them.
    return lerFaixa(samples_[indice].inicio, samples_[indice].termino);
}

}  // namespace formatos
