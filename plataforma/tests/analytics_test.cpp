/*
 * Checks usage analytics against a local HTTP server: which addresses are accepted, how the region
 * lookup decides on consent, the form of the batches, and what happens to queued events when the
 * server fails, refuses or stays silent. The fixture keeps settings, configuration and pace, and
 * rodar builds a new client and core over them to stand for one run of the app. Replies are set by
 * path before the requests that need them; the tests then run the event loop until the server has
 * seen enough. That something is not sent is checked by letting the loop run past the sending
 * times.
 */
#include "analytics_falso.h"
#include "apoio.h"
#include "nucleo/estado/configuracao.h"
#include "nucleo/servicos/medicao.h"
#include "plataforma/plataforma.h"
#include "servidor_http.h"

#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using nucleo::Json;
using nucleo::Medicao;

// One case below also plants it in the query of an address, to catch an error message that would
// repeat it.
constexpr const char *kChave = "phc_chave_de_teste";

apoio::RespostaHttp resposta(int status, QByteArray corpo = {}) {
    apoio::RespostaHttp r;
    r.status = status;
    r.corpo = std::move(corpo);
    return r;
}

// For a request left hanging, which ends by a time limit or a cancel on the client's side.
apoio::RespostaHttp semResposta() {
    apoio::RespostaHttp r;
    r.semResposta = true;
    return r;
}

// Short limits so failures show within a test's patience, long enough for a
// busy machine.
plataforma::RitmoAnalytics ritmoDeTeste() {
    plataforma::RitmoAnalytics r;
    // 3 s for the request to go out, then 1 s for each later step, so a hung lookup fails about a
    // second after it is sent.
    r.prazos = {3s, 1s};
    r.intervalo = 50ms;
    r.esperaInicial = 50ms;
    r.esperaMaxima = 200ms;
    // capacidade keeps its default of 1000, which the queue test counts on.
    return r;
}

class AnalyticsRede : public ::testing::Test {
protected:
    apoio::ServidorHttp servidor;
    std::map<std::string, std::string> prefs;
    plataforma::RitmoAnalytics ritmo = ritmoDeTeste();
    nucleo::Configuracao cfg;
    apoio::ClienteAnalyticsFalso falso;
    plataforma::Analytics analytics;
    // Declared last so that it is destroyed first: its callbacks reach into cfg, analytics and
    // falso.
    std::unique_ptr<Medicao> medicao;

    void SetUp() override {
        // Port 0 means the server is not listening; a fatal failure here keeps the test body from
        // running.
        ASSERT_NE(servidor.porta(), 0);
        prefs = {{"medicao/endereco", servidor.url("/ingestao").toString().toStdString()},
                 {"medicao/chave", kChave},
                 {"medicao/regiao", servidor.url("/cdn-cgi/trace").toString().toStdString()}};
        servidor.responder("/cdn-cgi/trace", resposta(200, "fl=1\nloc=BR\n"));
        servidor.responder("/ingestao/batch/", resposta(200, "{\"status\":1}"));
    }

    plataforma::LerConfiguracao leitor() {
        // Looks into prefs at the time of the call, so a test can change a setting and see it in
        // the next rodar. A missing key is told apart from an empty text.
        return [this](const std::string &k) -> std::optional<std::string> {
            const auto it = prefs.find(k);
            if (it == prefs.end()) return std::nullopt;
            return it->second;
        };
    }

    // One run of the app: a new client and back end over the same settings
    // and configuration; with clienteFalso the events stay in the test.
    Medicao &rodar(bool clienteFalso = false) {
        // The old core goes before the client and back end that its callbacks use are replaced.
        // cfg is kept, so the answer on consent and the identifier pass from one run to the next.
        medicao.reset();
        analytics = plataforma::analytics(leitor(), ritmo);
        // Only the client is swapped for the fake one: the back end stays real, so the region
        // lookup still goes to the server.
        nucleo::ClienteAnalytics *cliente =
            clienteFalso ? static_cast<nucleo::ClienteAnalytics *>(&falso) : analytics.cliente.get();
        medicao = std::make_unique<Medicao>(Medicao::Ligacoes{
            [this]() -> nucleo::Configuracao & { return cfg; },
            [this]() -> nucleo::NucleoAnalytics & { return *analytics.nucleo; },
            [cliente]() -> nucleo::ClienteAnalytics & { return *cliente; },
            {},
        });
        // Waited for, so that callers can look at ativa and pedirConsentimento at once. The
        // reference returned is good only until the next rodar, which destroys this object.
        apoio::esperar(medicao->iniciar());
        return *medicao;
    }

