/*
 * Checks NCW decoding from three sides: hand-built files with known sample values, damaged files
 * that must fail with an exact message, and random audio that is encoded, converted to WAV and
 * read back through libsndfile. Cases build bytes with the fixture, then go through ncwInfo and
 * ncwParaPcm for words, or ncwParaWav for a finished WAV file. The error cases depend on the order
 * of the reader's checks, because each damaged file must fail with one given text. They also patch
 * fixed byte positions, so they are tied to the layout the fixture writes: a 120-byte header, the
 * block table, then the data.
 */
#include "ncw.h"
#include "erro.h"
#include "ncw_fixture.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <bit>
#include <cstring>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

namespace ncw = formatos::ncw;
using formatos::ErroFormato;
using namespace teste;

// Parses the header and decodes with it from the same bytes. The result is one 32-bit word per
// sample, interleaved by channel and sign-extended, so tests compare negative values as wrapped
// unsigned numbers.
Palavras decodificar(const Bytes &b) { return ncw::ncwParaPcm(b, ncw::ncwInfo(b)).amostras; }

// Turns a thrown ErroFormato into its text so that error cases compare strings. Success gives the
// marker "(sem erro)", which lets one EXPECT_EQ cover both outcomes. Another exception type is not
// caught and fails the test.
std::string erroDe(const std::function<void()> &f) {
    try {
        f();
    } catch (const ErroFormato &e) {
        return e.what();
    }
    return "(sem erro)";
}

// ---- The format's own cases ----

TEST(Ncw, ValoresDeUmBloco) {
    // The stored deltas are 1, 2, 3 and so on. The first output is the base itself and each delta
    // is added after it: 100, 100+1, 101+2, 103+3. Only 4 frames are declared, so the other values
    // of the 512-frame block must be dropped.
    Palavras rampa(kBloco);
    for (std::uint32_t l = 0; l < kBloco; ++l) rampa[l] = l + 1;
    Canal d;
    d.largura = 12;
    d.base = 100;
    d.valores = rampa;
    EXPECT_EQ(Palavras(decodificar(arquivo(1, 16, 4, {{0, {d}}}))), (Palavras{100, 101, 103, 106}));

    struct Caso {
        const char *nome;
        int bits;
        // The sign selects the coding: positive is deltas of that many bits, negative is raw
        // samples of that many bits, and 0 is raw samples at the file's own size.
        std::int16_t largura;
        std::uint32_t valor;
        std::int32_t esperado;
        std::size_t bytesDoBloco;
    };
    // Raw values are sign-extended from their stored width: 0b0111 in 4 bits is 7, 0b1000 is -8,
    // and a single 1 bit is -1. A channel's block takes 16 bytes of header plus 512 values, which
    // is 64 bytes per bit of width: 12 bits give 16 + 768.
    const Caso casos[] = {
        {"1 bit, 1", 16, -1, 1, -1, 16 + 64},
        {"4 bits, 0b0111", 16, -4, 0b0111, 7, 16 + 256},
        {"4 bits, 0b1000", 16, -4, 0b1000, -8, 16 + 256},
        {"largura 0, 16 bits", 16, 0, 0x8000, -32768, 16 + 1024},
        {"12 bits", 16, -12, 0x800, -2048, 16 + 768},
        {"24 bits", 24, 0, 0x7FFFFF, 0x7FFFFF, 16 + 1536},
        {"32 bits", 32, -32, 0x80000000, std::numeric_limits<std::int32_t>::min(), 16 + 2048},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        Canal r;
        r.largura = c.largura;
        r.base = 999;  // unused in raw mode
        std::fill(r.valores.begin(), r.valores.end(), c.valor);
        const Bytes f = arquivo(1, c.bits, kBloco, {{0, {r}}});
        // The 8 bytes are the block table of a one-block file: the offset of block 0 and the
        // sentinel that ends the data, 4 bytes each.
        EXPECT_EQ(f.size(), ncw::kCabecalho + 8 + c.bytesDoBloco);
        const Palavras p = decodificar(f);
        ASSERT_EQ(p.size(), kBloco);
        // Checking the first and the last sample of the block catches a bit reader that drifts
        // along the way.
        EXPECT_EQ(std::int32_t(p[0]), c.esperado);
        EXPECT_EQ(std::int32_t(p[511]), c.esperado);
    }

    // Deltas of width 1 and 32, wrapping around.
    Canal um;
    // A 1-bit delta can only be 0 or -1, so a stored 1 counts down. From base 5 the second sample
    // is 4, and the last is 5 - 511 = -506, held as an unsigned word.
    um.largura = 1;
    um.base = 5;
    std::fill(um.valores.begin(), um.valores.end(), 1u);
    const Palavras desce = decodificar(arquivo(1, 16, kBloco, {{0, {um}}}));
    EXPECT_EQ(desce[1], 4u);
    EXPECT_EQ(desce[511], std::uint32_t(5 - 511));
    Canal largo;
    largo.largura = 32;
    // Sums are taken modulo 2^32: 0xFFFFFFFF + 0x80000001 leaves 0x80000000, and adding 0x80000001
    // again leaves 1.
    largo.base = 0xFFFFFFFF;
    std::fill(largo.valores.begin(), largo.valores.end(), 0x80000001u);
    const Palavras voltas = decodificar(arquivo(1, 32, 3, {{0, {largo}}}));
    EXPECT_EQ(voltas, (Palavras{0xFFFFFFFF, 0x80000000, 1}));
}

