/*
 * Exercises consent, the user identifier and the filtering of events in usage measurement, with a
 * fake analytics core that supplies the region reply and a fake client that records what it is
 * told. The fixture owns the configuration, both fakes and the library items, and lends them to
 * Medicao through lambdas. Building another Medicao over the same members plays the part of a new
 * program run, so whatever survives between runs has to come from the configuration. The last test
 * checks the parsing of the region reply and the country rule on their own.
 */
#include "nucleo/servicos/medicao.h"
#include "analytics_falso.h"
#include "apoio.h"
#include "cfg_guardada.h"
#include "nucleo/estado/configuracao.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nucleo {

namespace {

// Global because a Qt message handler is a plain function pointer and cannot capture; its contents
// outlive a test, so clear it before use.
std::vector<std::string> mensagensDebug;

void guardarMensagem(QtMsgType, const QMessageLogContext &, const QString &texto) {
    mensagensDebug.push_back(texto.toStdString());
}

// Accepts only the canonical text without braces: the parsed UUID is written back and must equal
// the input. The same UUID in braces parses, but comes back without them and is refused.
bool ehUuid(const Json &v) {
    if (!v.is_string()) return false;
    const QUuid u = QUuid::fromString(QString::fromStdString(v.get<std::string>()));
    return !u.isNull() && u.toString(QUuid::WithoutBraces).toStdString() == v.get<std::string>();
}

class MedicaoTeste : public ::testing::Test {
protected:
    int salvos = 0;
    Configuracao cfg{Configuracao::Ligacoes{.salvar = [this] { ++salvos; }}};
    apoio::NucleoAnalyticsFalso nucleo;
    apoio::ClienteAnalyticsFalso cliente;
    std::map<std::string, ItemBiblioteca> itens;
    // Declared last so that it is destroyed first, while the configuration and the fakes its
    // lambdas refer to still exist.
    std::unique_ptr<Medicao> m;

