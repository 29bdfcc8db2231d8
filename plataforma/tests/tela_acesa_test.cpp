// The keep-awake switch against a screen saver service on a private bus.
#include <gtest/gtest.h>

#include "apoio.h"
#include "barramento_privado.h"
#include "falta_pacote.h"
#include "nucleo/base/idioma.h"
#include "plataforma/plataforma.h"
#include "protetor_tela_falso.h"

namespace {

const QString kInibe = QStringLiteral("Inhibit Orvalis Playing live");

struct TelaAcesaNoBarramento : ::testing::Test {
    void SetUp() override {
        QCoreApplication::setApplicationName(QStringLiteral("Orvalis"));
        if (!barramento.iniciar())
            FALTA_PACOTE() << "no dbus-daemon could run here: " << barramento.registro().toStdString();
    }

    // Lets the bus deliver until the service has seen n calls, and a little more.
    QStringList depois(qsizetype n) {
        // The comparison that follows says what was missing.
        static_cast<void>(apoio::rodarAte([&] { return protetor.chamadas.size() >= n; }, 5000));
        apoio::rodarPor(50);
        return protetor.chamadas;
    }

    apoio::BarramentoPrivado barramento;
    apoio::ProtetorTelaFalso protetor;
};

// Catches the debug lines said while it lives.
struct Mensagens {
    Mensagens() { anterior_ = qInstallMessageHandler(&Mensagens::guardar); }
    ~Mensagens() { qInstallMessageHandler(anterior_); }
    static void guardar(QtMsgType tipo, const QMessageLogContext &, const QString &texto) {
        linhas() << QStringLiteral("%1 %2").arg(tipo == QtDebugMsg ? "debug" : "other", texto);
    }
    static QStringList &linhas() {
        static QStringList l;
        return l;
    }
    QtMessageHandler anterior_;
};

}  // namespace

TEST_F(TelaAcesaNoBarramento, InibeUmaVezELiberaComOCookieRecebido) {
    ASSERT_TRUE(protetor.registrar(barramento.endereco()));
    auto tela = plataforma::telaAcesaEm(barramento.endereco().toStdString());
    tela->manterAcesa(true);
    ASSERT_EQ(depois(1), QStringList{kInibe});
    tela->manterAcesa(true);  // already held: nothing more is asked
    EXPECT_EQ(depois(1), QStringList{kInibe});
    tela->manterAcesa(false);
    EXPECT_EQ(depois(2), (QStringList{kInibe, QStringLiteral("UnInhibit 40")}));
    tela->manterAcesa(false);
    tela->manterAcesa(true);
    EXPECT_EQ(depois(3), (QStringList{kInibe, QStringLiteral("UnInhibit 40"), kInibe}));
}

// Switched off before the service answered: the inhibition it then gets is given back.
TEST_F(TelaAcesaNoBarramento, DesligadaAntesDaRespostaLiberaOQueRecebe) {
    ASSERT_TRUE(protetor.registrar(barramento.endereco()));
    auto tela = plataforma::telaAcesaEm(barramento.endereco().toStdString());
    tela->manterAcesa(true);
    tela->manterAcesa(false);
    EXPECT_EQ(depois(2), (QStringList{kInibe, QStringLiteral("UnInhibit 40")}));
}

// No screen saver on the bus, or no bus at all: one debug line, however often
// it is asked, in the player's language.
TEST_F(TelaAcesaNoBarramento, SemServicoOuSemBarramentoDizUmaLinhaSo) {
    struct Caso {
        QString endereco;
        const char *lingua;
        QString comeco;
    };
    const QString semBarramento = QStringLiteral("unix:path=/nonexistent/orvalis-bus");
    const Caso casos[] = {
        {barramento.endereco(), "pt", QStringLiteral("debug tela acesa indisponível: ")},
        {semBarramento, "en", QStringLiteral("debug keeping the screen awake is unavailable: ")},
        {semBarramento, "es", QStringLiteral("debug mantener la pantalla encendida no está disponible: ")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.endereco.toStdString() + " " + c.lingua);
        nucleo::Idioma::atual() = c.lingua;
        Mensagens::linhas().clear();
        {
            Mensagens mensagens;
            auto tela = plataforma::telaAcesaEm(c.endereco.toStdString());
            for (int i = 0; i < 3; ++i) {
                tela->manterAcesa(true);
                apoio::rodarPor(100);
            }
            tela->manterAcesa(false);
        }
        EXPECT_EQ(Mensagens::linhas().size(), 1) << Mensagens::linhas().join('\n').toStdString();
        EXPECT_TRUE(Mensagens::linhas().value(0).startsWith(c.comeco)) << Mensagens::linhas().value(0).toStdString();
    }
    nucleo::Idioma::atual() = "pt";
}
