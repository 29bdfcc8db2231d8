/*
 * Builds the sheet that picks a timbre for the organ or the synth, and the button that names the
 * current one and opens the sheet. A tap on a row writes its table entry into the shared state;
 * the highlight and the button's text follow the state's keys, so they are refreshed from there
 * and not by the tap itself. The sheet's two tabs share one body, which is destroyed and rebuilt
 * when the tab changes. Closing goes through a callback that the opener ties to the modal.
 */
#include "ui/timbres_motor/timbres_motor.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "nucleo/base/idioma.h"
#include "nucleo/estado/estado.h"
#include "ui/base/acessibilidade.h"
#include "ui/base/caixa.h"
#include "ui/base/encolhivel.h"
#include "ui/base/gestos.h"
#include "ui/base/ligacao.h"
#include "ui/base/modal.h"
#include "ui/base/rolagem.h"
#include "ui/base/servicos.h"
#include "ui/base/texto.h"
#include "ui/controles/botao.h"
#include "ui/controles/painel.h"
#include "ui/controles/texto_linha.h"
#include "ui/seletor_instrumento/seletor_instrumento.h"
#include "ui/timbres_motor/timbres.h"

namespace timbres_motor {

namespace {

using nucleo::idioma::t;

using ui::q;

// Registration 1 gets key 101, for example. The ranges stay apart as long as there are at most 100
// synth sounds.
constexpr int chaveRegistro = 100;  // row keys: synth sounds by index, registrations from here
constexpr int larguraFolha = 720;

// Holds the keys registroAtual reads, plus organ.smp, which decides whether a registration is
// playing at all. A key added to that matching must be added here too, or the highlight and the
// button go stale when it changes.
const std::vector<const char *> &chavesOrgao() {
    static const std::vector<const char *> r{"organ.smp", "organ.rotary", "organ.drive", "organ.perc", "organ.perc3",
                                             "organ.db0", "organ.db1",    "organ.db2",   "organ.db3",  "organ.db4",
                                             "organ.db5", "organ.db6",    "organ.db7",   "organ.db8"};
    return r;
}

// What a list or the button follows: the keys its matching reads.
void seguir(ui::Ligacao *l, const std::string &motor, bool comSlots) {
    nucleo::Estado &e = ui::estado();
    if (motor == "organ") {
        for (const char *k : chavesOrgao()) l->seguir(e.n(k));
        // Slots matter to the button, whose text carries the instrument's name and loading state.
        // The list's highlight does not read them.
        if (comSlots) l->seguir(e.slot(nucleo::slotOrgao));
        return;
    }
    for (const auto k : timbres_motor::chavesSom) l->seguir(e.n(k));
    // These are not part of a sound, but they decide whether the oscillators, a layer or both are
    // named.
    for (const char *k : {"synth.osc", "synth.la.on", "synth.lb.on"}) l->seguir(e.n(k));
    if (comSlots)
        for (int s : {nucleo::slotSynthA, nucleo::slotSynthB}) l->seguir(e.slot(std::size_t(s)));
}

// One row of the sheet: a full-width strip with the title and, 8 px after it
// on the same line, the subtitle, as the chooser's rows stand.
class LinhaTimbre final : public QWidget {
public:
    LinhaTimbre(const QString &titulo, const QString &subtitulo, std::function<void()> aoTocar)
        : titulo_(new controles::TextoLinha(titulo, tema::mono(11.5, {.peso = 600}))),
          subtitulo_(new controles::TextoLinha(subtitulo, tema::rot())) {
        // Both labels are created without a parent; adding them to this widget's layout makes the
        // row their owner.
        auto *l = new QHBoxLayout(this);
        l->setContentsMargins(margens);
        l->setSpacing(entreTextos);
        l->addWidget(titulo_, 1);
        l->addWidget(subtitulo_);
        setCursor(Qt::PointingHandCursor);
        auto *g = new ui::Gestos(this);
        g->aoTocar = std::move(aoTocar);
    }
    void destacar(bool sim) {
        destaque_ = sim;
        titulo_->definirEstilo(tema::mono(11.5, {.cor = sim ? tema::ciano : tema::texto, .peso = 600}));
        // The title's colour changes through its style, but the strip is drawn from destaque_ in
        // paintEvent and needs its own repaint.
        update();
    }
    bool destacada() const { return destaque_; }

protected:
    // The subtitle takes at most half of the line.
    void resizeEvent(QResizeEvent *) override {
        // At a width of 720 this is (720 - 20 - 20 - 8) / 2 = 336 px.
        subtitulo_->setMaximumWidth((width() - margens.left() - margens.right() - entreTextos) / 2);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(destaque_ ? QPen(QColor::fromRgba(tema::ciano), 1) : Qt::NoPen);
        p.setBrush(QColor::fromRgba(destaque_ ? tema::contorno : tema::elevado));
        // The half pixels centre the 1 px pen on whole pixels, which keeps the straight edges
        // sharp.
        p.drawRoundedRect(QRectF(rect()).adjusted(12.5, 1.5, -12.5, -1.5), 2, 2);
    }

private:
    static constexpr QMargins margens{20, 9, 20, 9};  // 12 and 1 outside the strip, 8 inside
    static constexpr int entreTextos = 8;
    controles::TextoLinha *titulo_, *subtitulo_;
    bool destaque_ = false;
};

// The sample chosen in the sheet's library tab.
void escolherAmostra(const std::string &motor, const std::string &ref) {
    nucleo::Estado &e = ui::estado();
    // An empty ref means the sample was removed: the switch goes off, and the engine's own on key
    // is left as it was.
    const bool algum = !ref.empty();
    if (motor == "organ") {
        e.definirInstrumento(nucleo::slotOrgao, ref, true);
        e.set("organ.smp", algum);
        if (algum) e.set("organ.on", 1);
        return;
    }
    e.definirInstrumento(nucleo::slotSynthA, ref, true);
    e.set("synth.la.on", algum);
    if (!algum) return;
    // Turning the oscillators off leaves layer A in their place. This is also the combination that
    // makes the sheet open on its samples tab.
    e.set("synth.osc", 0);
    e.set("synth.on", 1);
}

}  // namespace

// ---- The sheet ----

TimbresMotor::TimbresMotor(std::string motor, std::function<void()> aoFechar, QWidget *parent)
    : QWidget(parent), motor_(motor == "organ" ? "organ" : "synth"), aoFechar_(std::move(aoFechar)) {
    nucleo::Estado &e = ui::estado();
    // Opens on the tab that fits what is playing. A synth mixing oscillators with layer A still
    // opens on the sounds. This must be set before the tabs and the body are built, as both read
    // it.
    amostras_ = orgao() ? e.on("organ.smp") : !e.on("synth.osc") && e.on("synth.la.on");
    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 12, 0, 0);
    coluna->setSpacing(8);

