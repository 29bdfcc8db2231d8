/*
 * Tests the recorder from the engine's captured frames to the bytes of the WAV file. The fake
 * engine holds the frames; advancing the fake clock makes the recorder's timer read them and write
 * them out, and a stop finishes only after the clock has moved on. Each finished file is read back
 * and compared with the known sample cycle, so lost, repeated or swapped samples show up. The rest
 * covers the ways a recording can end or fail to start: a second stop, shutdown, the size limit, a
 * write error, and an engine or folder that refuses.
 */
#include "nucleo/motor/gravador.h"
#include "apoio.h"
#include "nucleo/base/idioma.h"
#include "relogio_falso.h"
#include "supervisao_falsa.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <string>
#include <vector>

namespace nucleo {

using apoio::falso;

namespace {

// Built in local time, because the expected file names carry the same local clock digits; this way
// they match in any time zone.
const std::int64_t kInicio = QDateTime(QDate(2026, 3, 14), QTime(15, 9, 26)).toMSecsSinceEpoch();

// Samples and the 16-bit values they must become.
constexpr float kAmostras[] = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.5f, -1.5f, 0.25f};
// Values are scaled by 32767, rounded and then limited to 16 bits: 0.5 gives 16383.5, so 16384,
// and 0.25 gives 8191.75, so 8192. -1.0 stays at -32767; only values beyond it, such as -1.5,
// reach -32768.
constexpr std::int16_t kEsperadas[] = {0, 16384, -16384, 32767, -32767, 32767, -32768, 8192};
// Must equal the length of both tables above, which are indexed modulo this.
constexpr int kCiclo = 8;

// n stereo frames cycling through kAmostras, the right channel one step ahead.
std::vector<float> quadros(int n) {
    // Because the right channel is one step ahead, swapped channels or a shift of one sample
    // changes the result. Each call starts the cycle from its beginning.
    std::vector<float> v;
    for (int i = 0; i < n; ++i) {
        v.push_back(kAmostras[i % kCiclo]);
        v.push_back(kAmostras[(i + 1) % kCiclo]);
    }
    return v;
}

struct Wav {
    std::uint32_t riff = 0, fmtTamanho = 0, taxa = 0, bytesPorSegundo = 0, dados = 0;
    std::uint16_t formato = 0, canais = 0, bloco = 0, bits = 0;
    std::string marcas;  // "RIFF" "WAVE" "fmt " "data"
    std::vector<std::int16_t> amostras;
    qint64 tamanho = 0;
};

Wav lerWav(const std::string &caminho) {
    QFile f(QString::fromStdString(caminho));
    // An ASSERT cannot be used in a function that returns a value. A file that does not open reads
    // as empty and returns the zeroed fields, which then fail the caller's checks.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << caminho;
    const QByteArray b = f.readAll();
    Wav w;
    w.tamanho = b.size();
    // Shorter than the 44-byte header: the offsets below would read past the end.
    if (b.size() < 44) return w;
    const char *p = b.constData();
    const auto u32 = [p](int o) { return qFromLittleEndian<std::uint32_t>(p + o); };
    const auto u16 = [p](int o) { return qFromLittleEndian<std::uint16_t>(p + o); };
    w.marcas = std::string(p, 4) + std::string(p + 8, 8) + std::string(p + 36, 4);
    w.riff = u32(4);
    w.fmtTamanho = u32(16);
    w.formato = u16(20);
    w.canais = u16(22);
    w.taxa = u32(24);
    w.bytesPorSegundo = u32(28);
    w.bloco = u16(32);
    w.bits = u16(34);
    w.dados = u32(40);
    for (qint64 o = 44; o + 2 <= b.size(); o += 2) w.amostras.push_back(qFromLittleEndian<std::int16_t>(p + o));
    return w;
}

// A valid 16-bit stereo WAV at rate taxa holding exactly n frames of quadros().
void conferirWav(const std::string &caminho, int taxa, int n) {
    const Wav w = lerWav(caminho);
    EXPECT_EQ(w.marcas, "RIFFWAVEfmt data");
    // The RIFF size counts what follows its own field: the whole file less 8 bytes, so 44 - 8 = 36
    // plus 4 bytes a frame.
    EXPECT_EQ(w.riff, 36u + 4u * n);
    EXPECT_EQ(w.fmtTamanho, 16u);
    EXPECT_EQ(w.formato, 1);
    EXPECT_EQ(w.canais, 2);
    EXPECT_EQ(w.taxa, static_cast<std::uint32_t>(taxa));
    EXPECT_EQ(w.bytesPorSegundo, 4u * taxa);
    EXPECT_EQ(w.bloco, 4);
    EXPECT_EQ(w.bits, 16);
    EXPECT_EQ(w.dados, 4u * n);
    EXPECT_EQ(w.tamanho, 44 + 4 * n);
    // Stops here on a wrong count, since the loop indexes by n. The ASSERTs leave only this
    // helper, and the calling test goes on.
    ASSERT_EQ(w.amostras.size(), 2u * n);
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(w.amostras[2 * i], kEsperadas[i % kCiclo]) << "frame " << i;
        ASSERT_EQ(w.amostras[2 * i + 1], kEsperadas[(i + 1) % kCiclo]) << "frame " << i;
    }
}

