/*
 * Shows and edits the instrument held by one of two slots. The slots and the library are watched,
 * and each notice leads to one rebuild method, which takes a snapshot of what the page depends on
 * and returns early when nothing differs. Otherwise it replaces the whole body: a status line when
 * no instrument is loaded, or else the instrument's controls and a growing list of zone rows.
 * Button callbacks never touch the widgets' values; they write edits to the library and apply them
 * to the loaded instrument, and the watch brings the new values to the screen.
 */
#include "ui/biblioteca_tela/editor.h"

#include <QBoxLayout>
#include <QLabel>
#include <algorithm>
#include <set>

#include "nucleo/base/idioma.h"
#include "nucleo/base/mensagem.h"
#include "nucleo/base/util.h"
#include "nucleo/estado/estado.h"
#include "ui/base/fluxo.h"
#include "ui/base/gestos.h"
#include "ui/base/ligacao.h"
#include "ui/base/servicos.h"
#include "ui/base/texto.h"
#include "ui/biblioteca_tela/linha_zona.h"
#include "ui/biblioteca_tela/regras_editor.h"
#include "ui/controles/botao.h"
#include "ui/controles/paragrafo.h"
#include "ui/controles/texto_linha.h"

namespace biblioteca_tela {

namespace {

using nucleo::Json;
using nucleo::idioma::t;
using ui::q;
using ui::tq;

// One value with its step boxes: an optional caption above "−", the value
// (a double tap resets it) and "+".
QWidget *passador(const QString &nome, const QString &legenda, const QString &valor, std::function<void()> menos,
                  std::function<void()> mais, std::function<void()> restaurar) {
    // The value is passed in as finished text and no setter is kept, so a changed number appears
    // only when a new stepper is built. The object names "menos", "valor" and "mais" repeat in
    // each stepper; find them through the parent, whose name is unique among the instrument
    // controls.
    auto *w = new QWidget;
    w->setObjectName(nome);
    auto *coluna = new QVBoxLayout(w);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(3);
    if (!legenda.isEmpty()) coluna->addWidget(new controles::TextoLinha(legenda, tema::rot()));
    auto *linha = new QHBoxLayout;
    linha->setSpacing(4);
    const auto caixa = [](const QString &rotulo, std::function<void()> acao, const char *nomeCaixa) {
        auto *b = new controles::Botao(rotulo, false, std::move(acao), LinhaZona::opcoesCaixa());
        b->setObjectName(QString::fromLatin1(nomeCaixa));
        b->setFixedSize(LinhaZona::ladoPasso, LinhaZona::ladoPasso);
        return b;
    };
    linha->addWidget(caixa(QStringLiteral("−"), std::move(menos), "menos"));
    auto *texto = new controles::TextoLinha(valor, tema::mono(11, {.cor = tema::ambar, .peso = 700}), Qt::AlignCenter);
    texto->setObjectName(QStringLiteral("valor"));
    // Texts up to this width leave the step boxes where they are, so "+" does not move under the
    // finger as the number grows or shrinks.
    texto->setMinimumWidth(LinhaZona::larguraValor);
    auto *gestos = new ui::Gestos(texto);
    gestos->aoTocarDuasVezes = std::move(restaurar);
    linha->addWidget(texto);
    linha->addWidget(caixa(QStringLiteral("+"), std::move(mais), "mais"));
    coluna->addLayout(linha);
    return w;
}

// Clamps while still 64 bits wide, so a huge value cannot wrap when narrowed to int: -1 becomes 0
// and 200 becomes 127.
int nota(std::int64_t n) { return int(std::clamp<std::int64_t>(n, 0, 127)); }

}  // namespace

// The slot buttons only report the tap through aoSlot_; slot_ changes when the owner answers with
// definirSlot. aoSlot_ must hold a callable, since the buttons call it without a check.
Editor::Editor(int slot, std::function<void(int)> aoSlot, QWidget *parent)
    : QWidget(parent),
      slot_(slot),
      aoSlot_(std::move(aoSlot)),
      slotPiano_(new controles::Botao(tq("SLOT PIANO"), false, [this] { aoSlot_(nucleo::slotPiano); },
                                      {.cor = tema::motores[nucleo::camadaPiano].cor,
                                       .corTextoAtivo = tema::motores[nucleo::camadaPiano].textoSobre})),
      slotSample_(new controles::Botao(tq("SLOT SAMPLE"), false, [this] { aoSlot_(nucleo::slotSample); },
                                       {.cor = tema::motores[nucleo::camadaSample].cor,
                                        .corTextoAtivo = tema::motores[nucleo::camadaSample].textoSobre})),
      lugar_(new QVBoxLayout) {
    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(8);
    auto *cabeca = new QHBoxLayout;
    cabeca->setSpacing(6);
    cabeca->addWidget(new controles::TextoLinha(tq("EDITOR DO INSTRUMENTO"), tema::mono(12, {.peso = 700})), 1);
    cabeca->addWidget(slotPiano_);
    cabeca->addWidget(slotSample_);
    coluna->addLayout(cabeca);
    lugar_->setContentsMargins(0, 0, 0, 0);
    coluna->addLayout(lugar_);

    // Both slots are watched whichever is shown, so the watch need not change with slot_. A change
    // in the other slot alone gives an equal Vista, and refazer returns without rebuilding.
    nucleo::Estado &e = ui::estado();
    // Made anew ahead while its page is hidden: built under a hidden page, the
    // body is laid out in idle slices instead of at the page's show.
    ui::ligar(this, {&e.slot(nucleo::slotPiano), &e.slot(nucleo::slotSample), &ui::biblioteca()}, [this] {
        refazer();
    })->adiantar();
    // Builds the first body at once instead of waiting for a change in the watched objects.
    refazer();
}

// Does not call aoSlot_, so the owner can call this from its own slot handler without a loop.
// zonas_ is kept, so the number of rows opened carries over to the other slot.
void Editor::definirSlot(int slot) {
    if (slot == slot_) return;
    slot_ = slot;
    refazer();
}

// Compares instruments by ownership, not content: neither ordering before the other means one
// shared control block. The snapshot's weak reference keeps that block from being reused, so an
// instrument loaded anew never passes for the old one, yet the snapshot does not keep the
// instrument itself in memory.
bool Editor::Vista::operator==(const Vista &o) const {
    const bool mesmo = !instrumento.owner_before(o.instrumento) && !o.instrumento.owner_before(instrumento) &&
                       instrumento.expired() == o.instrumento.expired();
    return mesmo && slot == o.slot && zonas == o.zonas && info == o.info && edicoes == o.edicoes;
}

void Editor::refazer() {
    const nucleo::SlotInfo &s = ui::estado().slot(std::size_t(slot_)).valor();
    nucleo::Biblioteca &b = ui::biblioteca();
    // A null instrument, from an empty ref or one not loaded, leads to the status line below.
    const nucleo::Instrumento inst = s.ref.empty() ? nullptr : b.carregado(s.ref);
    // The library tells of every import and load elsewhere: most leave this editor as it is.
    Vista vista{slot_, zonas_, s, inst, inst ? b.edicoes(inst->id) : Json()};
    // The corpo_ test lets the first build through whatever the snapshots say.
    if (corpo_ && vista == vista_) return;
    // Must be stored before the body is built: the edits read below are a reference into vista_.
    vista_ = std::move(vista);
    ++refeitas_;
    slotPiano_->definirAtivo(slot_ == nucleo::slotPiano);
    slotSample_->definirAtivo(slot_ == nucleo::slotSample);
    // Takes the old rows with it and drops the widget out of lugar_. It also releases the
    // instrument references that the old buttons' callbacks held.
    delete corpo_;
    corpo_ = new QWidget;
    corpo_->setObjectName(QStringLiteral("corpoEditor"));
    auto *coluna = new QVBoxLayout(corpo_);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(6);

    if (!inst) {
        // Loading is tested first, so a slot that is loading names the instrument even if an error
        // is also set.
        const std::string texto = s.carregando ? t("carregando {0}…", {s.nome})
                                  : s.erro     ? nucleo::idioma::traduzido(*s.erro)
                                               : t("nenhum instrumento neste slot");
        auto *linha = new controles::TextoLinha(
            q(texto), tema::mono(11, {.cor = s.erro ? tema::vermelhoErro : tema::textoRotulo}));
        linha->setObjectName(QStringLiteral("semInstrumento"));
        coluna->addWidget(linha);
    } else {
        const Json &edicoes = vista_.edicoes;
        auto *nome =
            new controles::TextoLinha(q(inst->nome).toUpper(), tema::mono(13, {.cor = tema::ciano, .peso = 700}));
        nome->setObjectName(QStringLiteral("nome"));
        coluna->addWidget(nome);
        // Counts distinct handles, because entries may share one: handles 5, 5 and 9 count as 2
        // samples.
        std::set<int> amostras;
        for (const nucleo::SampleNativo &a : inst->amostras) amostras.insert(a.handle);
        auto *resumo = new controles::TextoLinha(
            q(t("{0} zonas · {1} samples · {2} na RAM",
                {inst->regioes.size(), amostras.size(), nucleo::util::fmtBytes(inst->bytes)})),
            tema::mono(9, {.cor = tema::textoRotulo}));
        resumo->setObjectName(QStringLiteral("resumo"));
        coluna->addWidget(resumo);
        // What the load left out, by file: the instrument plays without it.
        for (const std::string &aviso : inst->avisos) {
            QLabel *linha =
                controles::paragrafo(q(nucleo::idioma::traduzido(aviso)), tema::mono(9, {.cor = tema::vermelhoErro}));
            linha->setObjectName(QStringLiteral("deixados"));
            coluna->addWidget(linha);
        }
        coluna->addWidget(controles(inst, edicoes));
        coluna->addWidget(
            controles::paragrafo(q(t("AUTO-LOOP mantém a nota soando enquanto a tecla está presa (cordas, pads "
                                     "sem loop). Toque duplo num valor volta ao original.")),
                                 tema::sans(11, {.cor = tema::textoSecundario})));
        coluna->addWidget(new controles::TextoLinha(tq("ZONAS — volume, afinação e pan de cada sample"),
                                                    tema::mono(10, {.cor = tema::ambar, .peso = 700})));
        const std::size_t total = inst->regioes.size();
        // zonas_ is a ceiling and may exceed the total. With 100 regions and zonas_ at 40, 40 rows
        // are built and the button reports 60 remaining.
        const std::size_t mostradas = std::min(total, std::size_t(zonas_));
        for (std::size_t i = 0; i < mostradas; ++i) coluna->addWidget(linhaZona(inst, edicoes, i));
        if (mostradas < total) {
            auto *mais =
                new controles::Botao(q(t("MOSTRAR MAIS ZONAS ({0} restantes)", {total - mostradas})), false, [this] {
                    // zonas_ is part of Vista, so raising it is what makes the next refazer
                    // rebuild instead of returning early.
                    zonas_ += zonasPorToque;
                    refazer();
                });
            mais->setObjectName(QStringLiteral("maisZonas"));
            coluna->addWidget(mais, 0, Qt::AlignLeft);
        }
    }
    lugar_->addWidget(corpo_);
    // A child added to a parent already on screen is not visible at once. This must follow
    // addWidget, which gives the body its parent; shown before that, it would open as a window of
    // its own.
    corpo_->show();
}

// Starts from the library's current edits, not those the body was drawn with, so a second tap
// before a rebuild keeps the first. Saving comes before applying because aplicarEdicoes receives
// only the instrument, not the changed edits.
void Editor::editar(const nucleo::Instrumento &inst, const std::function<void(Json &)> &mudar) {
    nucleo::Biblioteca &b = ui::biblioteca();
    Json edicoes = b.edicoes(inst->id);
    mudar(edicoes);
    b.salvarEdicoes(inst->id, edicoes);
    b.aplicarEdicoes(*inst);
}

// Loop points are made when an instrument loads: the switch takes effect by loading it again.
void Editor::alternarAutoLoop(const nucleo::Instrumento &inst) {
    // The new state is the opposite of what the loaded instrument has, not of the stored edit,
    // which may be absent. The flag must be saved, and the loaded copy forgotten, before the slot
    // is set again, or the load could bring back the old loop points.
    nucleo::Biblioteca &b = ui::biblioteca();
    const std::string ref = inst->id;
    Json edicoes = b.edicoes(ref);
    edicoes["inst"]["autoLoop"] = !inst->autoLoop;
    b.salvarEdicoes(ref, edicoes);
    b.esquecer(ref);
    ui::estado().definirInstrumento(slot_, ref);
}

// The test looks at the piano slot, not slot_: with the same instrument in both slots, restoring
// from the sample slot also reapplies the tampa, after the edits are cleared.
void Editor::restaurar(const nucleo::Instrumento &inst) {
    editar(inst, [](Json &e) { editor::restaurarTudo(e); });
    nucleo::Estado &e = ui::estado();
    if (e.slot(nucleo::slotPiano).valor().ref == inst->id) e.aplicarTampaDoTimbre(inst->id);
}

// Shares its name with the controles namespace; "controles::" still finds the namespace, because
// lookup before "::" ignores functions.
QWidget *Editor::controles(const nucleo::Instrumento &inst, const Json &edicoes) {
    auto *w = new QWidget;
    auto *fluxo = new ui::Fluxo(12, 8, w);
    const Json &valores = edicoes["inst"];
    // Captures by reference because it runs only during this build. The callbacks inside run
    // later, so they copy the instrument pointer, key and range. The key serves as both object
    // name and edit key, and a value with no stored edit is shown as 0.
    const auto passo = [&](const char *chave, const QString &legenda, const editor::Faixa &f,
                           QString (*texto)(double)) {
        const std::string k = chave;
        fluxo->addWidget(passador(
            QString::fromLatin1(chave), legenda, texto(editor::numero(valores, k).value_or(0)),
            [this, inst, k, f] { editar(inst, [&](Json &e) { editor::passoInst(e, k, f, -1); }); },
            [this, inst, k, f] { editar(inst, [&](Json &e) { editor::passoInst(e, k, f, +1); }); },
            [this, inst, k] { editar(inst, [&](Json &e) { editor::restaurarInst(e, k); }); }));
    };
    passo("volume", QStringLiteral("VOLUME"), editor::volume, editor::textoDb);
    passo("tune", tq("AFINAÇÃO"), editor::afinacao, editor::textoCt);
    passo("transpose", tq("TRANSPOSIÇÃO"), editor::transposicao, editor::textoSt);
    passo("pan", QStringLiteral("PAN"), editor::pan, editor::textoPan);

    // Asked of the library rather than read from the edits like the four values above, and it may
    // be empty.
    const std::optional<double> dinamica = ui::biblioteca().dinamica(inst->id);
    // Asks again at the tap instead of capturing the value shown, so a second tap before a rebuild
    // steps from the first one's result.
    const auto passoDinamica = [this, inst](int sentido) {
        return [this, inst, sentido] {
            const std::optional<double> atual = ui::biblioteca().dinamica(inst->id);
            editar(inst, [&](Json &e) { editor::passoDinamica(e, atual, sentido); });
        };
    };
    fluxo->addWidget(passador(QStringLiteral("dinamica"), tq("DINÂMICA"), editor::textoDinamica(dinamica),
                              passoDinamica(-1), passoDinamica(+1),
                              [this, inst] { editar(inst, [](Json &e) { editor::restaurarInst(e, "dinamica"); }); }));

    auto *autoLoop = new controles::Botao(
        QStringLiteral("AUTO-LOOP: ") + (inst->autoLoop ? QStringLiteral("ON") : QStringLiteral("OFF")), inst->autoLoop,
        [this, inst] { alternarAutoLoop(inst); }, {.cor = tema::ambar, .corTextoAtivo = tema::textoAmbar});
    autoLoop->setObjectName(QStringLiteral("autoLoop"));
    fluxo->addWidget(autoLoop);
    // The edits are part of Vista, so this button comes and goes with the rebuild that follows an
    // edit.
    if (editor::temEdicoes(edicoes)) {
        auto *restaurarTudo = new controles::Botao(tq("RESTAURAR ORIGINAL"), false, [this, inst] { restaurar(inst); },
                                                   {.cor = tema::vermelho, .corTextoAtivo = tema::textoVermelho});
        restaurarTudo->setObjectName(QStringLiteral("restaurar"));
        fluxo->addWidget(restaurarTudo);
    }
    return w;
}

// The index i identifies the zone in the regions, their base values and the stored edits alike, so
// all three must keep the same order.
QWidget *Editor::linhaZona(const nucleo::Instrumento &inst, const Json &edicoes, std::size_t i) {
    const formatos::Regiao &z = inst->regioes[i];
    const std::string alcance = t("{0}–{1}  ·  raiz {2}  ·  vel {3}–{4}",
                                  {nucleo::util::nomeNota(nota(z.lokey)), nucleo::util::nomeNota(nota(z.hikey)),
                                   nucleo::util::nomeNota(nota(z.keycenter)), z.lovel, z.hivel});
    // Prefixes are added in front, so a noise zone triggered on release reads "SOLTURA · RUÍDO · "
    // and then the name.
    std::string arquivo = editor::nomeDaAmostra(z.sample, z.label);
    if (z.noise) arquivo = t("RUÍDO · ") + arquivo;
    if (z.trigger == "release") arquivo = t("SOLTURA · ") + arquivo;
    // Each step starts from the zone as it is at the tap, so quick taps add up.
    const auto passo = [&](const char *chave, const editor::Faixa &f, double formatos::Regiao::*campo,
                           QString (*texto)(double)) {
        const std::string k = chave;
        return LinhaZona::Passo{texto(z.*campo),
                                [this, inst, i, k, f, campo](int sentido) {
                                    // Reads the value in force and the zone's base value through
                                    // one member pointer, which lets the same code serve volume,
                                    // tune and pan.
                                    const double atual = inst->regioes[i].*campo, seu = inst->regioesBase[i].*campo;
                                    editar(inst, [&](Json &e) { editor::passoZona(e, i, k, f, sentido, atual, seu); });
                                },
                                [this, inst, i, k] { editar(inst, [&](Json &e) { editor::restaurarZona(e, i, k); }); }};
    };
    auto *linha = new LinhaZona(q(alcance), q(arquivo), editor::zonaEditada(edicoes, i),
                                {passo("volume", editor::volumeZona, &formatos::Regiao::volume, editor::textoDb),
                                 passo("tune", editor::afinacaoZona, &formatos::Regiao::tune, editor::textoCt),
                                 passo("pan", editor::panZona, &formatos::Regiao::pan, editor::textoPan)});
    linha->setObjectName(QStringLiteral("zona"));
    // Rows share one object name; this property tells which zone a row stands for.
    linha->setProperty("indice", int(i));
    return linha;
}

}  // namespace biblioteca_tela