    auto *titulo = new QHBoxLayout;
    titulo->setContentsMargins(12, 0, 12, 0);
    titulo->addWidget(
        new controles::TextoLinha(q(t("TIMBRE · {0}", {orgao() ? "ORGAN" : "SYNTH"})), tema::mono(12, {.peso = 700})),
        1);
    auto *fechar = new controles::Botao(q(t("FECHAR ✕")), false, [this] { aoFechar_(); });
    fechar->setObjectName(QStringLiteral("fechar"));
    titulo->addWidget(fechar);
    coluna->addLayout(titulo);

    auto *abas = new QHBoxLayout;
    abas->setContentsMargins(12, 0, 12, 0);
    abas->setSpacing(3);
    const auto aba = [this, abas](const std::string &rotulo, bool amostras) {
        auto *b = new controles::Botao(
            q(rotulo), amostras_ == amostras,
            [this, amostras] {
                // A tap on the tab already showing must not rebuild the body, which would throw
                // away the list and its scroll position.
                if (amostras_ == amostras) return;
                amostras_ = amostras;
                // Index 0 is the list and 1 the samples, following the order of the two aba calls
                // below.
                abas_[0]->definirAtivo(!amostras_);
                abas_[1]->definirAtivo(amostras_);
                refazerCorpo();
            },
            controles::Botao::Opcoes{.centrado = true});
        abas->addWidget(b, 1);
        abas_.push_back(b);
    };
    aba(orgao() ? t("REGISTROS DO ÓRGÃO") : t("SONS DO SYNTH"), false);
    aba(t("SAMPLES DA BIBLIOTECA"), true);
    coluna->addLayout(abas);

