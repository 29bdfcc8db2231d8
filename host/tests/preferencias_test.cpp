#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <functional>
#include <random>
#include <set>
#include <string>

#include "apoio.h"
#include "nucleo/base/idioma.h"
#include "nucleo/base/json.h"
#include "nucleo/base/mensagem.h"
#include "nucleo/estado/estado.h"
#include "plataforma/plataforma.h"

namespace {

// One write through the store, its end awaited with a limit.
std::optional<nucleo::ResultadoGravacao> gravarUm(nucleo::ArmazemPreferencias &prefs, const std::string &texto) {
    std::optional<nucleo::ResultadoGravacao> r;
    prefs.aoGravar([&r](const nucleo::ResultadoGravacao &x) { r = x; });
    prefs.gravar("cfg", texto);
    // QSettings by itself waits up to 30 s for a lock it cannot prove abandoned.
    apoio::rodarAte([&] { return r.has_value(); }, 10000);
    prefs.aoGravar({});
    return r;
}

void escrever(const QString &caminho, const QByteArray &conteudo) {
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
}

}  // namespace

TEST(PreferenciasQSettings, TextosSobrevivemAReabrirOArquivo) {
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const std::string arquivo = pasta.filePath("prefs.ini").toStdString();
    const std::string json = "{\"nome\":\"ÓRGÃO \\\"B3\\\"\",\"v\":[1.5,-2],\n\"x\":\"a=b;c\"}";
    {
        auto prefs = plataforma::preferenciasEm(arquivo);
        EXPECT_EQ(prefs->ler("cfg"), std::nullopt);
        prefs->gravar("cfg", json);
        prefs->gravar("presets.backup", "[");
        prefs->gravar("vazio", "");
        EXPECT_EQ(prefs->ler("cfg"), json);
        prefs->sincronizar();
    }
    auto relido = plataforma::preferenciasEm(arquivo);
    EXPECT_EQ(relido->ler("cfg"), json);
    EXPECT_EQ(relido->ler("presets.backup"), "[");
    EXPECT_EQ(relido->ler("vazio"), "");
    EXPECT_EQ(relido->onde(), arquivo);
}

// The lock of a save that was killed is taken within about a second: one
// left before its owner named itself (old or new), one whose owner was
// killed and not yet reaped. The tries at the lock, 100 ms apart, bound the wait.
TEST(PreferenciasQSettings, TravaDeDonoQueSumiuEhTomadaEmUmSegundo) {
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString arquivo = pasta.filePath("prefs.ini"), trava = arquivo + ".lock";
    const pid_t zumbi = fork();
    if (zumbi == 0) _exit(0);
    ASSERT_GT(zumbi, 0);
    ASSERT_TRUE(apoio::rodarAte([&] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(zumbi));
        return stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z");
    }));
    struct Caso {
        const char *nome;
        std::function<void()> deixar;
        std::uint64_t tentativas;  // at most
    };
    const Caso casos[] = {
        {"vazia e velha",
         [&] {
             escrever(trava, {});
             QFile f(trava);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.setFileTime(QDateTime::currentDateTime().addSecs(-5), QFileDevice::FileModificationTime);
         },
         1},
        {"vazia e nova", [&] { escrever(trava, {}); }, 12},
        {"zumbi",
         [&] {
             escrever(trava, QByteArray::number(zumbi) + '\n' + QCoreApplication::applicationName().toUtf8() + '\n' +
                                 QSysInfo::machineHostName().toUtf8() + '\n');
         },
         1},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        c.deixar();
        auto prefs = plataforma::preferenciasEm(arquivo.toStdString());
        const std::uint64_t antes = plataforma::tentativasTravaPreferencias();
        const auto r = gravarUm(*prefs, c.nome);
        ASSERT_TRUE(r);
        EXPECT_FALSE(r->erro);
        EXPECT_LE(plataforma::tentativasTravaPreferencias() - antes, c.tentativas);
        EXPECT_EQ(QSettings(arquivo, QSettings::IniFormat).value("cfg").toString(), QString::fromLatin1(c.nome));
    }
    waitpid(zumbi, nullptr, 0);
}

// A store that cannot be written (its folder is a file: no permission helps)
// says so, in Portuguese that is shown in the player's language, and keeps
// the text for reads.
TEST(PreferenciasQSettings, EscritaQueFalhaEhAvisada) {
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    escrever(pasta.filePath("pasta"), "não é uma pasta");
    const std::string arquivo = pasta.filePath("pasta/prefs.ini").toStdString();
    auto prefs = plataforma::preferenciasEm(arquivo);
    const auto r = gravarUm(*prefs, "{}");
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->erro);
    EXPECT_NE(r->erro->find("prefs.ini"), std::string::npos) << *r->erro;
    EXPECT_EQ(r->chaves, std::vector<std::string>{"cfg"});
    EXPECT_EQ(prefs->ler("cfg"), "{}");
    nucleo::Idioma::definir(std::string_view("en"));
    EXPECT_EQ(nucleo::idioma::traduzido(*r->erro), "could not write " + arquivo) << *r->erro;
    nucleo::Idioma::definir(std::string_view("pt"));
}