TEST(Ncw, MidSideEStereo) {
    // Block flag 1 marks mid/side: left is mid plus side and right is mid minus side, so 10 and 3
    // become 13 and 7.
    Canal meio = bruto(Palavras{10}, 0), lado = bruto(Palavras{3}, 0);
    const Palavras p = decodificar(arquivo(2, 16, 1, {{1, {meio, lado}}}));
    EXPECT_EQ(p, (Palavras{13, 7}));

    // 1000 frames need two blocks, so the last frame comes from the partly used second one. Output
    // is interleaved, which puts frame 999 at words 1998 (left) and 1999 (right).
    const std::vector<Palavras> canais = {Palavras(1000, 1), Palavras(1000, 2)};
    const Bytes f = codificar(canais, 16, [](auto a) { return bruto(a, 0); });
    const auto pcm = ncw::ncwParaPcm(f, ncw::ncwInfo(f));
    ASSERT_EQ(pcm.amostras.size(), 2000u);
    EXPECT_EQ(pcm.amostras[1998], 1u);
    EXPECT_EQ(pcm.amostras[1999], 2u);
    EXPECT_FALSE(pcm.flutuante);
}

TEST(Ncw, ArquivoVazioEOitoBits) {
    // Zero frames is a valid file. The WAV is then just its 44-byte header, with a RIFF size of 44
    // - 8 = 36 and a data size of 0.
    const Bytes vazio = arquivo(1, 16, 0, {});
    const auto pcm = ncw::ncwParaPcm(vazio, ncw::ncwInfo(vazio));
    EXPECT_TRUE(pcm.amostras.empty());
    EXPECT_FALSE(pcm.flutuante);
    const Bytes wav = ncw::ncwParaWav(vazio);
    ASSERT_EQ(wav.size(), 44u);
    EXPECT_EQ(de32(wav, 4), 36u);
    EXPECT_EQ(de32(wav, 40), 0u);

    // NCW keeps 8-bit samples signed while WAV stores them unsigned with 128 as the midpoint, so
    // 0x80 (-128) must come out as 0 and 0x7F (127) as 255.
    const Bytes oito = ncw::ncwParaWav(arquivo(1, 8, 2, {{0, {bruto(Palavras{0x80, 0x7F}, 0)}}}));
    ASSERT_EQ(oito.size(), 46u);
    EXPECT_EQ(oito[44], 0);
    EXPECT_EQ(oito[45], 255);
}

// ---- Header and block checks ----

// Stereo, 16 bits, 1000 frames in two blocks of deltas of width 16: the table
// at 120, the data at 132, block 0's second channel at 132 + 16 + 1024.
Bytes valido() {
    // The first channel rises by 7 per frame and the second falls by 1, so both signs of delta
    // occur and all fit in 16 bits. The length of 1000 is not a multiple of 512, which leaves the
    // last block partly used.
    std::vector<Palavras> canais(2, Palavras(1000));
    for (std::uint32_t i = 0; i < 1000; ++i) {
        canais[0][i] = i * 7;
        canais[1][i] = std::uint32_t(-std::int32_t(i));
    }
    return codificar(canais, 16, [](auto a) { return delta(a, 16); });
}