    corpo_ = new QVBoxLayout;
    corpo_->setContentsMargins(0, 0, 0, 0);
    coluna->addLayout(corpo_, 1);
    refazerCorpo();
}

int TimbresMotor::destacada() const {
    // The cast is valid because refazerCorpo puts nothing but LinhaTimbre rows into linhas_; the
    // header knows them only as QWidget.
    for (std::size_t i = 0; i < linhas_.size(); ++i)
        if (static_cast<LinhaTimbre *>(linhas_[i])->destacada()) return int(i);
    return -1;
}

void TimbresMotor::tocarLinha(int chave, std::function<void()> aplicar) {
    // When this tap counts as the second on the row, the sheet closes without applying again,
    // since the first tap already did. Nothing of the sheet is touched after the callback, which
    // may lead to its end.
    if (segundo_.fecha(chave, ui::relogio().cronometroUs())) {
        aoFechar_();
        return;
    }
    aplicar();
}

void TimbresMotor::refazerCorpo() {
    // Null on the first call, which delete accepts. The rows die with the old content, so their
    // pointers are cleared at once. The tab buttons live outside it, so the button being clicked
    // survives the rebuild.
    delete conteudo_;
    linhas_.clear();
    if (amostras_) {
        // The engine's name and the close callback are copied in, so choosing a sample does not
        // reach back into this sheet.
        conteudo_ = new seletor_instrumento::ListaInstrumentos(
            {.slot = orgao() ? nucleo::slotOrgao : nucleo::slotSynthA,
             .aoEscolher = [m = motor_](const std::string &r) { escolherAmostra(m, r); },
             .aoFechar = aoFechar_,
             .mostrarFechar = false,
             .soGmInicial = false});
        corpo_->addWidget(conteudo_);
        return;
    }
    auto *lista = new QWidget;
    auto *l = new QVBoxLayout(lista);
    l->setContentsMargins(0, 0, 0, 12);
    l->setSpacing(0);
    if (orgao()) {
        for (std::size_t i = 0; i < timbres_motor::registros.size(); ++i) {
            const timbres_motor::Registro &r = timbres_motor::registros[i];
            const std::string sub = t(r.descricao) + " · " + timbres_motor::digitosAgrupados(r.drawbars);
            // Capturing r by reference is sound because it refers to an entry of the constexpr
            // table, which outlives every row. In Portuguese, GOSPEL's subtitle reads "rotary
            // rápido · 88 8000 008".
            auto *linha = new LinhaTimbre(q(t(r.nome)).toUpper(), q(sub), [this, i, &r] {
                tocarLinha(chaveRegistro + int(i), [&r] { timbres_motor::aplicarRegistro(ui::estado(), r); });
            });
            l->addWidget(linha);
            linhas_.push_back(linha);
        }
    } else {
        for (std::size_t i = 0; i < timbres_motor::sonsSynth.size(); ++i) {
            const timbres_motor::SomSynth &s = timbres_motor::sonsSynth[i];
            auto *linha = new LinhaTimbre(q(s.nome).toUpper(), q(t(s.descricao)), [this, i, &s] {
                tocarLinha(int(i), [&s] { timbres_motor::aplicarSomSynth(ui::estado(), s); });
            });
            l->addWidget(linha);
            linhas_.push_back(linha);
        }
    }
    l->addStretch(1);
    // As tall as its rows, so the sheet is too, up to its cap; beyond, it scrolls.
    auto *area = new ui::Rolagem(lista);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    conteudo_ = area;
    corpo_->addWidget(area);
    const auto destacar = [this] {
        const nucleo::Estado &e = ui::estado();
        std::optional<int> d;
        // While a sample is in play d stays empty even if the parameters match an entry. An empty
        // optional equals no index, so the loop then clears the highlight from all rows.
        if (orgao() && !e.on("organ.smp")) d = timbres_motor::registroAtual(e);
        if (!orgao() && e.on("synth.osc") && !e.on("synth.la.on")) d = timbres_motor::somSynthAtual(e);
        for (std::size_t i = 0; i < linhas_.size(); ++i) static_cast<LinhaTimbre *>(linhas_[i])->destacar(d == int(i));
    };
    // Runs once the rows are in linhas_, for the initial highlight; later changes to the followed
    // keys bring it up to date.
    destacar();
    seguir(ui::ligar(area, {}, destacar), motor_, false);
}