// The clock and the folder are declared before the recorder, so they outlive it: a recorder
// destroyed while recording still finishes its file.
class GravadorTeste : public apoio::ComSupervisaoFalsa {
protected:
    void SetUp() override {
        ComSupervisaoFalsa::SetUp();
        ganchar(gravador);
    }
    // Collects events and errors in the fixture's lists. Tests that build a recorder of their own
    // call it for that one too.
    void ganchar(Gravador &g) {
        g.ganchos().evento = [this](const std::string &e) { eventos.push_back(e); };
        g.ganchos().erro = [this](std::exception_ptr e) { erros.push_back(apoio::textoDe(e)); };
    }

    std::string pasta() const { return dir.path().toStdString(); }
    QStringList arquivos() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }

    // Stops and lets the last drain and the stop's wait pass.
    void pararTudo(Gravador &g) {
        const auto t = g.parar();
        relogio.avancar(200);
        EXPECT_TRUE(t.pronta());
    }

    apoio::RelogioFalso relogio{kInicio};
    QTemporaryDir dir;
    Gravador gravador{relogio};
    std::vector<std::string> eventos, erros;
};

TEST_F(GravadorTeste, OArquivoTemOCabecalhoECadaQuadroQueOMotorCapturou) {
    gravador.iniciar(pasta(), 44100);
    EXPECT_TRUE(gravador.gravando());
    EXPECT_EQ(eventos, std::vector<std::string>{"gravacao_iniciada"});
    EXPECT_EQ(arquivos(), QStringList{"REC-20260314-150926.wav"});

    falso.capturar(quadros(50000));  // more than one read takes
    relogio.avancar(120);
    EXPECT_TRUE(falso.capturado.empty());
    EXPECT_EQ(falso.maiorLeitura, Gravador::kQuadrosPorLeitura);

    falso.capturar(quadros(50003));
    // Each frame is two floats, so this drops the 50000 frames already written and leaves three
    // for the stop to collect. The file must end with 50003.
    falso.capturado.erase(falso.capturado.begin(), falso.capturado.begin() + 2 * 50000);  // keep the cycle going
    const auto parada = gravador.parar();
    // The stop has only been asked for: the recorder still counts as recording until the tail is
    // written.
    EXPECT_TRUE(gravador.gravando());
    relogio.avancar(200);
    ASSERT_TRUE(parada.pronta());
    EXPECT_FALSE(gravador.gravando());
    EXPECT_EQ(falso.recStops, 1);
    const std::string caminho = pasta() + "/REC-20260314-150926.wav";
    EXPECT_EQ(gravador.ultimaGravacao().valor(), caminho);
    conferirWav(caminho, 44100, 50003);
    EXPECT_TRUE(erros.empty());
}

TEST_F(GravadorTeste, UmaGravacaoSemQuadrosEUmWavVazioValido) {
    gravador.iniciar(pasta(), 48000);
    pararTudo(gravador);
    conferirWav(*gravador.ultimaGravacao().valor(), 48000, 0);
}

