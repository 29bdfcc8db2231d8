// The sections of the right-hand column: keyboard response with the
// calibration, MIDI OUT, audio and the credits.
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "nucleo/base/idioma.h"
#include "nucleo/biblioteca/biblioteca.h"
#include "nucleo/estado/estado.h"
#include "nucleo/midi/midi.h"
#include "ui/ajustes/ajustes.h"
#include "ui/ajustes/visor_audio.h"
#include "ui/base/caixa.h"
#include "ui/base/fluxo.h"
#include "ui/base/ligacao.h"
#include "ui/base/servicos.h"
#include "ui/base/texto.h"
#include "ui/base/trecho.h"
#include "ui/controles/botao.h"
#include "ui/controles/led.h"
#include "ui/controles/painel.h"
#include "ui/controles/paragrafo.h"
#include "ui/controles/texto_linha.h"

namespace ajustes {
namespace {

using nucleo::Json;
using nucleo::idioma::t;

using ui::q;
using ui::tq;

QLabel *nota(const QString &texto, QRgb cor = tema::textoSecundario) {
    return controles::paragrafo(texto, tema::rot(cor));
}

std::vector<controles::Escolha> simNao(const char *sim, const char *nao) { return {{tq(sim), true}, {tq(nao), false}}; }

QWidget *caixaCalibracao() {
    nucleo::Estado &estado = ui::estado();
    const nucleo::InterpreteMidi &midi = estado.midi();
    const bool rodando = midi.passoCalibracao.valor() != 0;
    const bool calibrado = estado.midi().calibrado();
    auto *corpo = new QWidget;
    auto *v = ui::caixa<QVBoxLayout>(corpo, 0);
    QHBoxLayout *topo = tituloComLuz(tema::ambar, rodando, tq("CALIBRAR O TOQUE NESTE TECLADO"));
    if (rodando)
        topo->addWidget(new controles::Botao(tq("CANCELAR"), false, [&estado] { estado.midi().cancelarCalibracao(); }));
    else if (calibrado)
        topo->addWidget(new controles::Botao(tq("ZERAR"), false, [&estado] { estado.midi().zerarCalibracao(); }));
    v->addLayout(topo);
    v->addSpacing(4);
    QString mensagem = q(midi.msgCalibracao.valor());
    if (mensagem.isEmpty())
        mensagem = calibrado ? q(t("Calibrado: o seu toque leve manda {0} e o forte {1}. O leve vira pp e o forte "
                                   "chega ao máximo.",
                                   {estado.cfg.inteiro("velSuave"), estado.cfg.inteiro("velForte")}))
                             : tq("Cada teclado manda números diferentes para a mesma força. Calibre: 6 notas leves "
                                  "e 6 fortes, e o app ajusta a faixa para a sua mão.");
    QLabel *texto = nota(mensagem, rodando ? tema::ambar : tema::textoSecundario);
    texto->setObjectName(QStringLiteral("calibracao"));
    v->addWidget(texto);
    if (!rodando) {
        v->addSpacing(6);
        v->addWidget(new controles::Botao(calibrado ? tq("CALIBRAR DE NOVO") : tq("CALIBRAR AGORA"), !calibrado,
                                          [&estado] { estado.midi().iniciarCalibracao(); },
                                          {.margem = {10, 8, 10, 8}, .centrado = true}),
                     0, Qt::AlignHCenter);
    }
    return new controles::Painel(corpo, {8, 8, 8, 8}, tema::poco);
}

QWidget *montarResposta() {
    std::vector<QWidget *> filhos{controles::opcao(
        tq("CURVA DE VELOCIDADE (toque)"), "curvaVel",
        {{tq("LEVE"), 0}, {QStringLiteral("NORMAL"), 1}, {tq("PESADA"), 2}, {tq("FIXA"), 3}},
        tq("Leve = som forte com pouco esforço; pesada = mais faixa dinâmica; fixa = toda nota sai igual (órgão, "
           "synth)."))};
    if (controles::valorCfg("curvaVel") == Json(3)) {
        std::vector<controles::Escolha> fixas;
        for (int v : {64, 80, 100, 115, 127}) fixas.push_back({QString::number(v), v});
        filhos.push_back(controles::opcao(tq("VELOCIDADE FIXA"), "velFixa", fixas));
    }
    filhos.push_back(caixaCalibracao());
    filhos.push_back(vao(8));
    filhos.push_back(
        nota(tq("PITCH BEND: o alcance agora é de cada motor — botão BEND ± no cartão do motor, na tela "
                "STAGE (o piano nasce em BEND OFF).")));
    filhos.push_back(vao(8));
    filhos.push_back(controles::opcao(tq("PEDAL DE SUSTAIN"), "pedalInvertido",
                                      {{QStringLiteral("NORMAL"), false}, {tq("POLARIDADE INVERTIDA"), true}},
                                      tq("Inverta se o pedal sustenta quando está solto.")));
    filhos.push_back(
        controles::opcao(tq("MEIO-PEDAL (pedal contínuo)"), "meioPedal", simNao("LIGADO", "LIGA/DESLIGA"),
                         tq("Ligado: com pedal de piano (contínuo), o pé a meia altura abafa a nota aos poucos, "
                            "como no piano. Pedal de chave funciona igual nos dois modos.")));
    filhos.push_back(
        controles::opcao(tq("MIDI CLOCK DE FORA"), "clockIn", simNao("SEGUE O RELÓGIO", "IGNORAR"),
                         tq("Com a bateria eletrônica ou o sequenciador mandando clock, o TEMPO do app (delay) "
                            "acompanha — aparece \"EXT\" no cabeçalho.")));
    filhos.push_back(
        controles::opcao(tq("PROGRAM CHANGE DO TECLADO"), "programChange", simNao("TROCA O PROGRAMA", "IGNORAR")));
    filhos.push_back(controles::opcao(tq("TROCA DE PROGRAMA"), "seamless",
                                      simNao("SEM CORTE (notas soando continuam)", "CORTA O SOM")));
    return secao(tq("RESPOSTA DO TECLADO"), filhos);
}

// The device name as a button shows it.
QString rotuloSaida(const nucleo::DispositivoMidi &d) {
    return d.nome.empty() ? tq("(sem nome)") : q(d.nome).toUpper();
}

QWidget *montarSaida() {
    const Json destino = controles::valorCfg("midiOutDev");
    const bool todos = destino.is_null() || destino == Json("");
    const std::vector<nucleo::DispositivoMidi> saidas = ui::midi().saidas();
    auto *botoes = new QWidget;
    auto *fluxo = new ui::Fluxo(3, 3, botoes);
    fluxo->addWidget(
        new controles::Botao(tq("TODOS OS CONECTADOS"), todos, [] { controles::escolher("midiOutDev", ""); }));
    bool listado = false;
    for (const nucleo::DispositivoMidi &d : saidas) {
        const bool ativo = destino == Json(d.id);
        listado = listado || ativo;
        auto *b = new controles::Botao(rotuloSaida(d), ativo, [id = d.id] { controles::escolher("midiOutDev", id); });
        b->setToolTip(q(d.nome).toHtmlEscaped());
        fluxo->addWidget(b);
    }
    const char *ajuda = "A porta virtual do próprio app nunca recebe o MIDI OUT.";
    if (saidas.empty())
        ajuda = "Nenhum dispositivo de saída conectado agora.";
    else if (!todos && !listado)
        ajuda = "O dispositivo escolhido não está conectado: nada será mandado até ele voltar.";
    QLabel *linhaAjuda = nota(tq(ajuda));
    linhaAjuda->setObjectName(QStringLiteral("ajudaSaida"));
    return secao(tq("SAÍDA MIDI (MIDI OUT)"),
                 {controles::opcao(
                      tq("AO CHAMAR UM SETUP / PROGRAMA"), "midiOut", simNao("MANDA O MIDI OUT DO SOM", "NÃO MANDA"),
                      tq("Cada som guarda o seu Program Change (botão MIDI OUT no setup — segure o botão — e em "
                         "cada programa do SETLIST MANAGER). Assim o Multi do teclado troca junto com o setup do "
                         "app.")),
                  new controles::TextoLinha(tq("PARA ONDE"), tema::rot()), vao(3), botoes, vao(3), linhaAjuda});
}

std::vector<controles::Escolha> numeros(std::initializer_list<int> valores) {
    std::vector<controles::Escolha> r;
    for (int v : valores) r.push_back({QString::number(v), v});
    return r;
}

QWidget *montarAudio() {
    return secao(
        tq("ÁUDIO"),
        {new controles::Oled(new VisorAudio), vao(8),
         controles::opcao(
             tq("POLIFONIA"), "poly", numeros({32, 64, 96, 128, 192, 256}),
             tq("Vozes simultâneas de cada motor: PIANO, SAMPLE e o SYNTH (camadas A/B e osciladores — "
                "estes vão até 64 notas). Piano gravado em estéreo gasta 2 vozes por tecla, e com o pedal "
                "as notas se acumulam: se o som cortar, suba. Menos vozes = menos CPU em aparelho fraco.")),
         controles::opcao(tq("TAMANHO DO BLOCO DE ÁUDIO"), "buffer", numeros({128, 256, 512, 1024}),
                          tq("Menor = menos latência, mais risco de estalo. Vale ao REABRIR o app. O sistema pode "
                             "impor o próprio mínimo."))});
}

// The libraries this build ships, each with its authors and licence.
struct Credito {
    const char *titulo;
    const char *linha;
};

constexpr Credito bibliotecas[] = {
    {"RtAudio", "Gary P. Scavone, McGill University · MIT"},
    {"libsndfile", "Erik de Castro Lopo · LGPL-2.1"},
    {"libvorbis", "Xiph.Org Foundation · BSD-3-Clause"},
    {"Qt 6", "The Qt Company · LGPL-3.0"},
    {"alsa-lib", "The ALSA Project · LGPL-2.1"},
    {"pugixml", "Arseny Kapoulkine · MIT"},
    {"libzip", "Dieter Baron, Thomas Klausner · BSD-3-Clause"},
    {"nlohmann/json", "Niels Lohmann · MIT"},
};

QWidget *credito(const QString &titulo, const QString &linha) {
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 4);
    v->setSpacing(0);
    v->addWidget(new controles::TextoLinha(titulo.toUpper(), tema::mono(10.5, {.peso = 600})));
    v->addWidget(controles::paragrafo(linha, tema::mono(9.5, {.cor = tema::textoSecundario})));
    return w;
}

QWidget *montarCreditos() {
    std::vector<QWidget *> filhos;
    // The General MIDI SoundFont the built-in catalogue was cut from, as the catalogue names it.
    if (const auto gm = ui::biblioteca().item("f:gm"); gm && !gm->autor.empty())
        filhos.push_back(credito(q(gm->origem.empty() ? gm->nome : gm->origem),
                                 q(gm->autor + (gm->licenca.empty() ? "" : " · " + gm->licenca))));
    for (const Credito &c : bibliotecas)
        filhos.push_back(credito(QString::fromUtf8(c.titulo), QString::fromUtf8(c.linha)));
    filhos.push_back(nota(tq("Órgão e sintetizador são gerados por síntese (não usam samples)."), tema::textoRotulo));
    return secao(tq("SONS E LICENÇAS"), filhos);
}

ui::Trecho *seguindoCfg(QWidget *(*montar)(), std::initializer_list<const nucleo::Notificador *> outras = {}) {
    auto *trecho = new ui::Trecho(montar, {&ui::estado().contadorCfg});
    for (const nucleo::Notificador *n : outras) trecho->ligacao().seguir(*n);
    return trecho;
}

}  // namespace

QWidget *respostaDoTeclado() {
    const nucleo::InterpreteMidi &midi = ui::estado().midi();
    return seguindoCfg(montarResposta, {&midi.passoCalibracao, &midi.msgCalibracao});
}

QWidget *saidaMidi() { return seguindoCfg(montarSaida, {&ui::midi().dispositivos}); }

QWidget *audio() { return seguindoCfg(montarAudio); }

QWidget *creditos() { return seguindoCfg(montarCreditos); }

}  // namespace ajustes