    int pedidosEm(const QByteArray &caminho) const {
        // Counts by exact target whatever the answer was, so refused and hung sends count too.
        int n = 0;
        for (const auto &p : servidor.pedidos()) n += p.alvo == caminho;
        return n;
    }
    // The events of the batches the server took from the request numbered de on.
    std::vector<Json> recebidos(std::size_t de = 0) const {
        std::vector<Json> r;
        // The status of the answer plays no part: a batch answered with 400 or 503 is listed too,
        // and one sent again is listed again. de leaves out the earlier tries.
        for (std::size_t i = de; i < servidor.pedidos().size(); ++i) {
            const auto &p = servidor.pedidos()[i];
            // The region lookup is a GET with no JSON to parse.
            if (p.alvo != "/ingestao/batch/") continue;
            const Json corpo = Json::parse(p.corpo.toStdString());
            for (const auto &e : corpo["batch"]) r.push_back(e);
        }
        return r;
    }
    std::vector<std::string> nomesRecebidos() const {
        std::vector<std::string> r;
        for (const auto &e : recebidos()) r.push_back(e["event"]);
        return r;
    }
};

TEST(EnderecoAnalytics, SoHttpsOuHttpParaEstaMaquina) {
    const std::vector<std::pair<const char *, bool>> casos = {
        {"https://eu.i.posthog.com", true},
        {"https://10.0.0.1:8443/x", true},
        {"http://127.0.0.1:8080", true},
        {"http://127.1.2.3/", true},
        {"http://[::1]:9/", true},
        {"http://eu.i.posthog.com", false},
        {"http://192.168.0.10", false},
        {"http://localhost:80", false},
        {"file:///tmp/eventos", false},
        {"ftp://127.0.0.1/", false},
        {"https://", false},
        {"eu.i.posthog.com", false},
        {"", false},
    };
    for (const auto &[url, aceito] : casos) EXPECT_EQ(plataforma::rede::enderecoAceito(QUrl(url)), aceito) << url;
}

TEST_F(AnalyticsRede, ConfiguracaoVaziaMalformadaOuRecusadaDeixaDesligado) {
    // liga is what inicializar returns and recusa says that it throws instead. An empty or
    // malformed setting returns false quietly, while a well-formed address that is not accepted,
    // such as the ftp one, throws.
    struct Caso {
        const char *endereco, *chave;
        bool liga, recusa;
    };
    const std::vector<Caso> casos = {
        {"", kChave, false, false},
        {"https://eu.i.posthog.com", "", false, false},
        {"https://exa mple.com", kChave, false, false},
        {"ftp://127.0.0.1/", kChave, false, true},
        {"file:///tmp/x", kChave, false, true},
        {"http://analytics.example.com/?k=phc_chave_de_teste", kChave, false, true},
        {"https://eu.i.posthog.com", kChave, true, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.endereco);
        prefs["medicao/endereco"] = c.endereco;
        prefs["medicao/chave"] = c.chave;
        auto a = plataforma::analytics(leitor(), ritmo);
        try {
            EXPECT_EQ(a.nucleo->inicializar(), c.liga);
            // Reached only when nothing was thrown, so a case that should have been refused fails
            // here.
            EXPECT_FALSE(c.recusa);
        } catch (const std::exception &e) {
            EXPECT_TRUE(c.recusa);
            EXPECT_EQ(std::string(e.what()).find(kChave), std::string::npos) << e.what();
        }
    }
    // The region setting still points at this server, so this also shows that inicializar alone
    // looks nothing up.
    EXPECT_TRUE(servidor.pedidos().empty());
}