// One block of a stereo file whose first channel leaves fewer than 16 bytes.
Bytes cortadoNoCanal1() {
    // Width -3 takes 16 + 3 * 64 = 208 bytes. Growing the block to 210 keeps it above the 160
    // bytes two channels need at least, so the block passes the size check and fails only when
    // channel 1 finds 2 bytes where its header should be.
    Bytes bl = bytesDoBloco({0, {bruto(Palavras{}, -3)}}, 16);
    bl.resize(210, 0);
    return arquivoDeBlocos(2, 16, 10, {bl});
}

// 600 frames need two blocks, each with its own flags. Flag 2 marks floating point, so callers can
// make the blocks agree or differ.
Bytes blocos32(std::uint16_t primeiro, std::uint16_t segundo) {
    return arquivo(1, 32, 600, {{primeiro, {bruto(Palavras{}, 0)}}, {segundo, {bruto(Palavras{}, 0)}}});
}

TEST(Ncw, ChecagensComTextoExato) {
    using Mudanca = std::function<void(Bytes &)>;
    struct Caso {
        Mudanca mudar;
        const char *erro;
    };
    // Total size of the data, read from the header of an untouched file. Setting block 1's offset
    // to it makes that block empty.
    const std::uint32_t tamDados = de32(valido(), 28);
    // Each entry breaks one thing in a fresh valido(). Header fields sit at 8 (channels), 10
    // (bits), 12 (rate), 16 (frames), 20 (table offset), 24 (data offset) and 28 (data size); in
    // the first block the width is at 140 and the flags at 142. For 0xFFFFFFFF frames the table
    // needs 8388608 blocks plus the sentinel, 8388609 entries or 33554436 bytes. Width 17 needs 17
    // * 64 = 1088 bytes where block 0 has 1024 left.
    const Caso casos[] = {
        {[](Bytes &b) { b.resize(119); }, "NCW: arquivo curto (119 bytes, o cabeçalho tem 120)"},
        {[](Bytes &b) { b[0] = 0; }, "NCW: assinatura desconhecida"},
        {[](Bytes &b) { b[4] = 0x32; }, "NCW: assinatura desconhecida"},
        {[](Bytes &b) { poe16(b, 8, 0); }, "NCW: 0 canais"},
        {[](Bytes &b) { poe16(b, 8, 33); }, "NCW: 33 canais"},
        {[](Bytes &b) { poe16(b, 10, 12); }, "NCW: 12 bits por amostra"},
        {[](Bytes &b) { poe32(b, 12, 0); }, "NCW: taxa 0 Hz inválida"},
        {[](Bytes &b) { poe32(b, 12, 384001); }, "NCW: taxa 384001 Hz inválida"},
        {[](Bytes &b) { poe32(b, 20, 119); }, "NCW: a tabela de blocos invade o cabeçalho"},
        {[](Bytes &b) { poe32(b, 20, 133); }, "NCW: os dados começam antes da tabela de blocos"},
        {[](Bytes &b) { poe32(b, 24, 136); }, "NCW: tabela de 16 bytes para 3 entradas (esperava 12)"},
        {[](Bytes &b) { poe32(b, 16, 0xFFFFFFFF); },
         "NCW: tabela de 12 bytes para 8388609 entradas (esperava 33554436)"},
        {[](Bytes &b) { poe32(b, 28, de32(b, 28) + 10); }, "NCW: dados truncados (faltam 10 bytes)"},
        {[](Bytes &b) { poe32(b, 120, 4); }, "NCW: o primeiro bloco não começa em zero"},
        {[](Bytes &b) { poe32(b, 128, de32(b, 28) - 1); }, "NCW: sentinela da tabela difere do tamanho dos dados"},
        {[](Bytes &b) { poe32(b, 124, de32(b, 28) + 1); }, "NCW: offsets de bloco fora de ordem"},
        {[](Bytes &b) { poe32(b, 124, 100); }, "NCW: bloco 0 menor que o mínimo do canal (100 bytes)"},
        {[=](Bytes &b) { poe32(b, 124, tamDados); }, "NCW: bloco 1 menor que o mínimo do canal (0 bytes)"},
        {[](Bytes &b) { b[132] = 0; }, "NCW: bloco 0 sem assinatura no canal 0"},
        {[](Bytes &b) { b[132 + 16 + 1024 + 3] = 0; }, "NCW: bloco 0 sem assinatura no canal 1"},
        {[](Bytes &b) { poe16(b, 140, 33); }, "NCW: largura 33 bits no bloco 0"},
        {[](Bytes &b) { poe16(b, 140, std::uint16_t(-40)); }, "NCW: largura -40 bits no bloco 0"},
        {[](Bytes &b) { poe16(b, 140, 0x8000); }, "NCW: largura -32768 bits no bloco 0"},
        {[](Bytes &b) { poe16(b, 132 + 16 + 1024 + 8, 17); }, "NCW: corpo do bloco passa do limite (1088 bytes)"},
        {[](Bytes &b) { poe16(b, 142, 2); }, "NCW: ponto flutuante com 16 bits por amostra"},
        {[](Bytes &b) {
             // Replaces the whole buffer, because the error needs a mono file whose block carries
             // the mid/side flag.
             b = arquivo(1, 16, 1, {{1, {bruto(Palavras{}, 0)}}});
         },
         "NCW: mid/side com 1 canais"},
        {[](Bytes &b) { b = cortadoNoCanal1(); }, "NCW: bloco 0 cortado no canal 1"},
        {[](Bytes &b) { b = blocos32(2, 0); }, "NCW: o bloco 1 discorda dos anteriores sobre ponto flutuante"},
        {[](Bytes &b) { b = blocos32(0, 2); }, "NCW: o bloco 1 discorda dos anteriores sobre ponto flutuante"},
        // A header claiming 2^32 - 1 frames, in a file of 120 bytes.
        {[](Bytes &b) {
             // The table size here agrees with the frame count, so the header contradicts only the
             // real length of the file, and that comparison has to reject it.
             b.resize(120);
             poe32(b, 16, 0xFFFFFFFF);
             poe32(b, 24, 120 + 33554436);
             poe32(b, 28, 0);
         },
         "NCW: dados truncados (faltam 33554436 bytes)"},
    };
    // The unbroken files must convert first; otherwise a message below could come from the fixture
    // and not from the change. The second one shows that two floating-point blocks are accepted
    // when they agree.
    EXPECT_EQ(erroDe([] { ncw::ncwParaWav(valido()); }), "(sem erro)");
    EXPECT_EQ(erroDe([] { ncw::ncwParaWav(blocos32(2, 2)); }), "(sem erro)");
    for (const auto &c : casos) {
        Bytes b = valido();
        c.mudar(b);
        EXPECT_EQ(erroDe([&] { ncw::ncwParaWav(b); }), c.erro);
    }
    // The second signature is accepted as well.
    Bytes outra = valido();
    // Byte 4 tells the two accepted signatures apart; 0x32 in the same place is refused in the
    // table above.
    outra[4] = 0x30;
    EXPECT_EQ(ncw::ncwParaWav(outra), ncw::ncwParaWav(valido()));

    // A header handed in that does not fit the file is checked again.
    Bytes curto = valido();
    // The header is parsed while the file is whole and the file is cut afterwards. The data is two
    // blocks of two channels at 1040 bytes each, so the file has 132 + 4160 = 4292 bytes, and
    // cutting it to 200 leaves 4092 missing.
    ncw::Ncw info = ncw::ncwInfo(curto);
    curto.resize(200);
    EXPECT_EQ(erroDe([&] { ncw::ncwParaPcm(curto, info); }), "NCW: dados truncados (faltam 4092 bytes)");
}

