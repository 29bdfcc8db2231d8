#include "nucleo/base/tarefa.h"
#include "apoio.h"
#include "assentar.h"
#include "nucleo/base/observavel.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace nucleo {

namespace {

Tarefa<int> dobro(Tarefa<int> entrada, std::vector<std::string> *passos) {
    passos->push_back("antes");
    const int v = co_await entrada;
    passos->push_back("depois");
    co_return v * 2;
}

Tarefa<int> falha() {
    throw std::runtime_error("quebrou");
    co_return 0;
}

// Counts the lives of a value and of all its copies.
struct Vidas {
    int criadas = 0;
    int destruidas = 0;
};
class Contado {
public:
    explicit Contado(Vidas *v) : vidas_(v) { ++vidas_->criadas; }
    Contado(const Contado &o) : vidas_(o.vidas_) { ++vidas_->criadas; }
    Contado &operator=(const Contado &) = default;
    ~Contado() { ++vidas_->destruidas; }

private:
    Vidas *vidas_;
};

// A large value that counts how often it is copied; moving it is free.
struct Pesado {
    std::vector<int> dados;
    int *copias;
    Pesado(std::vector<int> d, int *c) : dados(std::move(d)), copias(c) {}
    Pesado(const Pesado &o) : dados(o.dados), copias(o.copias) { ++*copias; }
    Pesado(Pesado &&) = default;
    Pesado &operator=(const Pesado &) = delete;
};

// The shapes the app awaits in: a named task, awaited once.
Tarefa<Pesado> lerNoFundo(int *copias) {
    const Tarefa<Pesado> leitura = noFundo([copias] { return Pesado(std::vector<int>(1000, 7), copias); });
    co_return co_await leitura;
}

Tarefa<Pesado> repassar(Tarefa<Pesado> de) {
    Pesado p = co_await de;
    co_return p;
}

struct Pedido {
    Contado marca;
    int valor;
};

// Finishes on a later turn of the event loop, so whoever awaits it suspends.
Tarefa<void> outraVolta() {
    return noFundo([] {});
}

template <class F>
Tarefa<int> chamarDepois(F f) {
    const Tarefa<void> volta = outraVolta();
    co_await volta;
    co_return f();
}

Tarefa<int> atender(Pedido p) {
    const Tarefa<void> volta = outraVolta();
    co_await volta;
    co_return p.valor;
}

// A lambda with a capture, a braced aggregate and a choice between two calls:
// built inside the awaited expression, GCC 12 destroys them twice.
Tarefa<int> formasArriscadasNomeadas(Vidas *vidas, bool primeira) {
    const Contado marca(vidas);
    const Tarefa<int> chamada = chamarDepois([marca] { return 1; });
    const int a = co_await chamada;
    const Tarefa<int> pedido = atender({Contado(vidas), 2});
    const int b = co_await pedido;
    const Tarefa<int> escolhida = primeira ? atender({marca, 4}) : atender({marca, 8});
    const int c = co_await escolhida;
    co_return a + b + c;
}
}  // namespace

TEST(Tarefa, RodaSincronaAteSuaPrimeiraEsperaEVoltaPeloLacoDeEventos) {
    std::vector<std::string> passos;
    Promessa<int> p;
    Tarefa<int> t = dobro(p.tarefa(), &passos);
    EXPECT_EQ(passos, std::vector<std::string>{"antes"});
    p.cumprir(21);
    // Never resumed inside the code that finished the work.
    EXPECT_EQ(passos.size(), 1u);
    EXPECT_EQ(apoio::esperar(t), 42);
    EXPECT_EQ(passos.back(), "depois");
}

TEST(Tarefa, UmaTarefaProntaEAguardadaSemSuspender) {
    std::vector<std::string> passos;
    Promessa<int> p;
    p.cumprir(5);
    Tarefa<int> t = dobro(p.tarefa(), &passos);
    ASSERT_TRUE(t.pronta());
    EXPECT_EQ(t.resultado(), 10);
}

