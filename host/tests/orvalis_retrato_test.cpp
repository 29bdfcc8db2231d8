// The screenshot tour as CI runs it: its own process on the tests' 1920 x 1080
// offscreen screen, a 1440 x 900 window, throwaway user folders and the
// engine on a private PulseAudio null sink when one starts (else it runs
// silent). The five pictures stay in retrato/ of the build folder.
#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSet>

#include <array>
#include <memory>

#include "processo_orvalis.h"
#include "pulse_server.h"

namespace {

using apoio::ProcessoOrvalis;

constexpr std::array nomes{"1_palco", "2_camadas", "3_biblioteca", "4_setlist", "5_midi"};
constexpr int limiteMs = 120000;

class OrvalisRetrato : public ::testing::Test {
protected:
    // The tour in pasta; true once it has ended by itself within the limit.
    bool rodar(const QString &pasta) {
        app_.ambiente().insert("QT_QPA_PLATFORM", "offscreen:configfile=" ECRA_TESTE);
        app_.ambiente().insert("ORVALIS_JANELA", "1440x900");
        if (pulse_.start()) app_.ambiente().insert("PULSE_SERVER", QString::fromStdString(pulse_.address()));
        if (!app_.iniciar(pasta)) return false;
        return app_.processo().waitForFinished(limiteMs);
    }
    int codigo() { return app_.processo().exitStatus() == QProcess::NormalExit ? app_.processo().exitCode() : -1; }
    QString erros() const { return ProcessoOrvalis::ler(app_.registros() + "/erros.log"); }

    apoio::PulseServer pulse_;
    ProcessoOrvalis app_{QStringLiteral(ORVALIS_RETRATO)};
};

// How many colours a picture has: a blank or half-drawn window has one or two.
int cores(const QImage &imagem) {
    QSet<QRgb> vistas;
    for (int y = 0; y < imagem.height(); y += 3)
        for (int x = 0; x < imagem.width(); x += 3) vistas.insert(imagem.pixel(x, y));
    return int(vistas.size());
}

TEST_F(OrvalisRetrato, TiraCincoRetratosDiferentesESaiComZero) {
    const QString pasta = QStringLiteral(PASTA_RETRATO);
    ASSERT_TRUE(QDir().mkpath(pasta));
    for (const char *nome : nomes) QFile::remove(pasta + '/' + nome + ".png");

    ASSERT_TRUE(rodar(pasta)) << "no end within 120 s\n" << app_.saida();
    EXPECT_EQ(codigo(), 0) << app_.saida() << erros().toStdString();

    std::vector<QImage> imagens;
    for (const char *nome : nomes) {
        SCOPED_TRACE(nome);
        const QImage imagem(pasta + '/' + nome + ".png");
        ASSERT_FALSE(imagem.isNull());
        EXPECT_EQ(imagem.size(), QSize(1440, 900));
        EXPECT_GT(cores(imagem), 50);
        imagens.push_back(imagem.convertToFormat(QImage::Format_RGB32));
    }
    for (std::size_t a = 0; a < imagens.size(); ++a)
        for (std::size_t b = a + 1; b < imagens.size(); ++b)
            EXPECT_NE(imagens[a], imagens[b]) << nomes[a] << " and " << nomes[b];
    EXPECT_TRUE(erros().isEmpty()) << erros().toStdString();
}

// A folder nobody may write to, not even root: the reason reaches the error
// log and the run ends with code 1 instead of hanging.
TEST_F(OrvalisRetrato, PastaSemEscritaDaCodigoUmEORegistro) {
    ASSERT_TRUE(rodar(QStringLiteral("/proc"))) << "no end within 120 s\n" << app_.saida();
    EXPECT_EQ(codigo(), 1) << app_.saida();
    EXPECT_TRUE(erros().contains("retrato: não foi possível gravar /proc/1_palco.png")) << erros().toStdString();
    EXPECT_FALSE(QFileInfo::exists("/proc/1_palco.png"));
}

}  // namespace