// 32 channels at the smallest block size: one frame more than 2^24 makes the
// words 128 bytes and the WAV file 172 bytes larger than the limit. The blocks
// are never decoded, nothing that large is allocated.
TEST(Ncw, SaidaAlemDoLimite) {
    // Rounding up gives 32769 blocks: 32768 full ones and one more for the extra frame.
    const std::uint32_t quadros = (1u << 24) + 1, blocos = (quadros + kBloco - 1) / kBloco;
    Bytes b = arquivoDeBlocos(32, 32, quadros, {});
    // The fixture is given no blocks, so the data offset, data size and table are written by hand.
    // They must agree with each other, or an earlier header check would fail before the output
    // size is looked at. 2560 is 32 channels of 16 + 64 bytes.
    poe32(b, 24, 120 + 4 * (blocos + 1));
    poe32(b, 28, blocos * 2560);
    b.resize(120);
    // The loop runs to blocos inclusive because the last entry is the sentinel, which has to equal
    // the data size.
    for (std::uint32_t i = 0; i <= blocos; ++i) {
        b.resize(b.size() + 4);
        poe32(b, b.size() - 4, i * 2560);
    }
    // The block bytes are all zero and hold no signature, so getting the size message shows that
    // the output limit is checked before the blocks are.
    b.resize(b.size() + std::size_t(blocos) * 2560, 0);
    EXPECT_EQ(erroDe([&] { ncw::ncwParaPcm(b, ncw::ncwInfo(b)); }),
              "NCW: saída de 2147483776 bytes passa do limite de 2147483648");
    EXPECT_EQ(erroDe([&] { ncw::ncwParaWav(b); }), "NCW: saída de 2147483820 bytes passa do limite de 2147483648");
}