TEST(Tarefa, CadaEsperaRecebeOResultadoOuAFalha) {
    std::vector<std::string> passos;
    Promessa<int> p;
    auto a = dobro(p.tarefa(), &passos);
    auto b = dobro(p.tarefa(), &passos);
    p.cumprir(3);
    EXPECT_EQ(apoio::esperar(a), 6);
    EXPECT_EQ(apoio::esperar(b), 6);

    Promessa<int> q;
    auto c = dobro(q.tarefa(), &passos);
    auto d = dobro(q.tarefa(), &passos);
    q.falhar(std::make_exception_ptr(std::runtime_error("sem disco")));
    for (auto *t : {&c, &d}) {
        ASSERT_TRUE(apoio::rodarAte([&] { return t->pronta(); }));
        EXPECT_THROW(t->resultado(), std::runtime_error);
    }
}

TEST(Tarefa, UmaFalhaNaoObservadaChegaAoTratador) {
    std::vector<std::string> vistos;
    definirErroSemEspera([&](std::exception_ptr e) { vistos.push_back(apoio::textoDe(e)); });
    { falha(); }
    {
        auto observada = falha();
        EXPECT_THROW(observada.resultado(), std::runtime_error);
    }
    definirErroSemEspera(nullptr);
    EXPECT_EQ(vistos, std::vector<std::string>{"quebrou"});
}

TEST(Tarefa, TrabalhoDeFundoEEntregueNaThreadDaUi) {
    const QThread *ui = QThread::currentThread();
    const QThread *trabalhou = nullptr;
    auto t = noFundo([&] {
        trabalhou = QThread::currentThread();
        return std::string("pronto");
    });
    EXPECT_EQ(apoio::esperar(t), "pronto");
    EXPECT_NE(trabalhou, ui);

    auto falhou = noFundo([]() -> int { throw std::runtime_error("arquivo ruim"); });
    ASSERT_TRUE(apoio::rodarAte([&] { return falhou.pronta(); }));
    EXPECT_THROW(falhou.resultado(), std::runtime_error);

    auto semValor = noFundo([] {});
    apoio::esperar(semValor);
}