// The clock moves only 200 ms between the two starts, so both ask for the same name and the second
// gets the suffix -2. It is listed first because '-' sorts before '.'.
TEST_F(GravadorTeste, DuasGravacoesIniciadasNoMesmoSegundoGuardamDoisArquivos) {
    gravador.iniciar(pasta(), 48000);
    falso.capturar(quadros(10));
    pararTudo(gravador);
    gravador.iniciar(pasta(), 48000);
    falso.capturar(quadros(20));
    pararTudo(gravador);
    EXPECT_EQ(arquivos(), (QStringList{"REC-20260314-150926-2.wav", "REC-20260314-150926.wav"}));
    conferirWav(pasta() + "/REC-20260314-150926.wav", 48000, 10);
    conferirWav(pasta() + "/REC-20260314-150926-2.wav", 48000, 20);
}

TEST_F(GravadorTeste, UmSegundoPararEnquantoOPrimeiroTerminaEsperaPorEle) {
    gravador.iniciar(pasta(), 48000);
    falso.capturar(quadros(100));
    const auto primeira = gravador.parar();
    // The second call gets a task of its own that ends along with the first, and the engine is
    // stopped once. With nothing recording, as further down, the task is ready at once.
    const auto segunda = gravador.parar();
    EXPECT_FALSE(segunda.pronta());
    relogio.avancar(200);
    EXPECT_TRUE(primeira.pronta());
    EXPECT_TRUE(segunda.pronta());
    EXPECT_NO_THROW(segunda.resultado());
    EXPECT_EQ(falso.recStops, 1);
    conferirWav(*gravador.ultimaGravacao().valor(), 48000, 100);
    EXPECT_TRUE(gravador.parar().pronta());

    // The next recording is unaffected.
    gravador.iniciar(pasta(), 48000);
    EXPECT_TRUE(gravador.gravando());
    pararTudo(gravador);
    EXPECT_EQ(falso.recStops, 2);
}

TEST_F(GravadorTeste, UmaGravacaoAindaRodandoAoSairETerminadaComSuaCauda) {
    gravador.iniciar(pasta(), 48000);
    falso.capturar(quadros(300));
    relogio.avancar(120);
    falso.capturar(quadros(308));
    // Leaves 8 frames that continue the cycle where frame 300 broke off; a fresh quadros(8) would
    // start it again at 0 and fail the comparison.
    falso.capturado.erase(falso.capturado.begin(), falso.capturado.begin() + 2 * 300);
    // No clock step follows: encerrar must write the tail and complete the header before it
    // returns.
    gravador.encerrar();
    EXPECT_FALSE(gravador.gravando());
    EXPECT_EQ(falso.recStops, 1);
    conferirWav(pasta() + "/REC-20260314-150926.wav", 48000, 308);

    // So is one whose recorder goes away.
    {
        // Leaving the block destroys it while it is recording, and the destructor has to finish
        // the file with the 16 frames not yet read.
        Gravador outro(relogio);
        outro.iniciar(pasta(), 48000);
        falso.capturar(quadros(16));
    }
    conferirWav(pasta() + "/REC-20260314-150926-2.wav", 48000, 16);
}

TEST_F(GravadorTeste, AGravacaoParaLimpaNoLimiteDeTamanho) {
    // The limit is in frames. Of the 1500 captured, exactly 1000 are kept, and the recorder stops
    // by itself, with no call to parar and no error.
    Gravador curto(relogio, 1000);
    ganchar(curto);
    curto.iniciar(pasta(), 48000);
    falso.capturar(quadros(1500));
    relogio.avancar(120);
    EXPECT_FALSE(curto.gravando());
    EXPECT_EQ(falso.recStops, 1);
    EXPECT_TRUE(erros.empty());
    EXPECT_EQ(relogio.timersAtivos(), 0);
    conferirWav(*curto.ultimaGravacao().valor(), 48000, 1000);
}

TEST(CabecalhoWav, AMaiorGravacaoAindaCabeNosCamposDeTamanho) {
    const auto c = cabecalhoWav(48000, Gravador::kQuadrosMaximos);
    EXPECT_EQ(qFromLittleEndian<std::uint32_t>(c.data() + 4),
              36u + 4u * static_cast<std::uint32_t>(Gravador::kQuadrosMaximos));
    // The size field has 32 bits. A longer limit would wrap round to a small number and fail here,
    // while a result this close to the top shows that at most a few frames of 4 bytes are given
    // up.
    EXPECT_GE(qFromLittleEndian<std::uint32_t>(c.data() + 4), 0xFFFFFFF0u);
}