// ---- Round trips read back by libsndfile ----

struct Memoria {
    // A reference, not a copy: the bytes must outlive the open libsndfile handle.
    const Bytes &b;
    sf_count_t pos = 0;
};

// Callbacks that let libsndfile read from memory. Each gets the Memoria passed to sf_open_virtual
// as its last argument, and they capture nothing because the library takes plain function
// pointers.
SF_VIRTUAL_IO ioDeMemoria() {
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void *u) { return sf_count_t(static_cast<Memoria *>(u)->b.size()); };
    io.seek = [](sf_count_t off, int onde, void *u) {
        auto *m = static_cast<Memoria *>(u);
        const sf_count_t base = onde == SEEK_SET ? 0 : onde == SEEK_CUR ? m->pos : sf_count_t(m->b.size());
        // Keeping the position between 0 and the size means the read callback cannot compute a
        // negative byte count.
        m->pos = std::clamp<sf_count_t>(base + off, 0, sf_count_t(m->b.size()));
        return m->pos;
    };
    io.read = [](void *p, sf_count_t n, void *u) {
        auto *m = static_cast<Memoria *>(u);
        const sf_count_t k = std::min<sf_count_t>(n, sf_count_t(m->b.size()) - m->pos);
        std::memcpy(p, m->b.data() + m->pos, std::size_t(k));
        m->pos += k;
        return k;
    };
    // The handle is opened for reading only, so a write reports zero bytes.
    io.write = [](const void *, sf_count_t, void *) { return sf_count_t(0); };
    io.tell = [](void *u) { return static_cast<Memoria *>(u)->pos; };
    return io;
}

// The same samples read twice, as integers and as floats, so the caller can compare whichever form
// is exact for the format.
struct Lido {
    SF_INFO info{};
    std::vector<int> inteiros;
    std::vector<float> reais;
};

// Reads the whole file as int, rewinds, and reads it again as float. A failed open is reported and
// returns early, before the null handle could be used.
Lido lerComLibsndfile(const Bytes &wav) {
    Memoria m{wav};
    SF_VIRTUAL_IO io = ioDeMemoria();
    Lido l;
    SNDFILE *f = sf_open_virtual(&io, SFM_READ, &l.info, &m);
    EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
    if (!f) return l;
    const auto n = std::size_t(l.info.frames * l.info.channels);
    l.inteiros.resize(n);
    l.reais.resize(n);
    EXPECT_EQ(sf_read_int(f, l.inteiros.data(), sf_count_t(n)), sf_count_t(n));
    sf_seek(f, 0, SEEK_SET);
    EXPECT_EQ(sf_read_float(f, l.reais.data(), sf_count_t(n)), sf_count_t(n));
    sf_close(f);
    return l;
}