// Qt splits a large smooth scale over its own pool of workers and waits for
// them on the painting thread: with every worker of the app busy, a paint must
// not wait for them to finish.
TEST(Tarefa, TrabalhoDeFundoNaoFazAPinturaEsperar) {
    std::mutex m;
    std::condition_variable mudou;
    bool soltos = false;
    int ocupados = 0;
    const int n = QThread::idealThreadCount() + 1;
    std::vector<Tarefa<void>> trabalhos;
    for (int i = 0; i < n; ++i)
        trabalhos.push_back(noFundo([&] {
            std::unique_lock trava(m);
            ++ocupados;
            mudou.notify_all();
            mudou.wait(trava, [&] { return soltos; });
        }));
    {
        std::unique_lock trava(m);
        mudou.wait(trava, [&] { return ocupados >= QThread::idealThreadCount(); });
    }
    // On the old way the scale waits for the workers: they are let go after a while, and it is seen.
    std::thread guarda([&] {
        std::unique_lock trava(m);
        mudou.wait_for(trava, std::chrono::seconds(3), [&] { return soltos; });
        soltos = true;
        mudou.notify_all();
    });
    QImage grande(2048, 2048, QImage::Format_ARGB32_Premultiplied);
    grande.fill(Qt::darkCyan);
    const QImage menor = grande.scaled(1024, 1024, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    bool soltosAntes;
    {
        std::lock_guard trava(m);
        soltosAntes = soltos;
        soltos = true;
    }
    mudou.notify_all();
    guarda.join();
    EXPECT_FALSE(soltosAntes) << "the scale waited for the app's workers";
    EXPECT_EQ(menor.pixel(512, 512), QColor(Qt::darkCyan).rgba());
    EXPECT_TRUE(apoio::rodarAte([&] {
        return std::all_of(trabalhos.begin(), trabalhos.end(), [](const Tarefa<void> &t) { return t.pronta(); });
    }));
}

TEST(Tarefa, QuandoProntaPulaUmContextoDestruidoEContemFalhas) {
    Promessa<int> p, q;
    int chamadas = 0;
    auto vivo = std::make_unique<QObject>();
    auto morto = std::make_unique<QObject>();
    p.tarefa().quandoPronta(vivo.get(), [&](const Tarefa<int> &t) { chamadas += t.resultado(); });
    p.tarefa().quandoPronta(morto.get(), [&](const Tarefa<int> &) { chamadas += 100; });
    p.tarefa().quandoPronta(vivo.get(), [](const Tarefa<int> &t) { t.resultado(); });
    q.tarefa().quandoPronta(vivo.get(), [](const Tarefa<int> &t) { t.resultado(); });
    morto.reset();
    int erros = 0;
    definirErroSemEspera([&](std::exception_ptr) { ++erros; });
    p.cumprir(1);
    q.falhar(std::make_exception_ptr(std::runtime_error("sem rede")));
    apoio::assentar();
    definirErroSemEspera(nullptr);
    EXPECT_EQ(chamadas, 1);
    EXPECT_EQ(erros, 1) << "a callback's exception never reaches the event loop";
}

TEST(Tarefa, OQueUmaEsperaUsaNomeadoAntesViveAteOFimEMorreUmaVez) {
    Vidas vidas;
    for (const bool primeira : {true, false}) {
        const Tarefa<int> t = formasArriscadasNomeadas(&vidas, primeira);
        EXPECT_EQ(apoio::esperar(t), primeira ? 7 : 11);
    }
    EXPECT_GT(vidas.criadas, 0);
    EXPECT_EQ(vidas.destruidas, vidas.criadas);
}

TEST(Tarefa, UmResultadoQueSoUmaEsperaLeVemMovidoNuncaCopiado) {
    int copias = 0;
    const Tarefa<Pesado> final = repassar(repassar(lerNoFundo(&copias)));
    EXPECT_EQ(apoio::esperar(final).dados.size(), 1000u);
    // A copy on the way would be a second gigabyte for a gigabyte's result.
    EXPECT_EQ(copias, 1) << "only the test's own read of the finished task copies";
    // A handle whose result was moved out says so instead of giving an empty one.
    int outras = 0;
    Tarefa<Pesado> levada = lerNoFundo(&outras);
    const auto ler = [](Tarefa<Pesado> t) -> Tarefa<int> {
        const Pesado p = co_await t;
        EXPECT_THROW(t.resultado(), std::logic_error);
        co_return int(p.dados.size());
    };
    EXPECT_EQ(apoio::esperar(ler(std::move(levada))), 1000);

    // Two waiters of one task: each gets the whole value.
    copias = 0;
    Promessa<Pesado> p;
    const Tarefa<Pesado> a = repassar(p.tarefa()), b = repassar(p.tarefa());
    p.cumprir(Pesado({1, 2, 3}, &copias));
    EXPECT_EQ(apoio::esperar(a).dados, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(apoio::esperar(b).dados, (std::vector<int>{1, 2, 3}));
}

TEST(Observavel, AvisaSoMudancasReaisENaoDepoisQueSeuContextoMorre) {
    Observavel<double> v(1.0);
    int avisos = 0;
    auto contexto = std::make_unique<QObject>();
    v.observar(contexto.get(), [&] { ++avisos; });
    v = 1.0;
    EXPECT_EQ(avisos, 0);
    v = 2.0;
    EXPECT_EQ(avisos, 1);
    EXPECT_EQ(v.valor(), 2.0);
    contexto.reset();
    v = 3.0;
    EXPECT_EQ(avisos, 1);

    Contador c;
    int passos = 0;
    QObject dono;
    c.observar(&dono, [&] { ++passos; });
    c.incrementar();
    c.incrementar();
    EXPECT_EQ(passos, 2);
    EXPECT_EQ(c.valor(), 2);
}

}  // namespace nucleo
