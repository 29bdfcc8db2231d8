#pragma once

// SoundFont 2 and 3 fonts: RIFF structure, the preset/instrument/zone/sample
// tables, preset lookup, sample data and the conversion of a preset into
// regions. Opened from bytes in memory (no copy) or from a file read by
// random access, so only the tables and the samples asked for are read.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "regiao.h"

namespace formatos {

// Random access to the bytes of a font.
class LeitorBytes {
public:
    virtual ~LeitorBytes() = default;
    virtual std::uint64_t tamanho() const = 0;
    // Up to n bytes at offset, fewer at the end of the data. The view may point
    // into area and then lives as long as area is not touched again.
    virtual std::span<const std::uint8_t> ler(std::uint64_t offset, std::size_t n, std::vector<std::uint8_t> &area) = 0;
    // Up to destino.size() bytes at offset copied into destino; how many were.
    virtual std::size_t lerEm(std::uint64_t offset, std::span<std::uint8_t> destino);
    // Releases what the reader holds open; further reads are a caller error.
    virtual void fechar() {}
};

struct PresetSf {
    std::string nome;
    int banco = 0;
    int programa = 0;
    int bagIni = 0;
    int bagFim = 0;
    bool operator==(const PresetSf &) const = default;
};

struct SampleSf {
    std::string nome;
    std::uint32_t inicio = 0;
    std::uint32_t termino = 0;
    std::uint32_t loopInicio = 0;
    std::uint32_t loopFim = 0;
    std::uint32_t taxa = 0;
    std::uint8_t notaRaiz = 0;
    std::int8_t correcao = 0;
    std::uint16_t tipo = 0;

    // SF3: the bytes inicio..termino of the smpl data hold one encoded file.
    bool comprimido() const { return (tipo & 0x10) != 0; }
};

class SoundFont {
public:
    // The caller keeps the bytes alive as long as the font.
    explicit SoundFont(std::span<const std::uint8_t> bytes);
    explicit SoundFont(std::unique_ptr<LeitorBytes> leitor);
    // Errors of the file system pass on as std::system_error.
    static SoundFont arquivo(const std::string &caminho);

    SoundFont(SoundFont &&) noexcept;
    SoundFont &operator=(SoundFont &&) noexcept;
    ~SoundFont();

    void fechar();

    const std::string &nome() const { return nome_; }
    bool comprimido() const { return comprimido_; }
    // Sorted by bank, then program.
    const std::vector<PresetSf> &presets() const { return presets_; }
    // Every shdr record in file order, the terminal one included.
    const std::vector<SampleSf> &samples() const { return samples_; }
    std::uint64_t smplInicio() const { return smplInicio_; }

    std::optional<PresetSf> achar(int banco, int programa) const;

    // Frames of an uncompressed sample, cut at the end of the smpl data.
    std::size_t quadrosDe(std::size_t indice) const;
    // Its first frames into destino, as many as both hold; how many were read.
    std::size_t pcmEm(std::size_t indice, std::span<std::int16_t> destino);
    // 16-bit frames of an uncompressed sample, cut at the end of the smpl data.
    std::vector<std::int16_t> pcmDe(std::size_t indice);
    // The encoded bytes of a compressed sample, cut at the end of the smpl data.
    std::vector<std::uint8_t> dadosComprimidos(std::size_t indice);

    // At most kMaxRegioes regions, in preset-zone then instrument-zone order.
    // Fails with ErroFormato when the preset asks for far more zones,
    // generators and modulators than any real font holds.
    std::vector<Regiao> regioes(const PresetSf &preset) const;

    struct Modulador {
        std::uint16_t src = 0;
        std::uint16_t dest = 0;
        std::uint16_t amtSrc = 0;
        std::uint16_t transform = 0;
        int amount = 0;
        bool identico(const Modulador &o) const {
            return src == o.src && dest == o.dest && amtSrc == o.amtSrc && transform == o.transform;
        }
    };
    struct Gerador {
        std::uint16_t operador = 0;
        std::int16_t valor = 0;  // low byte, high byte for ranges
    };

    // The zone tables as read, for tools that rewrite a font: where each bag's
    // generators and modulators start, where each instrument's bags start.
    struct Tabelas {
        const std::vector<int> &pbag;
        const std::vector<int> &pbagM;
        const std::vector<Gerador> &pgen;
        const std::vector<Modulador> &pmod;
        const std::vector<int> &inst;
        const std::vector<int> &ibag;
        const std::vector<int> &ibagM;
        const std::vector<Gerador> &igen;
        const std::vector<Modulador> &imod;
    };
    Tabelas tabelas() const { return {pbag_, pbagM_, pgen_, pmod_, inst_, ibag_, ibagM_, igen_, imod_}; }

private:
    void abrir();
    std::vector<std::uint8_t> lerFaixa(std::uint64_t inicio, std::uint64_t fim);

    std::unique_ptr<LeitorBytes> leitor_;
    std::string nome_ = "SoundFont";
    bool comprimido_ = false;
    std::vector<PresetSf> presets_;
    std::vector<SampleSf> samples_;
    std::vector<int> pbag_, pbagM_, ibag_, ibagM_, inst_;
    std::vector<Gerador> pgen_, igen_;
    std::vector<Modulador> pmod_, imod_;
    std::uint64_t smplInicio_ = 0;
    std::uint64_t smplTamanho_ = 0;
};

}  // namespace formatos
