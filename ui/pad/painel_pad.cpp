/*
 * Builds the pad panel and the sheet that chooses its timbre. The musical controls call an
 * operation of ui::pad() and leave their own look alone; a change in contadorPad or timbre then
 * runs refazer, which writes the pad's whole state into the existing widgets. Changes made
 * elsewhere therefore show up the same way as those made here. The group builders create the
 * widgets that refazer fills, so they must run before it. Both sheets are coroutines that wait for
 * their modal's result.
 */
#include "ui/pad/painel_pad.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

#include "nucleo/base/idioma.h"
#include "nucleo/base/mensagem.h"
#include "nucleo/motor/pad.h"
#include "ui/base/encolhivel.h"
#include "ui/base/ligacao.h"
#include "ui/base/modal.h"
#include "ui/base/roda_carga.h"
#include "ui/base/rolagem.h"
#include "ui/base/servicos.h"
#include "ui/base/texto.h"
#include "ui/controles/botao.h"
#include "ui/controles/grupo.h"
#include "ui/controles/painel.h"
#include "ui/controles/paragrafo.h"
#include "ui/controles/texto_linha.h"
#include "ui/pad/barra_pad.h"
#include "ui/pad/chave_pad.h"
#include "ui/pad/deslizador.h"
#include "ui/pad/icones_pad.h"
#include "ui/seletor_instrumento/seletor_instrumento.h"

