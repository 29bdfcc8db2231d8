/*
 * Checks the error register through what it shows its callers: a count, the last error as one
 * short line, and the entries appended to erros.log in a folder set at run time. The fixture's
 * tests use an Erros of their own, with a folder path inside a temporary directory. The last test
 * works on the shared Erros::i() and on hooks that belong to the whole process, so it compares
 * counts with the value found at its start and undoes its settings at the end.
 */
#include "nucleo/base/erros.h"
#include "apoio.h"
#include "nucleo/base/tarefa.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace nucleo {

namespace fs = std::filesystem;

namespace {

// Binary mode keeps newlines and sizes exact for the comparisons. A file that cannot be opened
// reads as an empty string.
std::string ler(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The unnamed stream closes at the end of the statement, so the bytes are in the file before the
// caller goes on. A file already there is replaced.
void escreverBytes(const fs::path &p, std::size_t n, char c) {
    std::ofstream(p, std::ios::binary) << std::string(n, c);
}

class ErrosTeste : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    // Built from tmp, so it must stay declared after it. Only the path is made here, not the
    // folder.
    fs::path pasta = fs::path(tmp.path().toStdString()) / "registros";
    Erros erros;
};

TEST_F(ErrosTeste, UmaEntradaGuardaOTextoInteiroEDozeLinhasNaoVaziasDaPilha) {
    erros.definirPastaLog(pasta);
    // Blank lines come before and between the fifteen frames: the limit of twelve has to count
    // what is left once they are dropped.
    std::string pilha = "\n   \n";
    for (int k = 1; k <= 15; ++k) pilha += "  quadro " + std::to_string(k) + "\t\n\n";
    erros.registrar("primeira\nsegunda\nterceira", pilha, "assincrono");
    erros.registrar(std::make_exception_ptr(std::runtime_error("sem tag")), "", "");

    EXPECT_EQ(erros.contagem(), 2);
    EXPECT_EQ(erros.ultimoErro(), "sem tag");
    ASSERT_EQ(erros.arquivo(), pasta / "erros.log");
    const std::string log = ler(pasta / "erros.log");
    std::string quadros;
    // Frames 1 to 12, trimmed and indented by four spaces; the pattern below adds the newline
    // after the last.
    for (int k = 1; k <= 12; ++k) quadros += (k > 1 ? "\n    " : "    ") + ("quadro " + std::to_string(k));
    // Anchored at both ends, so a thirteenth frame would break the match. An empty tag leaves no
    // brackets, and an empty stack still leaves one line of four spaces.
    const QRegularExpression forma(
        QStringLiteral(
            "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\[assincrono\\] primeira\nsegunda\nterceira\n") +
        QRegularExpression::escape(QString::fromStdString(quadros)) +
        QStringLiteral("\n\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3} sem tag\n    \n$"));
    EXPECT_TRUE(forma.match(QString::fromStdString(log)).hasMatch()) << log;

    // The short form keeps the first line only, with the tag in brackets before it; the log keeps
    // the whole text.
    erros.registrar("outra\nlinha", "", "qt");
    EXPECT_EQ(erros.ultimoErro(), "[qt] outra");
}

TEST_F(ErrosTeste, AntesDeSeConhecerAPastaOsErrosSoContam) {
    erros.registrar("cedo demais", "pilha", "");
    EXPECT_EQ(erros.contagem(), 1);
    EXPECT_EQ(erros.ultimoErro(), "cedo demais");
    EXPECT_EQ(erros.arquivo(), std::nullopt);
    EXPECT_FALSE(fs::exists(pasta));
}

TEST_F(ErrosTeste, UmRegistroAlemDoTamanhoViraOAntigoNoLugarDoAnterior) {
    struct Caso {
        std::size_t tamanho;
        bool roda;
    };
    // The size is judged before the new entry is added: a log of exactly kTamanhoMaximo bytes
    // still grows, and one byte more moves it over the older file.
    for (const Caso c : {Caso{Erros::kTamanhoMaximo, false}, Caso{Erros::kTamanhoMaximo + 1, true}}) {
        SCOPED_TRACE(c.tamanho);
        fs::create_directories(pasta);
        escreverBytes(pasta / "erros.log", c.tamanho, 'n');
        escreverBytes(pasta / "erros.antigo.log", 10, 'v');
        erros.definirPastaLog(pasta);
        erros.registrar("novo", "", "");
        const std::string log = ler(pasta / "erros.log");
        if (c.roda) {
            EXPECT_EQ(ler(pasta / "erros.antigo.log"), std::string(c.tamanho, 'n'));
            EXPECT_TRUE(log.starts_with("20")) << log.substr(0, 40);
            EXPECT_TRUE(log.ends_with(" novo\n    \n"));
        } else {
            EXPECT_EQ(ler(pasta / "erros.antigo.log"), std::string(10, 'v'));
            EXPECT_EQ(log.substr(0, c.tamanho), std::string(c.tamanho, 'n'));
            EXPECT_TRUE(log.ends_with(" novo\n    \n"));
        }
        fs::remove_all(pasta);
    }
}

TEST_F(ErrosTeste, UmaPastaSemEscritaNuncaLancaErro) {
    // A plain file stands where the parent folder would be, so the folder cannot be created
    // whatever rights the user has.
    escreverBytes(fs::path(tmp.path().toStdString()) / "arquivo", 1, 'x');
    erros.definirPastaLog(fs::path(tmp.path().toStdString()) / "arquivo" / "registros");
    EXPECT_NO_THROW(erros.registrar("perdido", "", "x"));
    EXPECT_EQ(erros.contagem(), 1);
    EXPECT_EQ(erros.ultimoErro(), "[x] perdido");
}

// The hooks are the process's own: one test sets them up once.
std::vector<std::pair<QtMsgType, QString>> recebidas;
void tratadorAnterior(QtMsgType tipo, const QMessageLogContext &, const QString &texto) {
    recebidas.emplace_back(tipo, texto);
}

// The co_return is never reached but makes this a coroutine: without it the exception would leave
// the call like any other.
Tarefa<void> falhaSemEspera() {
    throw std::runtime_error("ninguém esperou");
    co_return;
}

TEST(ErrosLigar, MensagensCriticasEFalhasSemTratamentoSaoGravadasEOTratadorAnteriorAindaFala) {
    QTemporaryDir tmp;
    Erros &erros = Erros::i();
    erros.definirPastaLog(fs::path(tmp.path().toStdString()));
    // Must come before ligar(), which passes messages on to the handler it finds installed.
    const QtMessageHandler doTeste = qInstallMessageHandler(tratadorAnterior);
    erros.ligar();
    erros.ligar();  // a second call changes nothing
    const int antes = erros.contagem();

    qWarning("só um aviso");
    qCritical("algo quebrou");
    EXPECT_EQ(erros.ultimoErro(), "[qt] algo quebrou");
    QLoggingCategory categoria("orvalis.teste");
    qCCritical(categoria, "na categoria");
    EXPECT_EQ(erros.ultimoErro(), "[orvalis.teste] na categoria");
    EXPECT_EQ(recebidas, (std::vector<std::pair<QtMsgType, QString>>{{QtWarningMsg, QStringLiteral("só um aviso")},
                                                                     {QtCriticalMsg, QStringLiteral("algo quebrou")},
                                                                     {QtCriticalMsg, QStringLiteral("na categoria")}}));

    { falhaSemEspera(); }
    EXPECT_EQ(erros.ultimoErro(), "[assincrono] ninguém esperou");
    // Two critical messages and one dropped task make three; the warning reaches the earlier
    // handler but is not counted.
    EXPECT_EQ(erros.contagem(), antes + 3);
    const std::string log = ler(*erros.arquivo());
    EXPECT_NE(log.find("[qt] algo quebrou\n    "), std::string::npos) << log;
    EXPECT_NE(log.find("[assincrono] ninguém esperou\n    "), std::string::npos) << log;
    EXPECT_NE(log.find("nucleo::erroSemEspera("), std::string::npos) << "the stack names its frames";
    EXPECT_EQ(log.find("pilhaAtual"), std::string::npos) << "it starts at the hook";

    // The shared register outlives tmp, so it must let go of the folder before that is removed.
    erros.definirPastaLog(std::nullopt);
    definirErroSemEspera(nullptr);
    qInstallMessageHandler(doTeste);
}

}  // namespace

}  // namespace nucleo