nucleo::Tarefa<void> escolherTimbreMotor(QWidget *contexto, std::string motor) {
    // The sheet needs its close callback before the modal exists, so both sides share a pointer
    // that is filled in once the modal opens. The QPointer becomes null when the modal is
    // destroyed, which turns a late close into a no-op.
    auto modal = std::make_shared<QPointer<ui::Modal>>();
    auto *folha = new TimbresMotor(std::move(motor), [modal] {
        if (*modal) (*modal)->fechar(ui::Modal::cancelado);
    });
    *modal = ui::Modal::abrir(contexto, folha, {.largura = larguraFolha, .folha = true});
    // The result is dropped because choices were applied to the state as they were tapped; closing
    // neither confirms nor undoes them.
    co_await (*modal)->resultado();
}

// ---- The button ----

BotaoTimbre::BotaoTimbre(std::string motor, QWidget *parent)
    : QWidget(parent),
      motor_(motor == "organ" ? "organ" : "synth"),
      nome_(new controles::TextoLinha({}, tema::mono(13, {.cor = tema::texto, .peso = 700}))),
      tipo_(new controles::TextoLinha({}, tema::rot())) {
    ui::comoBotao(this);
    auto *conteudo = new QWidget;
    auto *linha = ui::caixa<QHBoxLayout>(conteudo, 8);
    auto *coluna = new QVBoxLayout;
    coluna->setSpacing(2);
    coluna->addWidget(new controles::TextoLinha(ui::tq("TIMBRE"), tema::rot(tema::ciano)));
    coluna->addWidget(nome_);
    coluna->addWidget(tipo_);
    linha->addLayout(coluna, 1);
    linha->addWidget(new controles::TextoLinha(q(t("TROCAR ▾")), tema::mono(11, {.cor = tema::ambar, .peso = 700})));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new controles::Oled(conteudo));
    setAccessibleName(q(t("Trocar o timbre do {0}", {motor_ == "organ" ? "ORGAN" : "SYNTH"})));
    setCursor(Qt::PointingHandCursor);
    auto *g = new ui::Gestos(this);
    // motor_ is passed by value, so the sheet works on its own copy of the name.
    g->aoTocar = [this] { escolherTimbreMotor(this, motor_); };
    refazer();
    // Slots are followed here, so the name changes when a sample is swapped or finishes loading.
    seguir(ui::ligar(this, {}, [this] { refazer(); }), motor_, true);
}

void BotaoTimbre::refazer() {
    // The kind comes first and the name second. Both are plain strings, so swapping them would
    // still compile.
    const auto [tipo, nome] = timbres_motor::timbreAtual(ui::estado(), motor_);
    tipo_->definirTexto(q(tipo));
    nome_->definirTexto(q(nome).toUpper());
}

}  // namespace timbres_motor