TEST_F(AnalyticsRede, ConsentimentoPelaConsultaDeRegiao) {
    // The loc line comes after 1 MiB, far past the 64 KiB cap on a body, so the lookup fails
    // before reaching it.
    const QByteArray mega = QByteArray(1 << 20, 'x') + "\nloc=BR\n";
    struct Caso {
        const char *nome;
        apoio::RespostaHttp traco;
        bool ativa;
    };
    const std::vector<Caso> casos = {
        {"BR", resposta(200, "fl=1\r\nloc=BR\r\n"), true},
        {"DE", resposta(200, "loc=DE\n"), false},
        {"parada", semResposta(), false},
        {"erro do servidor", resposta(500, "loc=BR\n"), false},
        {"redirecionada", apoio::RespostaHttp::redirecionar(servidor.url("/outra").toEncoded()), false},
        {"grande demais", resposta(200, mega), false},
    };
    // Says BR on purpose: a followed redirect would turn the redirected case active and show in
    // the count at the end.
    servidor.responder("/outra", resposta(200, "loc=BR\n"));
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Starts from an empty configuration, since an answer left in it would spare the lookup.
        cfg.restaurar(Json::object());
        servidor.responder("/cdn-cgi/trace", c.traco);
        const int antes = pedidosEm("/cdn-cgi/trace");
        Medicao &m = rodar(true);
        EXPECT_EQ(m.ativa.valor(), c.ativa);
        // The two are opposites here: either collection starts without asking, or the user is
        // asked first. A failed lookup counts as consent needed.
        EXPECT_EQ(m.pedirConsentimento.valor(), !c.ativa);
        // Exactly one more request, so a lookup that fails is not tried again within the run.
        EXPECT_EQ(pedidosEm("/cdn-cgi/trace"), antes + 1);
    }
    EXPECT_EQ(pedidosEm("/outra"), 0);
}

TEST_F(AnalyticsRede, ConsultaDeRegiaoSoQuandoPrecisa) {
    // Answered before: no request.
    cfg.definir("medir", false, false);
    EXPECT_FALSE(rodar(true).pedirConsentimento.valor());
    cfg.definir("medir", true, false);
    EXPECT_TRUE(rodar(true).ativa.valor());
    // Neither a stored no nor a stored yes leads to a lookup.
    EXPECT_EQ(pedidosEm("/cdn-cgi/trace"), 0);

    // No lookup set: consent required, asked of nobody.
    cfg.restaurar(Json::object());
    // With an empty address regiao fails without sending anything, which leads to the prompt just
    // as a failed request does.
    prefs["medicao/regiao"] = "";
    Medicao &semRegiao = rodar(true);
    EXPECT_TRUE(semRegiao.pedirConsentimento.valor());
    EXPECT_FALSE(semRegiao.ativa.valor());
    // Plain http to another host is turned down before a request is made, with the same outcome as
    // no address.
    prefs["medicao/regiao"] = "http://lookup.example.com/cdn-cgi/trace";
    EXPECT_TRUE(rodar(true).pedirConsentimento.valor());

    // No endpoint: no client, nothing asked, no prompt.
    prefs["medicao/regiao"] = servidor.url("/cdn-cgi/trace").toString().toStdString();
    // An empty endpoint makes inicializar return false, so the core ends up without a client
    // although the region lookup is set.
    prefs["medicao/endereco"] = "";
    Medicao &semEndereco = rodar();
    EXPECT_EQ(semEndereco.cliente, nullptr);
    EXPECT_FALSE(semEndereco.pedirConsentimento.valor());
    semEndereco.evento("panico");
    // Three sending intervals of 50 ms, time enough for a stray event to go out.
    apoio::rodarPor(150);
    // Holds for the runs above too, as the server's list is never cleared.
    EXPECT_TRUE(servidor.pedidos().empty());
}