TEST(Ncw, IdaEVoltaPeloLibsndfile) {
    struct Caso {
        const char *nome;
        int canais, bits;
        bool flutuante, midSide;
        int largura;  // 0 raw, else deltas of this width
        std::uint32_t quadros;
    };
    // Delta widths are one bit more than the samples, since going from -32767 to 32767 is a step
    // of 65534 and needs 17 signed bits. The 32-bit case has no spare bit and relies on wrapping.
    // Lengths cover a partly filled last block, exactly three blocks (1536) and one frame past a
    // block (513).
    const Caso casos[] = {
        {"mono 16 deltas", 1, 16, false, false, 17, 1000},
        {"mono 8 bruto", 1, 8, false, false, 0, 700},
        {"estereo 24 bruto", 2, 24, false, false, 0, 1536},
        {"estereo 32 deltas com voltas", 2, 32, false, false, 32, 513},
        {"estereo flutuante", 2, 32, true, false, 0, 1000},
        {"mid/side 16", 2, 16, false, true, 17, 1000},
        {"mid/side flutuante", 2, 32, true, true, 0, 900},
        {"quatro canais 24 deltas", 4, 24, false, false, 25, 1100},
    };
    // A fixed seed makes a failing run repeatable.
    std::mt19937 gerador(7);
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // Stored channels, and what the file must sound like.
        std::vector<Palavras> guardados(std::size_t(c.canais), Palavras(c.quadros));
        // Mid/side halves the range so that mid plus side still fits the sample size: for 16 bits
        // the limit is 32768 / 2 - 1 = 16383, and two of those add up to 32766.
        const std::int64_t limite = (std::int64_t{1} << (c.bits - 1)) / (c.midSide ? 2 : 1) - 1;
        std::uniform_int_distribution<std::int64_t> inteiro(-limite, limite);
        std::uniform_real_distribution<float> real(-1.0f, 1.0f);
        for (auto &canal : guardados) {
            for (auto &v : canal)
                v = c.flutuante ? std::bit_cast<std::uint32_t>(real(gerador)) : std::uint32_t(inteiro(gerador));
        }
        std::vector<Palavras> ouvidos = guardados;
        if (c.midSide) {
            for (std::uint32_t q = 0; q < c.quadros; ++q) {
                const std::uint32_t m = guardados[0][q], s = guardados[1][q];
                if (c.flutuante) {
                    // The expected value is summed in double and rounded once to float. The
                    // comparison below is on bits, so the decoder must arrive at exactly the same
                    // rounding.
                    const double fm = std::bit_cast<float>(m), fs = std::bit_cast<float>(s);
                    ouvidos[0][q] = std::bit_cast<std::uint32_t>(float(fm + fs));
                    ouvidos[1][q] = std::bit_cast<std::uint32_t>(float(fm - fs));
                } else {
                    ouvidos[0][q] = m + s;
                    ouvidos[1][q] = m - s;
                }
            }
        }
        const int largura = c.largura;
        // The encoder is handed one channel's block at a time. In the flags, bit 0 is mid/side and
        // bit 1 is floating point.
        const Bytes f = codificar(
            guardados, c.bits, [largura](auto a) { return largura == 0 ? bruto(a, 0) : delta(a, largura); },
            std::uint16_t((c.midSide ? 1 : 0) | (c.flutuante ? 2 : 0)));
        const Bytes wav = ncw::ncwParaWav(f);
        const std::size_t dados = std::size_t(c.canais) * c.quadros * std::size_t(c.bits / 8);
        ASSERT_EQ(wav.size(), 44 + dados);
        EXPECT_EQ(de32(wav, 40), dados);

        const Lido l = lerComLibsndfile(wav);
        EXPECT_EQ(l.info.channels, c.canais);
        EXPECT_EQ(l.info.samplerate, 44100);
        ASSERT_EQ(l.info.frames, sf_count_t(c.quadros));
        const int subtipo = l.info.format & SF_FORMAT_SUBMASK;
        // Floating point is tested first because those cases also have 32 bits and would otherwise
        // be expected as integer PCM.
        const int esperado = c.flutuante    ? SF_FORMAT_FLOAT
                             : c.bits == 8  ? SF_FORMAT_PCM_U8
                             : c.bits == 16 ? SF_FORMAT_PCM_16
                             : c.bits == 24 ? SF_FORMAT_PCM_24
                                            : SF_FORMAT_PCM_32;
        EXPECT_EQ(subtipo, esperado);
        // Mismatches are counted and reported once, so a broken decoder does not print thousands
        // of failures.
        std::size_t erradas = 0;
        for (std::uint32_t q = 0; q < c.quadros; ++q) {
            for (int k = 0; k < c.canais; ++k) {
                const std::size_t i = std::size_t(q) * std::size_t(c.canais) + std::size_t(k);
                const std::uint32_t w = ouvidos[std::size_t(k)][q];
                // libsndfile returns integers scaled to the full 32 bits, so the expected word is
                // shifted up: a 16-bit 1 becomes 0x00010000, and the sign-extension bits fall off
                // the top. Floats are compared by bit pattern.
                const bool igual = c.flutuante ? std::bit_cast<std::uint32_t>(l.reais[i]) == w
                                               : std::uint32_t(l.inteiros[i]) == w << (32 - c.bits);
                erradas += igual ? 0 : 1;
            }
        }
        EXPECT_EQ(erradas, 0u);
    }
}

}  // namespace