namespace pad {

namespace {

using nucleo::idioma::t;
using ui::q;

constexpr int larguraMaxima = 560;
constexpr QMargins margemJanela{12, 12, 12, 12};
constexpr double alturaMaxima = 0.88;  // of the window
constexpr int larguraFolha = 720;
constexpr int margem = 14;
constexpr int entreTeclas = 3;

// Levels and times with one decimal; a rounded -0.04 shows as 0.0.
QString comUmDecimal(double v, const char *unidade) {
    return QString::number(v == 0 ? 0.0 : v, 'f', 1) + QLatin1String(unidade);
}

// The infinity sign of the title, in the pad's on or off colour.
class Infinito final : public QWidget {
public:
    Infinito() { setFixedSize(FaixaPad::icone, FaixaPad::icone); }
    void definirCor(QRgb cor) {
        // refazer sets the colour on each pass, so an unchanged one must not cost a repaint.
        if (cor == cor_) return;
        cor_ = cor;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        pintarInfinito(p, QRectF(rect()), QColor::fromRgba(cor_));
    }

private:
    QRgb cor_ = tema::textoRotulo;
};

// A row of equal-width buttons, entreTeclas apart.
QHBoxLayout *linhaIgual() {
    auto *l = new QHBoxLayout;
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(entreTeclas);
    return l;
}

// The Ignored policy drops the label's own width from the layout, and the equal stretch then
// shares the row evenly. Without it a longer label would take a wider button.
void adicionarIgual(QHBoxLayout *l, controles::Botao *b) {
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    l->addWidget(b, 1);
}

}  // namespace

// The sliders start at the pad's values but with empty readouts; the refazer call at the end fills
// those in along with the octave, the timbre and the active buttons. The ranges given here, -40 to
// 6 for the level and 0.3 to 10 for the fade, are what the tracks can send and show.
CorpoPad::CorpoPad(std::function<void()> fechar, QWidget *parent)
    : QWidget(parent),
      chave_(new ChavePad(
          ui::pad().ligado(), [] { ui::pad().alternar(); }, true)),
      icone_(new Infinito),
      explicacao_(controles::paragrafo({}, tema::rot(tema::textoSecundario))),
      volume_(
          new Deslizador(q(t("VOLUME")), {}, ui::pad().volume(), -40, 6, [](double v) { ui::pad().definirVolume(v); })),
      fade_(new Deslizador(QStringLiteral("FADE"), {}, ui::pad().fade(), 0.3, 10,
                           [](double s) { ui::pad().definirFade(s); })) {
    setObjectName(QStringLiteral("corpoPad"));
    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(margem, margem, margem, margem);
    coluna->setSpacing(0);

    auto *titulo = new QHBoxLayout;
    titulo->setSpacing(0);
    titulo->addWidget(icone_);
    titulo->addSpacing(8);
    titulo->addWidget(new controles::TextoLinha(q(t("PAD INFINITO")), tema::mono(14, {.peso = 700})), 1);
    titulo->addWidget(chave_);
    titulo->addSpacing(8);
    titulo->addWidget(new controles::Botao(q(t("FECHAR ✕")), false, std::move(fechar)));
    coluna->addLayout(titulo);
    coluna->addSpacing(4);
    coluna->addWidget(controles::paragrafo(
        q(t("Segura para sempre enquanto estiver ligado. Trocar de setup ou de programa não corta o pad.")),
        tema::rot(tema::textoSecundario)));
    coluna->addSpacing(12);
    coluna->addWidget(grupoTom());
    coluna->addSpacing(10);
    coluna->addWidget(linhaVozOitava());
    coluna->addSpacing(4);
    coluna->addWidget(explicacao_);
    coluna->addSpacing(10);
    coluna->addWidget(volume_);
    coluna->addWidget(fade_);
    coluna->addSpacing(8);
    coluna->addWidget(grupoTimbre());

    nucleo::Pad &pad = ui::pad();
    // Connected only after the groups exist, since refazer uses their pointers without checking
    // them.
    ui::ligar(this, {&pad.contadorPad, &pad.timbre}, [this] { refazer(); });
    refazer();
    // The first fill is not counted, so refeitas tells only of later readings.
    refeitas_ = 0;
}

QWidget *CorpoPad::grupoTom() {
    auto *grade = new QWidget;
    auto *linhas = new QVBoxLayout(grade);
    linhas->setContentsMargins(0, 0, 0, entreTeclas);
    linhas->setSpacing(entreTeclas);
    // Two rows of six: the second row takes i from 6 to 11. That index is at once the place in
    // teclas_, the place in kNomesTom and the key sent to the pad, so the three must keep the same
    // order.
    for (int fileira = 0; fileira < 2; ++fileira) {
        QHBoxLayout *l = linhaIgual();
        for (int i = 6 * fileira; i < 6 * fileira + 6; ++i) {
            const std::string nome = nucleo::Pad::kNomesTom[std::size_t(i)];
            // The button captures its own copy of i and does not light itself; refazer lights it
            // once the pad holds that key.
            auto *b = new controles::Botao(q(nome), false, [i] { ui::pad().definirTom(i); },
                                           {.cor = tema::ambar,
                                            .corTextoAtivo = tema::textoAmbar,
                                            .margem = {0, 10, 0, 10},
                                            .tamanho = 13,
                                            .centrado = true});
            teclas_[std::size_t(i)] = b;
            adicionarIgual(l, b);
        }
        linhas->addLayout(l);
    }
    return new controles::Grupo(q(t("TOM")), grade);
}

QWidget *CorpoPad::linhaVozOitava() {
    auto *vozesCaixa = new QWidget;
    QHBoxLayout *lv = linhaIgual();
    vozesCaixa->setLayout(lv);
    // vozes_ has room for two buttons and is indexed without a check here, so a longer kVozes
    // needs a larger array too.
    for (std::size_t i = 0; i < nucleo::Pad::kVozes.size(); ++i) {
        const std::string voz = nucleo::Pad::kVozes[i];
        vozes_[i] = new controles::Botao(rotuloVoz(voz), false, [voz] { ui::pad().definirVoz(voz); },
                                         {.margem = {0, 7, 0, 7}, .tamanho = 9.5, .centrado = true});
        adicionarIgual(lv, vozes_[i]);
    }

    auto *oitavaCaixa = new QWidget;
    auto *lo = new QHBoxLayout(oitavaCaixa);
    lo->setContentsMargins(0, 0, 0, 0);
    lo->setSpacing(0);
    const controles::Botao::Opcoes seta{.margem = {10, 6, 10, 6}, .tamanho = 9.5};
    // The arrows start without an action, because whether a step is possible depends on the
    // octave; refazer gives them one.
    menos_ = new controles::Botao(QStringLiteral("‹"), false, {}, seta);
    mais_ = new controles::Botao(QStringLiteral("›"), false, {}, seta);
    oitava_ = new controles::TextoLinha({}, tema::mono(13, {.cor = tema::cianoClaro, .peso = 700}), Qt::AlignCenter);
    for (controles::Botao *b : {menos_, mais_}) b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    lo->addWidget(menos_);
    lo->addWidget(oitava_, 1);
    lo->addWidget(mais_);

    auto *linha = new QWidget;
    auto *l = new QHBoxLayout(linha);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(12);
    // The stretches share the row three to two, after the 12 pixels between the groups.
    l->addWidget(new controles::Grupo(q(t("VOZ")), vozesCaixa), 3, Qt::AlignTop);
    l->addWidget(new controles::Grupo(q(t("OITAVA")), oitavaCaixa), 2, Qt::AlignTop);
    return linha;
}

QWidget *CorpoPad::grupoTimbre() {
    auto *linha = new QWidget;
    auto *l = new QHBoxLayout(linha);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    roda_ = new ui::RodaCarga;
    roda_->setContentsMargins(0, 0, 8, 0);  // the space before the name, only while it loads
    l->addWidget(roda_, 0, Qt::AlignVCenter);
    auto *textos = new QVBoxLayout;
    textos->setSpacing(2);
    nomeTimbre_ = new controles::TextoLinha({}, tema::mono(13, {.cor = tema::ciano, .peso = 700}));
    nomeTimbre_->setObjectName(QStringLiteral("nomeTimbre"));
    detalheTimbre_ = new controles::TextoLinha({}, tema::rot(tema::textoSecundario));
    for (controles::TextoLinha *texto : {nomeTimbre_, detalheTimbre_}) {
        // Ignoring the text's own width keeps a long timbre name from widening the panel or
        // pushing the button out.
        texto->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        textos->addWidget(texto);
    }
    l->addLayout(textos, 1);
    l->addSpacing(8);
    trocar_ = new controles::Botao(q(t("TROCAR ▾")), true, [this] { escolherTimbrePad(this); },
                                   {.cor = tema::ambar, .corTextoAtivo = tema::textoAmbar});
    trocar_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    l->addWidget(trocar_, 0, Qt::AlignVCenter);
    return new controles::Grupo(q(t("TIMBRE DO PAD")), new controles::Oled(linha));
}

// Writes every changing part again from the pad, without tracking which one changed. It reuses the
// widgets instead of rebuilding them, so a drag in progress keeps its track. Anything new that the
// panel shows from the pad has to be refreshed here.
void CorpoPad::refazer() {
    ++refeitas_;
    nucleo::Pad &pad = ui::pad();
    const bool ligado = pad.ligado();
    chave_->definirLigado(ligado);
    // icone_ is declared as a plain QWidget because Infinito is local to this source file; the
    // constructor puts nothing else in it, so the cast holds.
    static_cast<Infinito *>(icone_)->definirCor(ligado ? tema::ciano : tema::textoRotulo);
    // At most one key is lit; a key index outside 0 to 11 would light none.
    for (int i = 0; i < int(teclas_.size()); ++i) teclas_[std::size_t(i)]->definirAtivo(i == pad.tom());
    const std::string voz = pad.voz();
    for (std::size_t i = 0; i < nucleo::Pad::kVozes.size(); ++i) vozes_[i]->definirAtivo(voz == nucleo::Pad::kVozes[i]);

    const int oitava = pad.oitava();
    // QString::number writes the minus sign but no plus, so 1 is given its sign by hand: -1, 0,
    // +1.
    oitava_->definirTexto(oitava > 0 ? QStringLiteral("+%1").arg(oitava) : QString::number(oitava));
    // The octave runs from -2 to 1 and an arrow at its limit gets a null action: at -2 there is no
    // step down, at 1 no step up. The step reads the octave when clicked rather than capturing it
    // here, so it starts from what the pad holds then. The explicit std::function is needed
    // because a lambda and nullptr share no type in a conditional.
    menos_->definirAcao(oitava > -2 ? std::function<void()>([] {
        nucleo::Pad &p = ui::pad();
        p.definirOitava(p.oitava() - 1);
    })
                                    : nullptr);
    mais_->definirAcao(oitava < 1 ? std::function<void()>([] {
        nucleo::Pad &p = ui::pad();
        p.definirOitava(p.oitava() + 1);
    })
                                  : nullptr);
    // Any voicing other than kVozNona gets the 1 · 5 · 8 text.
    explicacao_->setText(q(voz == nucleo::Pad::kVozNona
                               ? t("1 · 5 · 9: fundamental, quinta e nona — mais aberto (sus2 / add9).")
                               : t("1 · 5 · 8: fundamental, quinta e oitava — sem a terça, serve para tom "
                                   "maior e menor.")));

    // Readout and thumb both come from the stored value, so they agree even if the pad kept
    // something other than what the slider sent.
    volume_->definir(comUmDecimal(pad.volume(), " dB"), pad.volume());
    fade_->definir(comUmDecimal(pad.fade(), " s"), pad.fade());

    const nucleo::SlotInfo &timbre = pad.timbre.valor();
    roda_->setVisible(timbre.carregando);
    nomeTimbre_->definirTexto(q(timbre.nome).toUpper());
    nomeTimbre_->definirEstilo(tema::mono(13, {.cor = timbre.erro ? tema::vermelhoErro : tema::ciano, .peso = 700}));
    // An error takes the place of the detail, so the two are never shown together; the name above
    // turns red at the same time.
    const QString detalhe = q(nucleo::idioma::traduzido(timbre.erro.value_or(timbre.detalhe)));
    detalheTimbre_->definirTexto(detalhe);
    // Hidden when empty, so the layout gives the name the full height instead of keeping a blank
    // line.
    detalheTimbre_->setVisible(!detalhe.isEmpty());
}

// The body needs a close action before the modal that will hold it exists. The shared QPointer
// bridges this: the action keeps a copy of the shared pointer, and the QPointer inside is filled
// in once the modal opens. contexto is used only before the wait.
nucleo::Tarefa<void> abrirPad(QWidget *contexto) {
    QWidget *janela = ui::janelaDe(contexto);
    auto modal = std::make_shared<QPointer<ui::Modal>>();
    auto *corpo = new CorpoPad([modal] {
        // The pointer is null before the modal opens and again after it is destroyed, and in both
        // cases closing does nothing.
        if (*modal) (*modal)->fechar(ui::Modal::cancelado);
    });
    auto *rolagem = new ui::Rolagem(corpo);
    rolagem->setObjectName(QStringLiteral("painelPad"));
    ui::semFundo(rolagem);
    // Taken from the window's height at opening: a window 1000 high allows 880, and taller content
    // scrolls.
    rolagem->setMaximumHeight(int(janela->height() * alturaMaxima));
    *modal = ui::Modal::abrir(contexto, rolagem, {.largura = larguraMaxima, .margem = margemJanela});
    co_await (*modal)->resultado();
}

// Uses the same shared pointer as abrirPad to let the list close its own sheet. Choosing an
// instrument only sends its reference to the pad; the close itself comes through aoFechar. The
// list is also given the address of the pad's timbre, so the pad has to outlive it.
nucleo::Tarefa<void> escolherTimbrePad(QWidget *contexto) {
    // The choice reaches the pad only while the panel that opened the sheet lives.
    QPointer<QWidget> abridor(contexto);
    auto modal = std::make_shared<QPointer<ui::Modal>>();
    nucleo::Pad &pad = ui::pad();
    auto *lista = new seletor_instrumento::ListaInstrumentos({
        .aoEscolher =
            [abridor](const std::string &ref) {
                // abridor turns null when the opening widget is destroyed, and a choice made after
                // that is dropped.
                if (abridor) ui::pad().definirTimbre(ref);
            },
        .aoFechar =
            [modal] {
                if (*modal) (*modal)->fechar(ui::Modal::cancelado);
            },
        .mostrarFechar = true,
        .fonte = &pad.timbre,
        .titulo = q(t("TIMBRE DO PAD")),
        .comGm = true,
        .buscaInicial = QStringLiteral("pad"),
    });
    *modal = ui::Modal::abrir(contexto, lista, {.largura = larguraFolha, .folha = true});
    co_await (*modal)->resultado();
}

}  // namespace pad