// The file system refuses to grow a file past a size, for one test.
class LimiteDeArquivo {
public:
    explicit LimiteDeArquivo(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &antes_);
        // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that
        // the recorder can report.
        sinalAntes_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit novo = antes_;
        // Only the soft limit is lowered, so the destructor can raise it again without privileges.
        // It holds for the whole process, so the object should live no longer than the writes
        // under test.
        novo.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &novo);
    }
    ~LimiteDeArquivo() {
        // The limit goes back before the signal does, so no write can meet the low limit with the
        // default action restored.
        setrlimit(RLIMIT_FSIZE, &antes_);
        std::signal(SIGXFSZ, sinalAntes_);
    }

private:
    rlimit antes_{};
    void (*sinalAntes_)(int);
};

TEST_F(GravadorTeste, UmErroDeEscritaParaAGravacaoUmaVezComUmaEntradaEUmaMensagem) {
    gravador.iniciar(pasta(), 48000);
    {
        // Room for the header and 1000 frames. The first 400 fit; the next 2000 do not, and the
        // file must end at frame 400 with no part of the failed write.
        const LimiteDeArquivo limite(44 + 4 * 1000);
        falso.capturar(quadros(400));
        relogio.avancar(120);
        EXPECT_TRUE(gravador.gravando());
        falso.capturar(quadros(2000));
        relogio.avancar(120);
        // More frames and more time after the failure: a timer left running would report the error
        // or stop the engine a second time.
        falso.capturar(quadros(2000));
        relogio.avancar(1200);
    }
    EXPECT_FALSE(gravador.gravando());
    EXPECT_EQ(erros.size(), 1u);
    ASSERT_TRUE(gravador.erro().valor());
    EXPECT_EQ(gravador.erro().valor()->rfind("a gravação parou: ", 0), 0u) << *gravador.erro().valor();
    EXPECT_EQ(falso.recStops, 1);
    EXPECT_EQ(relogio.timersAtivos(), 0);
    // What was written before the failure stays a valid file.
    conferirWav(pasta() + "/REC-20260314-150926.wav", 48000, 400);

    const auto t = gravador.parar();
    EXPECT_TRUE(t.pronta());
    EXPECT_EQ(falso.recStops, 1);
}

TEST_F(GravadorTeste, UmInicioQueFalhaNaoDeixaArquivo) {
    // The engine refuses by returning 0. That is not an exception, but the file already created
    // must be gone.
    falso.resultadoRecStart = 0;
    gravador.iniciar(pasta(), 48000);
    EXPECT_FALSE(gravador.gravando());
    EXPECT_TRUE(eventos.empty());
    EXPECT_TRUE(arquivos().isEmpty());

    falso.resultadoRecStart = 1;
    EXPECT_THROW(gravador.iniciar(pasta() + "/nao-existe", 48000), std::runtime_error);
    EXPECT_FALSE(gravador.gravando());
    // Still the one start from the refusal above: the file is created first, so a folder that does
    // not exist fails before the engine is asked.
    EXPECT_EQ(falso.recStarts, 1);

    // With the function absent from the engine's table the start throws ErroMotor, and again no
    // file may remain.
    tabela_.se_rec_start = nullptr;
    EXPECT_THROW(gravador.iniciar(pasta(), 48000), nativo::ErroMotor);
    EXPECT_TRUE(arquivos().isEmpty());
}

// Why a recording could not start reads in the player's language, with the
// file's name and the system's own reason.
TEST_F(GravadorTeste, UmInicioQueFalhaDizPorQueNaLinguaDoJogador) {
    const std::string arquivo = pasta() + "/nao-existe/REC-20260314-150926.wav";
    for (const auto &[lingua, comeco] : {std::pair{"en", "could not create "}, std::pair{"es", "no se pudo crear "}}) {
        SCOPED_TRACE(lingua);
        // The language is global to the process, so it is set back to pt at the end for the tests
        // that run after this one.
        Idioma::atual() = lingua;
        try {
            gravador.iniciar(pasta() + "/nao-existe", 48000);
            ADD_FAILURE() << "started";
        } catch (const std::runtime_error &e) {
            // rfind from position 0 checks only the beginning; the system's reason after the colon
            // differs between systems and is left open.
            EXPECT_EQ(std::string(e.what()).rfind(comeco + arquivo + ": ", 0), 0u) << e.what();
        }
    }
    Idioma::atual() = "pt";
}

}  // namespace

}  // namespace nucleo