    // A new run over the same configuration.
    Medicao &medicao() {
        // The assignment destroys the previous run, so a reference returned by an earlier call
        // dangles from here on.
        m = std::make_unique<Medicao>(Medicao::Ligacoes{
            [this]() -> Configuracao & { return cfg; },
            [this]() -> NucleoAnalytics & { return nucleo; },
            [this]() -> ClienteAnalytics & { return cliente; },
            [this](const std::string &ref) -> std::optional<ItemBiblioteca> {
                const auto it = itens.find(ref);
                if (it == itens.end()) return std::nullopt;
                return it->second;
            },
        });
        return *m;
    }
    Medicao &iniciada() {
        Medicao &med = medicao();
        // Waits for the start to finish, so the consent state and any region lookup are settled
        // when the caller gets the object.
        apoio::esperar(med.iniciar());
        return med;
    }
    // The parameters of the last recorded event called nome.
    ParametrosAnalytics ultimo(const std::string &nome) const {
        // Searches backwards so that the newest record of that name wins. A missing record marks
        // the test as failed without stopping it, and the empty map lets the caller carry on.
        for (auto it = cliente.registros.rbegin(); it != cliente.registros.rend(); ++it)
            if (it->nome == nome) return it->parametros;
        ADD_FAILURE() << nome << " not recorded";
        return {};
    }
};

TEST_F(MedicaoTeste, ConsentimentoPelaRespostaGuardadaEPelaRegiao) {
    struct Caso {
        const char *nome;
        Json medir;  // null: never answered
        // nullopt means that the region lookup gave no body at all, as opposed to a body without a
        // usable country.
        std::optional<std::string> corpo;
        bool ativa, pedir;
        int consultas;
    };
    // The lookup happens only when no answer is stored: a stored one gives zero consultas, and the
    // string "sim" counts as a no because it is not a boolean. Without an answer, an unreadable
    // region asks for consent just as DE does, while BR is active at once.
    const std::vector<Caso> casos = {
        {"BR sem resposta", nullptr, "fl=1\r\nloc=BR\r\nip=x\r\n", true, false, 1},
        {"DE sem resposta", nullptr, "loc=DE\n", false, true, 1},
        {"CH sem resposta", nullptr, "loc=CH\n", false, true, 1},
        {"consulta falhou", nullptr, std::nullopt, false, true, 1},
        {"sem linha loc", nullptr, "h=orvalis\n", false, true, 1},
        {"loc minusculo", nullptr, "loc=br\n", false, true, 1},
        {"corpo que nao e UTF-8", nullptr, "\xff\xfe\nloc=BR\n", false, true, 1},
        {"respondeu sim", true, "loc=DE\n", true, false, 0},
        {"respondeu nao", false, "loc=BR\n", false, false, 0},
        {"resposta que nao e booleana", "sim", "loc=BR\n", false, false, 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // A question never answered is shown by an absent key, not by a stored null.
        cfg.restaurar(c.medir.is_null() ? Json::object() : Json{{"medir", c.medir}});
        nucleo.corpo = c.corpo;
        nucleo.consultas = 0;
        Medicao &med = iniciada();
        EXPECT_EQ(med.cliente, &cliente);
        EXPECT_EQ(med.ativa.valor(), c.ativa);
        EXPECT_EQ(med.pedirConsentimento.valor(), c.pedir);
        EXPECT_EQ(nucleo.consultas, c.consultas);
        // The client is told the outcome both ways: a refusal is sent as an explicit false, not
        // left as silence.
        EXPECT_EQ(cliente.consentimentos.back(), c.ativa);
        EXPECT_EQ(cliente.coletas.back(), c.ativa);
    }
}

TEST_F(MedicaoTeste, SemConfiguracaoOuComFalhaNaoHaClienteNemConsultaNemPedido) {
    nucleo.configurado = false;
    Medicao &med = iniciada();
    EXPECT_EQ(med.cliente, nullptr);
    EXPECT_FALSE(med.ativa.valor());
    EXPECT_FALSE(med.pedirConsentimento.valor());
    EXPECT_EQ(nucleo.consultas, 0);

    nucleo.falha = "endereço recusado: ftp://exemplo";
    mensagensDebug.clear();
    // Qt's handler is process-wide, so it is replaced only around the start and put back before
    // the checks run.
    const QtMessageHandler anterior = qInstallMessageHandler(guardarMensagem);
    Medicao &falhou = iniciada();
    qInstallMessageHandler(anterior);
    EXPECT_EQ(falhou.cliente, nullptr);
    EXPECT_EQ(nucleo.consultas, 0);
    ASSERT_EQ(mensagensDebug.size(), 1u);
    EXPECT_EQ(mensagensDebug[0], "medição: o serviço de medição não iniciou (endereço recusado: ftp://exemplo)");

    falhou.evento("panico");
    falhou.tela(0);
    EXPECT_TRUE(cliente.registros.empty());
    // With no client obtained, not even the signal that turns collection off is sent.
    EXPECT_TRUE(cliente.coletas.empty());
}

TEST_F(MedicaoTeste, IniciarUmaSoVez) {
    Medicao &med = medicao();
    const Tarefa<void> a = med.iniciar();
    const Tarefa<void> b = med.iniciar();
    // Waits on the second task alone: that the first is ready too, after a single region lookup,
    // shows that both calls share one start.
    apoio::esperar(b);
    EXPECT_TRUE(a.pronta());
    EXPECT_EQ(nucleo.consultas, 1);
}

TEST_F(MedicaoTeste, NadaAntesDoConsentimentoEAceiteSoNaPrimeiraVez) {
    nucleo.corpo = "loc=DE\n";
    Medicao &med = iniciada();
    med.evento("panico");
    med.tela(1);
    // Events sent before consent are dropped, not queued: the names expected after the acceptance
    // below contain none of these three.
    med.timbre(0, "f:piano");
    EXPECT_TRUE(cliente.registros.empty());
    EXPECT_FALSE(cfg.contem("medirId"));

    apoio::esperar(med.responder(true));
    EXPECT_TRUE(med.ativa.valor());
    EXPECT_FALSE(med.pedirConsentimento.valor());
    EXPECT_EQ(cfg.valor("medir"), true);
    EXPECT_EQ(cfg.valor("medirMarcado"), true);
    ASSERT_TRUE(ehUuid(cfg.valor("medirId")));
    EXPECT_EQ(cliente.identificadores.back(), cfg.valor("medirId").get<std::string>());
    EXPECT_EQ(cliente.nomes(), (std::vector<std::string>{"prop:idioma_app", "consentimento_aceito"}));
    EXPECT_EQ(std::get<std::string>(ultimo("prop:idioma_app").at("valor")), "auto");
    med.evento("panico");
    EXPECT_EQ(cliente.nomes().back(), "panico");

    // Yes again from the settings, in this run and the next: never a second acceptance.
    apoio::esperar(med.responder(true));
    // This builds a new run over the same configuration, so what holds back a second acceptance
    // cannot live in a member of Medicao.
    apoio::esperar(iniciada().responder(true));
    int aceites = 0;
    for (const auto &n : cliente.nomes()) aceites += n == "consentimento_aceito";
    EXPECT_EQ(aceites, 1);

    // No: collection off, the identifier forgotten, nothing more recorded.
    const std::size_t antes = cliente.registros.size();
    // Uses m because med was destroyed when the second run replaced it.
    apoio::esperar(m->responder(false));
    EXPECT_FALSE(m->ativa.valor());
    EXPECT_FALSE(cliente.coletas.back());
    EXPECT_FALSE(cliente.consentimentos.back());
    EXPECT_FALSE(cfg.contem("medirId"));
    m->evento("panico");
    EXPECT_EQ(cliente.registros.size(), antes);

    // The next run asks no region and shows no prompt.
    nucleo.consultas = 0;
    Medicao &depois = iniciada();
    EXPECT_EQ(nucleo.consultas, 0);
    EXPECT_FALSE(depois.pedirConsentimento.valor());
    EXPECT_FALSE(depois.ativa.valor());
}

TEST_F(MedicaoTeste, IdentificadorGuardadoEntreExecucoesETrocadoQuandoNaoEUuid) {
    cfg.definir("medir", true, false);
    iniciada();
    const Json id = cfg.valor("medirId");
    ASSERT_TRUE(ehUuid(id));
    iniciada();
    EXPECT_EQ(cfg.valor("medirId"), id);
    // The identifier is handed to the client in each run, so two starts leave two equal entries.
    EXPECT_EQ(cliente.identificadores, (std::vector<std::string>{id, id}));

    // Plain text, a number, and the good identifier in braces. The last is still a readable UUID,
    // yet it must be replaced because it is not in the exact stored form.
    for (const Json &ruim : {Json("maquina-01"), Json(42), Json("{" + id.get<std::string>() + "}")}) {
        apoio::cfgGuardada(cfg, {{"medirId", ruim}});
        iniciada();
        EXPECT_TRUE(ehUuid(cfg.valor("medirId"))) << ruim;
        EXPECT_NE(cfg.valor("medirId"), id);
    }
}

TEST_F(MedicaoTeste, IdiomaVaiComoPropriedadeDoUsuario) {
    cfg.restaurar({{"medir", true}, {"idioma", "es"}});
    iniciada();
    // The stored setting is sent as it is; with no language stored, the consent test above
    // receives "auto".
    EXPECT_EQ(std::get<std::string>(ultimo("prop:idioma_app").at("valor")), "es");
}

TEST_F(MedicaoTeste, ParametrosConvertidosEForaDaTabelaDescartados) {
    cfg.definir("medir", true, false);
    Medicao &med = iniciada();
    const std::string longo(100, 'x');
    // Each é takes two bytes in UTF-8, so 70 of them are 140 bytes, which tells a limit in
    // characters from a limit in bytes.
    std::string acentuado;
    for (int i = 0; i < 70; ++i) acentuado += "é";

    med.evento("midi_conectado", {{"transporte", "bluetooth"}, {"automatico", true}, {"nome", "Meu Piano"}});
    // The device name is left out because it is not a parameter kept for this event, and the
    // boolean arrives as the text "true".
    EXPECT_EQ(ultimo("midi_conectado"),
              (ParametrosAnalytics{{"transporte", std::string("bluetooth")}, {"automatico", std::string("true")}}));

    med.evento("importacao", {{"origem", "url"}, {"instrumentos", 3}, {"avisos", std::nan("")}});
    // The integer 3 becomes the double 3.0, and NaN is dropped without losing the rest of the
    // event.
    EXPECT_EQ(ultimo("importacao"), (ParametrosAnalytics{{"origem", std::string("url")}, {"instrumentos", 3.0}}));

    // A host, a path or a repository is never an origin.
    med.evento("importacao", {{"origem", "https://exemplo.com/a.sf2"}, {"instrumentos", nullptr}, {"avisos", 0}});
    // Null is dropped but 0 is kept as 0.0, so a zero must not be treated as a missing value.
    EXPECT_EQ(ultimo("importacao"), (ParametrosAnalytics{{"avisos", 0.0}}));

    med.evento("setup_chamado", {{"setup", longo}});
    EXPECT_EQ(std::get<std::string>(ultimo("setup_chamado").at("setup")), std::string(64, 'x'));
    med.evento("setup_salvo", {{"setup", acentuado}});
    const std::string cortado = std::get<std::string>(ultimo("setup_salvo").at("setup"));
    // 64 characters of two bytes give 128 bytes. A cut at 64 bytes would have left only 32
    // characters.
    EXPECT_EQ(cortado.size(), 128u);
    EXPECT_EQ(QString::fromStdString(cortado).size(), 64);

    med.evento("pad_ligado", parametrosJson({{"tom", std::string("3")}, {"voz", std::string("160")}}));
    // Only tom gets through; voz is dropped although it has the same form, a number written as
    // text.
    EXPECT_EQ(ultimo("pad_ligado"), (ParametrosAnalytics{{"tom", std::string("3")}}));

    med.evento("gravacao_iniciada", {{"arquivo", "/home/eu/Orvalis/a.wav"}});
    // The event is still recorded, only without its parameter: ultimo would fail the test if there
    // were no record.
    EXPECT_TRUE(ultimo("gravacao_iniciada").empty());

    const std::size_t antes = cliente.registros.size();
    // An unknown event name discards the whole event, whereas an unknown parameter loses only
    // itself.
    med.evento("caminho_aberto", {{"arquivo", "/home/eu"}});
    med.evento("$pageview");
    EXPECT_EQ(cliente.registros.size(), antes);
}

TEST_F(MedicaoTeste, NomesDasTelas) {
    cfg.definir("medir", true, false);
    Medicao &med = iniciada();
    // Indexes 0 to 4 have fixed names; 7 and -1 fall back to tela_ plus the number, so an index
    // out of range still gives a usable name.
    for (int i : {0, 1, 2, 3, 4, 7, -1}) med.tela(i);
    std::vector<std::string> telas;
    for (const auto &r : cliente.registros)
        if (r.nome.starts_with("tela:")) {
            // The prefix "tela:" is five characters long, so substr(5) leaves the bare screen
            // name, which must also be sent as classe.
            telas.push_back(r.nome.substr(5));
            EXPECT_EQ(std::get<std::string>(r.parametros.at("classe")), r.nome.substr(5));
        }
    EXPECT_EQ(telas, (std::vector<std::string>{"stage", "layers", "library", "setlist", "midi", "tela_7", "tela_-1"}));
}

TEST_F(MedicaoTeste, OrigemECategoriaDoTimbre) {
    cfg.definir("medir", true, false);
    ItemBiblioteca embutido;
    embutido.embutido = true;
    embutido.categoria = "Pianos";
    ItemBiblioteca importado;
    importado.categoria = "Cordas";
    itens = {{"f:piano", embutido}, {"u:abc", importado}, {"f:gm#0:1", embutido}};
    Medicao &med = iniciada();
    struct Caso {
        int slot;
        const char *ref;
        const char *slotEnviado, *origem, *categoria;
    };
    // The origin follows the reference: f:sumiu has no library item and is still fabrica, and
    // f:gm#0:1 is gm although it shares its item with f:piano. The item supplies the category,
    // which is empty when the item is not found. Slot 9 has no name of its own and becomes slot_9.
    const std::vector<Caso> casos = {
        {0, "f:piano", "piano", "fabrica", "Pianos"}, {1, "u:abc", "sample", "importado", "Cordas"},
        {2, "f:gm#0:1", "camada_a", "gm", "Pianos"},  {3, "f:sumiu", "camada_b", "fabrica", ""},
        {4, "u:sumiu", "orgao", "importado", ""},     {9, "f:piano", "slot_9", "fabrica", "Pianos"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.ref);
        med.timbre(c.slot, c.ref);
        EXPECT_EQ(ultimo("timbre_escolhido"), (ParametrosAnalytics{{"slot", std::string(c.slotEnviado)},
                                                                   {"origem", std::string(c.origem)},
                                                                   {"categoria", std::string(c.categoria)}}));
    }
    const std::size_t antes = cliente.registros.size();
    med.timbre(0, "");
    EXPECT_EQ(cliente.registros.size(), antes);
}

TEST_F(MedicaoTeste, TecladoDaTelaUmaVezPorExecucao) {
    cfg.definir("medir", true, false);
    Medicao &med = iniciada();
    med.tecladoTela();
    med.tecladoTela();
    EXPECT_TRUE(med.tecladoContado);
    // A new run starts with the flag cleared, so three touches over two runs are recorded twice.
    iniciada().tecladoTela();
    int vezes = 0;
    for (const auto &n : cliente.nomes()) vezes += n == "teclado_tela_tocado";
    EXPECT_EQ(vezes, 2);
}

// A line that does not fit is passed over and the search goes on: loc=DEU is skipped and FR is
// returned. A space before loc hides the line, and one stray byte at the end voids the whole body
// even though loc=BR came first.
TEST(PaisDoTraco, PrimeiraLinhaLocComDuasMaiusculas) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> casos = {
        {"loc=PT", "PT"},
        {"fl=9\r\nloc=GB\r\n", "GB"},
        {"loc=DEU\nloc=FR\n", "FR"},
        {" loc=DE\n", std::nullopt},
        {"loc=D1\n", std::nullopt},
        {"", std::nullopt},
        {"loc=BR\n\xc3", std::nullopt},
    };
    for (const auto &[corpo, pais] : casos) EXPECT_EQ(paisDoTraco(corpo), pais) << corpo;
    EXPECT_TRUE(paisExigeConsentimento("DE"));
    EXPECT_TRUE(paisExigeConsentimento("GG"));
    EXPECT_FALSE(paisExigeConsentimento("BR"));
    EXPECT_FALSE(paisExigeConsentimento("US"));
}

}  // namespace

}  // namespace nucleo