TEST_F(AnalyticsRede, CorpoLidoAteOLimiteENaoAlem) {
    QNetworkAccessManager rede;
    // Longer limits, so that the cap and not a time-out is what cuts the larger body.
    ritmo.prazos = {5s, 5s};
    // One body of exactly 65536 bytes and one of 1 MiB. The first is whole, because the extra byte
    // asked for never comes; the second is read to 65537 bytes, cut back to 65536 and marked as
    // not whole.
    for (const qint64 tamanho : {plataforma::rede::kLimiteCorpo, qint64(1) << 20}) {
        servidor.responder("/corpo", resposta(200, QByteArray(tamanho, 'a')));
        std::optional<plataforma::rede::Resposta> r;
        plataforma::rede::pedir(rede, servidor.url("/corpo"), std::nullopt, ritmo.prazos,
                                [&](const plataforma::rede::Resposta &x) { r = x; });
        ASSERT_TRUE(apoio::rodarAte([&] { return r.has_value(); }, 10000));
        // The head came before the cap was passed, so the status is known even for the body that
        // was cut.
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->corpo.size(), plataforma::rede::kLimiteCorpo);
        EXPECT_EQ(r->inteira, tamanho == plataforma::rede::kLimiteCorpo) << tamanho;
    }
}

TEST_F(AnalyticsRede, FormaNoFioEUmIdentificadorEntreExecucoes) {
    cfg.definir("medir", true, false);
    Medicao &primeira = rodar();
    primeira.evento("midi_conectado", {{"transporte", "bluetooth"}, {"automatico", true}, {"nome", "Piano da sala"}});
    primeira.tela(7);
    // Three events: the language $set that a run sends first, the connection and the screen.
    ASSERT_TRUE(apoio::rodarAte([&] { return recebidos().size() == 3; }));
    // A second run over the same cfg. Its own $set and one importacao bring the total to five.
    Medicao &segunda = rodar();
    segunda.evento("importacao", {{"origem", "repositorio"}, {"instrumentos", 2}, {"avisos", nullptr}});
    segunda.evento("nao_existe", {{"x", 1}});
    ASSERT_TRUE(apoio::rodarAte([&] { return recebidos().size() == 5; }));
    // Two more intervals, so that the unknown event would arrive and break the count below if it
    // were let through.
    apoio::rodarPor(100);

    for (const auto &p : servidor.pedidos()) {
        if (p.alvo == "/cdn-cgi/trace") continue;
        EXPECT_EQ(p.metodo, "POST");
        EXPECT_EQ(p.alvo, "/ingestao/batch/");
        EXPECT_TRUE(p.cabecalho("Content-Type").startsWith("application/json"));
        EXPECT_TRUE(p.cabecalho("Cookie").isEmpty());
        const Json corpo = Json::parse(p.corpo.toStdString());
        // Compares the full list of keys, so an added field fails as well as a missing one.
        EXPECT_EQ(apoio::chavesDe(corpo), (std::vector<std::string>{"api_key", "batch"}));
        EXPECT_EQ(corpo["api_key"], kChave);
    }
    const std::vector<Json> eventos = recebidos();
    ASSERT_EQ(eventos.size(), 5u);
    const QRegularExpression utc(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"));
    std::set<std::string> uuids;
    for (const Json &e : eventos) {
        EXPECT_EQ(apoio::chavesDe(e),
                  (std::vector<std::string>{"event", "distinct_id", "properties", "timestamp", "uuid"}));
        // The identifier kept in cfg is the one on the wire in both runs.
        EXPECT_EQ(e["distinct_id"], cfg.valor("medirId"));
        EXPECT_TRUE(utc.match(QString::fromStdString(e["timestamp"])).hasMatch()) << e["timestamp"];
        uuids.insert(e["uuid"]);
        EXPECT_EQ(e["properties"]["$geoip_disable"], true);
        for (const char *proibida : {"$ip", "$os", "$device_id", "$current_url"})
            EXPECT_FALSE(e["properties"].contains(proibida)) << proibida;
    }
    // A repeated uuid would make the set smaller than the five events.
    EXPECT_EQ(uuids.size(), 5u);
    EXPECT_EQ(eventos[0]["event"], "$set");
    EXPECT_EQ(eventos[0]["properties"]["$set"], (Json{{"idioma_app", "auto"}}));
    // The exact match shows that nome, the name of the user's device, does not leave the app, and
    // that the boolean goes as the text "true".
    EXPECT_EQ(eventos[1]["properties"],
              (Json{{"automatico", "true"}, {"transporte", "bluetooth"}, {"$geoip_disable", true}}));
    EXPECT_EQ(eventos[2]["event"], "$screen");
    EXPECT_EQ(eventos[2]["properties"]["$screen_name"], "tela_7");
    EXPECT_EQ(eventos[3]["event"], "$set");
    EXPECT_EQ(eventos[4]["event"], "importacao");
    // avisos was null and is left out, not sent as null.
    EXPECT_EQ(eventos[4]["properties"],
              (Json{{"instrumentos", 2.0}, {"origem", "repositorio"}, {"$geoip_disable", true}}));
}

TEST_F(AnalyticsRede, NadaAntesDoSimEONaoEsvaziaAFila) {
    ritmo.prazos = {5s, 5s};  // the hung send below stays in flight
    // DE makes the run ask first, so the events below come before an answer.
    servidor.responder("/cdn-cgi/trace", resposta(200, "loc=DE\n"));
    Medicao &m = rodar();
    ASSERT_TRUE(m.pedirConsentimento.valor());
    m.evento("panico");
    m.tela(0);
    apoio::rodarPor(150);
    EXPECT_EQ(pedidosEm("/ingestao/batch/"), 0);

    apoio::esperar(m.responder(true));
    m.evento("panico");
    ASSERT_TRUE(apoio::rodarAte([&] { return recebidos().size() == 3; }));
    // One panico and no $screen: what happened before the yes was dropped, not held back for
    // later.
    EXPECT_EQ(nomesRecebidos(), (std::vector<std::string>{"$set", "consentimento_aceito", "panico"}));

    // A send hangs in flight, more events wait; "no" drops both for good.
    servidor.responder("/ingestao/batch/", semResposta());
    m.evento("gravacao_iniciada");
    // The first request was the batch checked above; the second is the one left hanging.
    ASSERT_TRUE(apoio::rodarAte([&] { return pedidosEm("/ingestao/batch/") == 2; }));
    m.evento("panico");
    apoio::esperar(m.responder(false));
    servidor.responder("/ingestao/batch/", resposta(200));
    m.evento("panico");
    // Well past the longest retry wait of 200 ms. The server answers again by now, so a kept batch
    // or a new event would show as a third request.
    apoio::rodarPor(500);
    EXPECT_EQ(pedidosEm("/ingestao/batch/"), 2);
    // Saying no also removes the identifier.
    EXPECT_FALSE(cfg.contem("medirId"));
}

// The client keeps its own gate, whatever the core decided before calling it:
// without consent, or with collection off, nothing it is handed is kept to be
// sent later.
TEST_F(AnalyticsRede, ClienteDesligadoNaoGuardaNadaMesmoChamadoDireto) {
    struct Caso {
        const char *nome;
        bool consentimento, coleta;
    };
    for (const Caso &c : {Caso{"sem_consentimento", false, true}, Caso{"sem_coleta", true, false}}) {
        SCOPED_TRACE(c.nome);
        // Marks where this case starts, so that the batches of the case before are not counted.
        const std::size_t de = servidor.pedidos().size();
        plataforma::Analytics a = plataforma::analytics(leitor(), ritmo);
        ASSERT_TRUE(a.nucleo->inicializar());
        nucleo::ClienteAnalytics &cliente = *a.cliente;
        cliente.definirIdentificador("teste");
        cliente.definirConsentimento(c.consentimento);
        cliente.definirColeta(c.coleta);
        // The events carry the name of the case, so one that slipped through is easy to tell from
        // ligado.
        cliente.evento(c.nome, {{"x", 1.0}});
        cliente.tela(c.nome, c.nome);
        cliente.propriedade(c.nome, "sim");
        // The gate that was shut opens; nothing from before may come with what follows.
        if (!c.consentimento) cliente.definirConsentimento(true);
        if (!c.coleta) cliente.definirColeta(true);
        // Anything wrongly kept would have been queued ahead of this one, so the first arrival is
        // enough to judge by.
        cliente.evento("ligado", {});
        ASSERT_TRUE(apoio::rodarAte([&] { return !recebidos(de).empty(); }));
        std::vector<std::string> nomes;
        for (const Json &e : recebidos(de)) nomes.push_back(e["event"]);
        EXPECT_EQ(nomes, std::vector<std::string>{"ligado"});
    }
}

TEST_F(AnalyticsRede, FilaGuardaOsMilMaisNovosEmOrdemAteOServidorVoltar) {
    cfg.definir("medir", true, false);
    ritmo.prazos = {5s, 5s};  // a reply that comes late is not a lost one here
    Medicao &m = rodar();
    // Waiting for it empties the queue before the failures start; otherwise it would be in line
    // with the numbered events.
    ASSERT_TRUE(apoio::rodarAte([&] { return recebidos().size() == 1; }));  // the language
    servidor.responder("/ingestao/batch/", resposta(503));
    // Twice what the queue holds: 0 to 999 are pushed out and 1000 to 1999 stay.
    for (int i = 0; i < 2000; ++i) m.evento("importacao", {{"origem", "url"}, {"instrumentos", i}});
    // The language batch plus at least three failed tries, so the queue has to survive repeated
    // failures.
    ASSERT_TRUE(apoio::rodarAte([&] { return pedidosEm("/ingestao/batch/") >= 4; }));
    // Taken before the server is switched to 200, so the tries it refused are not counted as
    // delivered.
    const std::size_t recuperado = servidor.pedidos().size();
    servidor.responder("/ingestao/batch/", resposta(200));
    // At 50 events a batch, a thousand need at least 20 sends, hence the longer limit.
    ASSERT_TRUE(apoio::rodarAte([&] { return recebidos(recuperado).size() >= 1000; }, 20000));
    apoio::rodarPor(200);

    std::vector<int> numeros;
    for (const Json &e : recebidos(recuperado)) numeros.push_back(static_cast<int>(e["properties"]["instrumentos"]));
    // The extra 200 ms above gave duplicates time to arrive; a batch sent twice would push the
    // count past 1000.
    ASSERT_EQ(numeros.size(), 1000u);
    // The first delivered must be 1000, the next 1001 and so on to 1999: no gap and no change of
    // order across batches.
    for (std::size_t i = 0; i < numeros.size(); ++i) ASSERT_EQ(numeros[i], 1000 + static_cast<int>(i));
}

TEST_F(AnalyticsRede, RecusaDoServidorDescartaSemRepetir) {
    cfg.definir("medir", true, false);
    // Unlike the 503 above, a 400 means the server will not take this batch, so sending it again
    // would be useless.
    servidor.responder("/ingestao/batch/", resposta(400));
    Medicao &m = rodar();
    m.evento("panico");
    ASSERT_TRUE(apoio::rodarAte([&] { return pedidosEm("/ingestao/batch/") == 1; }));
    // Longer than the 200 ms cap on the retry wait, so a repeat would have shown by now.
    apoio::rodarPor(300);
    EXPECT_EQ(pedidosEm("/ingestao/batch/"), 1);

    servidor.responder("/ingestao/batch/", resposta(200));
    m.evento("gravacao_iniciada");
    ASSERT_TRUE(apoio::rodarAte([&] { return pedidosEm("/ingestao/batch/") == 2; }));
    // The first two names come from the refused batch, which recebidos lists as well.
    EXPECT_EQ(nomesRecebidos(), (std::vector<std::string>{"$set", "panico", "gravacao_iniciada"}));
    // The last request holds gravacao_iniciada alone, so the refused events did not come back with
    // it.
    EXPECT_EQ(recebidos(servidor.pedidos().size() - 1).size(), 1u);
}

TEST_F(AnalyticsRede, ServidorMudoNaoParaOsTemporizadoresDaInterface) {
    cfg.definir("medir", true, false);
    servidor.responder("/ingestao/batch/", semResposta());
    Medicao &m = rodar();
    int tiques = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++tiques; });
    // Ticks on the same thread that runs the sender; a send that blocked the thread would hold the
    // ticks back.
    timer.start(10);
    for (int i = 0; i < 200; ++i) m.evento("panico");
    // The limit of 10 s leaves room for a send to run out its 1 s step and for another to follow.
    ASSERT_TRUE(apoio::rodarAte([&] { return pedidosEm("/ingestao/batch/") >= 2; }, 10000));
    EXPECT_TRUE(apoio::rodarAte([&] { return tiques >= 10; }));
}

}  // namespace