// One damaged byte in the group's header or in the programs' key hides the
// programs: the next start keeps the whole store aside and tells the player,
// and the programs stay in the file.
TEST(PreferenciasQSettings, ByteDanificadoNoNomeEhAvisadoENadaSePerde) {
    const std::pair<const char *, const char *> danos[] = {{"[General]", "[Genera]"}, {"\npresets=", "\npresetz="}};
    for (const auto &[certo, danificado] : danos) {
        SCOPED_TRACE(danificado);
        QTemporaryDir pasta;
        ASSERT_TRUE(pasta.isValid());
        const QString arquivo = pasta.filePath("prefs.ini");
        {
            auto prefs = plataforma::preferenciasEm(arquivo.toStdString());
            nucleo::Estado estado;
            estado.definirPreferencias(prefs.get());
            estado.restaurarSalvo();
            estado.salvarComo("MEU PROGRAMA", true);
            estado.encerrar();
        }
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray conteudo = f.readAll();
        f.close();
        ASSERT_EQ(conteudo.count(certo), 1) << conteudo.toStdString();
        escrever(arquivo, conteudo.replace(certo, danificado));

        auto prefs = plataforma::preferenciasEm(arquivo.toStdString());
        nucleo::Estado estado;
        estado.definirPreferencias(prefs.get());
        estado.restaurarSalvo();
        EXPECT_EQ(estado.copiasDanificadas, std::vector<std::string>{"arquivo.backup"});
        const auto copia = prefs->ler("arquivo.backup");
        ASSERT_TRUE(copia);
        EXPECT_NE(copia->find("MEU PROGRAMA"), std::string::npos) << *copia;
        estado.salvarComo("OUTRO");
        estado.encerrar();
        EXPECT_TRUE(plataforma::preferenciasEm(arquivo.toStdString())->ler("arquivo.backup"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().contains("MEU PROGRAMA")) << "still under its damaged name";
    }
}

// A player's burst of saves into the setlist, killed at any moment: the
// file is always whole, and every program in it is in its setlist and the
// other way round. Each start reads what the last one left.
TEST(PreferenciasQSettings, MortoNumaRajadaDeixaOArquivoInteiroECoerente) {
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString arquivo = pasta.filePath("prefs.ini");
    const unsigned semente = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(semente));
    std::mt19937 sorte(semente);
    const auto ids = [](const QSettings &lido, const char *chave, bool programas) {
        std::set<std::string> r;
        for (const auto &e : nucleo::Json::parse(lido.value(chave, "[]").toString().toStdString()))
            r.insert(programas ? e.at("id").get<std::string>() : e.get<std::string>());
        return r;
    };
    constexpr int tentativas = 32;
    int comProgramas = 0;
    for (int i = 0; i < tentativas; ++i) {
        SCOPED_TRACE("trial " + std::to_string(i));
        QProcess filho;
        filho.start(QStringLiteral(SALVAR_EM_RAJADA), {arquivo});
        ASSERT_TRUE(filho.waitForStarted(10000)) << filho.errorString().toStdString();
        // Killed after a random number of saves: anywhere in the writer's cycle.
        const int alvo = std::uniform_int_distribution<int>(1, 300)(sorte);
        int feitos = 0;
        while (feitos < alvo && filho.state() == QProcess::Running) {
            filho.waitForReadyRead(1000);
            while (filho.canReadLine()) feitos = filho.readLine().trimmed().toInt();
        }
        ASSERT_EQ(filho.state(), QProcess::Running) << filho.readAllStandardError().toStdString();
        ::kill(pid_t(filho.processId()), SIGKILL);
        ASSERT_TRUE(filho.waitForFinished(10000));

        const QSettings lido(arquivo, QSettings::IniFormat);
        ASSERT_EQ(lido.status(), QSettings::NoError);
        for (const QString &chave : lido.allKeys())
            EXPECT_TRUE(nucleo::Json::accept(lido.value(chave).toString().toStdString())) << chave.toStdString();
        const auto programas = ids(lido, "presets", true);
        EXPECT_EQ(programas, ids(lido, "setlist", false));
        comProgramas += !programas.empty();
    }
    EXPECT_GT(comProgramas, tentativas / 2) << "the bursts reached the disk";
}
