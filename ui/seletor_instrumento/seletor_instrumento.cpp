/*
 * Lets the user search, filter and pick an instrument. The slot's state feeds the status line, the
 * configuration counter the favourites, and the library a fresh catalogue. Mode, search text, open
 * bank and current reference meet in refazerLinhas, which packs them into one request for the
 * model, so a change to one of them has to end in that call. A tap goes from the gesture object to
 * tocar, which toggles a star, closes, folds or unfolds a bank, or hands the reference to
 * aoEscolher. The free functions at the end apply a choice to the state and run the sheet as a
 * coroutine.
 */
#include "ui/seletor_instrumento/seletor_instrumento.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QVBoxLayout>

#include "nucleo/base/idioma.h"
#include "nucleo/base/mensagem.h"
#include "nucleo/base/relogio.h"
#include "nucleo/biblioteca/biblioteca.h"
#include "nucleo/estado/estado.h"
#include "ui/base/cursor_texto.h"
#include "ui/base/encolhivel.h"
#include "ui/base/fluxo.h"
#include "ui/base/gestos.h"
#include "ui/base/ligacao.h"
#include "ui/base/modal.h"
#include "ui/base/roda_carga.h"
#include "ui/base/rolagem.h"
#include "ui/base/servicos.h"
#include "ui/base/texto.h"
#include "ui/controles/botao.h"
#include "ui/controles/texto_linha.h"
#include "ui/seletor_instrumento/modelo_linhas.h"

namespace seletor_instrumento {

namespace {

using nucleo::idioma::t;
using ui::q;

constexpr QRgb corFechar = tema::ciano, textoFechar = tema::textoCiano;
constexpr QRgb corFavoritos = tema::ambar, textoFavoritos = tema::textoAmbar;
constexpr QRgb corModo = tema::contorno, textoModo = tema::cianoClaro;
constexpr QRgb corNenhum = tema::vermelho, textoNenhum = tema::textoVermelho;
constexpr int larguraFolha = 720;

// The list of rows: taps go to the chooser, the wheel scrolls. It asks to be
// as tall as its rows, so a sheet stands as tall as the list up to its cap.
class Vista final : public QListView {
public:
    // This strip lies outside the viewport, so rows do not scroll into it, and sizeHint has to add
    // it back.
    Vista() { setViewportMargins(0, 0, 0, 12); }
    // Rows totalling 400 pixels ask for 412 plus the frame. The value changes with the rows, which
    // is why refazerLinhas ends with updateGeometry.
    QSize sizeHint() const override {
        return {QListView::sizeHint().width(),
                contentsSize().height() + viewportMargins().top() + viewportMargins().bottom() + 2 * frameWidth()};
    }
};

// Favourites as stored: the count takes every entry, the rows only the text ones.
int totalFavoritos(const nucleo::Estado &e) {
    const nucleo::Json &f = e.cfg.valor("favoritos");
    return f.is_array() ? int(f.size()) : 0;
}

}  // namespace

// p_ is declared before fonte_ and soGm_, so it is filled when their initialisers read it; p
// itself has been moved from by then. fonte_ is a reference bound once, so an observable passed in
// must outlive this widget. Without one, the slot number is clamped to the range from piano to
// organ before it indexes the state.
ListaInstrumentos::ListaInstrumentos(Parametros p, QWidget *parent)
    : QWidget(parent),
      p_(std::move(p)),
      fonte_(p_.fonte ? *p_.fonte
                      : ui::estado().slot(std::size_t(std::clamp<int>(p_.slot, nucleo::slotPiano, nucleo::slotOrgao)))),
      soGm_(p_.soGmInicial.value_or(temGm())),
      titulo_(new controles::TextoLinha({}, tema::mono(12, {.peso = 700}))),
      linhaStatus_(new QWidget),
      status_(new controles::TextoLinha({}, tema::mono(11, {.peso = 700}))),
      rodaStatus_(new ui::RodaCarga),
      fluxoChips_(new ui::Fluxo(4, 4)),
      busca_(new QLineEdit(p_.buscaInicial)),
      lista_(new Vista),
      modelo_(std::make_unique<ModeloLinhas>()) {
    ui::cursorCiano(busca_);
    auto *coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(12, 12, 12, 0);
    coluna->setSpacing(8);

    auto *linhaTitulo = new QHBoxLayout;
    linhaTitulo->setSpacing(8);
    // The default title is evaluated even when one was passed, so slot must be a valid index of
    // rotulosDosSlots in both cases.
    titulo_->definirTexto(
        p_.titulo.value_or(q(t("INSTRUMENTO · {0}", {t(nucleo::rotulosDosSlots.at(std::size_t(p_.slot)))}))));
    linhaTitulo->addWidget(titulo_, 1);
    if (p_.mostrarFechar) {
        auto *fechar = new controles::Botao(
            q(t("FECHAR ✕")), false, [this] { p_.aoFechar(); },
            controles::Botao::Opcoes{.cor = corFechar, .corTextoAtivo = textoFechar});
        fechar->setObjectName(QStringLiteral("fechar"));
        linhaTitulo->addWidget(fechar);
    }
    coluna->addLayout(linhaTitulo);

    auto *status = new QHBoxLayout(linhaStatus_);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(6);
    status->addWidget(rodaStatus_);
    status->addWidget(status_, 1);
    coluna->addWidget(linhaStatus_);

    coluna->addLayout(fluxoChips_);

    busca_->setObjectName(QStringLiteral("busca"));
    busca_->setFont(tema::fonteMono(12));
    busca_->setFrame(false);
    busca_->setStyleSheet(
        QStringLiteral("QLineEdit { background: #0D0E11; border: none; border-radius: 2px; "
                       "padding: 6px 8px; color: #E3E2E6; }"));
    coluna->addWidget(busca_);

    lista_->setModel(modelo_.get());
    // The view does not take ownership of a delegate; the parent given here deletes it.
    lista_->setItemDelegate(new DelegadoLinha(lista_));
    // The highlighted row comes from the slot's current reference, through the model, and not from
    // the view's selection.
    lista_->setSelectionMode(QAbstractItemView::NoSelection);
    // The scroll bar's value is then a pixel offset, which refazerLinhas saves and puts back.
    lista_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    lista_->setFocusPolicy(Qt::NoFocus);
    ui::semFundo(lista_);
    lista_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    auto *gestos = new ui::Gestos(lista_->viewport());
    // The tap callback receives no position, so the press stores its point in a QPoint that both
    // lambdas share. tocar takes it as a viewport coordinate.
    auto onde = std::make_shared<QPoint>();
    gestos->aoPressionar = [onde](QPointF p) { *onde = p.toPoint(); };
    gestos->aoTocar = [this, onde] { tocar(*onde); };
    coluna->addWidget(lista_, 1);

    // textEdited reports typing only, not setText. The initial search text is covered by the
    // refazerLinhas call at the end of the constructor.
    connect(busca_, &QLineEdit::textEdited, this, [this] { refazerLinhas(); });

    nucleo::Estado &estado = ui::estado();
    ui::ligar(this, {&fonte_}, [this] {
        refazerCabecalho();
        refazerChips();
        // Loading progress or an error can change the slot without changing its reference; then
        // rows and scroll position stay and a repaint is enough.
        if (atual().ref != refDasLinhas_)
            refazerLinhas();  // the chosen row and the bank held open follow
        else
            lista_->viewport()->update();
    });
    ui::ligar(this, {&estado.contadorCfg}, [this, &estado] {
        refazerChips();
        // Among the favourites a change adds or removes rows, so the list is rebuilt; in the other
        // modes only the stars differ.
        if (favoritos_)
            refazerLinhas();
        else
            modelo_->definirFavoritos(estado.favoritos());
    });
    ui::ligar(this, {&ui::biblioteca()}, [this] {
        lerBiblioteca();
        refazerLinhas();
    });

    // The order matters: rows are built from the catalogue, and refazerChips walks the buttons
    // that criarChips makes.
    lerBiblioteca();
    criarChips();
    refazerCabecalho();
    refazerChips();
    refazerLinhas();
}

// Members are destroyed before QWidget deletes its children, so modelo_ would go while the view
// still pointed at it. Detaching happens while both exist.
ListaInstrumentos::~ListaInstrumentos() {
    lista_->setModel(nullptr);  // the model goes first
}

// True only for the two synth slots of the state itself; a source passed in by the caller does not
// count. It decides on the chip that clears the slot and, unless comGm says otherwise, on the GM
// chips.
bool ListaInstrumentos::camada() const {
    return !p_.fonte && (p_.slot == nucleo::slotSynthA || p_.slot == nucleo::slotSynthB);
}
bool ListaInstrumentos::temGm() const { return p_.comGm.value_or(camada()); }
const nucleo::SlotInfo &ListaInstrumentos::atual() const { return fonte_.valor(); }

// Favourites win over the other two modes. soGm_ keeps its value underneath, so leaving the
// favourites returns to the mode used before.
seletor_instrumento::Modo ListaInstrumentos::modo() const {
    if (favoritos_) return seletor_instrumento::Modo::favoritos;
    return temGm() && soGm_ ? seletor_instrumento::Modo::gm : seletor_instrumento::Modo::biblioteca;
}

void ListaInstrumentos::lerBiblioteca() {
    // The new catalogue is built with the old one at hand; the old one is replaced only once the
    // constructor has finished reading it.
    modelo_->definirCatalogo(seletor_instrumento::Catalogo(ui::biblioteca().lista(), &modelo_->catalogo()));
    ++leituras_;
}

void ListaInstrumentos::refazerCabecalho() {
    const nucleo::SlotInfo &s = atual();
    linhaStatus_->setVisible(!s.ref.empty() || s.carregando);
    rodaStatus_->setVisible(s.carregando);
    // Loading comes before an error, and an error before the plain name; the colour below follows
    // the same order. With an empty reference and nothing loading the line is hidden, whatever the
    // text.
    const std::string texto = s.carregando ? t("carregando {0}…", {s.nome})
                              : s.erro     ? nucleo::idioma::traduzido(*s.erro)
                                           : s.nome;
    const QRgb cor = s.carregando ? tema::ambar : s.erro ? tema::vermelhoErro : tema::ciano;
    status_->definirEstilo(tema::mono(11, {.cor = cor, .peso = 700}));
    status_->definirTexto(q(texto).toUpper());
}

// The order and the conditions here must match refazerChips, which finds the buttons by position
// alone. Both conditions depend only on p_, so the set of chips is fixed at construction: four for
// a synth slot with default parameters, one for the piano.
void ListaInstrumentos::criarChips() {
    const auto chip = [this](std::function<void()> acao, QRgb cor, QRgb texto) {
        auto *b = new controles::Botao({}, false, std::move(acao),
                                       controles::Botao::Opcoes{.cor = cor, .corTextoAtivo = texto});
        fluxoChips_->addWidget(b);
        chips_.push_back(b);
    };
    // Captured by copy in the chips below, since they outlive this function.
    const auto mudarModo = [this](bool favoritos, bool soGm) {
        favoritos_ = favoritos;
        soGm_ = soGm;
        refazerChips();
        refazerLinhas();
    };
    // Passes soGm_ on unchanged, so a second tap restores the earlier mode.
    chip([this, mudarModo] { mudarModo(!favoritos_, soGm_); }, corFavoritos, textoFavoritos);
    if (temGm()) {
        chip([mudarModo] { mudarModo(false, true); }, corModo, textoModo);
        chip([mudarModo] { mudarModo(false, false); }, corModo, textoModo);
    }
    if (camada()) chip([this] { p_.aoEscolher(""); }, corNenhum, textoNenhum);
}

void ListaInstrumentos::refazerChips() {
    auto chip = chips_.begin();
    const auto definir = [&chip](const std::string &rotulo, bool ativo) {
        (*chip)->definirRotulo(q(rotulo));
        (*chip)->definirAtivo(ativo);
        // Each call moves to the next button, so a definir without its chip would step past the
        // end of chips_.
        ++chip;
    };
    definir(t("FAVORITOS ({0})", {totalFavoritos(ui::estado())}), favoritos_);
    if (temGm()) {
        definir(t("GM SEM PIANOS"), !favoritos_ && soGm_);
        definir(t("BIBLIOTECA INTEIRA"), !favoritos_ && !soGm_);
    }
    if (camada()) definir(t("NENHUM (DESLIGA A CAMADA)"), atual().ref.empty());
    busca_->setPlaceholderText(q(favoritos_ ? t("buscar nos favoritos…")
                                 : modo() == seletor_instrumento::Modo::gm
                                     ? t("buscar timbre ou família (ex.: pad, cordas, sax)…")
                                     : t("buscar timbre…")));
}

// A model reset loses the scroll position, so it is saved first. The forced layout gives the
// scroll bar its new range before setValue, which clamps to that range: a saved 600 becomes 200 if
// the shorter list scrolls no further.
void ListaInstrumentos::refazerLinhas() {
    const int rolagem = lista_->verticalScrollBar()->value();
    seletor_instrumento::Pedido pedido{modo(), busca_->text(), atual().ref, bancoAberto_, ui::estado().favoritos()};
    // Taken before the request is moved away; the slot's subscription compares against it to
    // decide whether the rows are stale.
    refDasLinhas_ = pedido.atual;
    modelo_->refazer(std::move(pedido));
    lista_->doItemsLayout();
    lista_->verticalScrollBar()->setValue(rolagem);
    lista_->updateGeometry();
}

// Uses the delegate's own geometry, so a tap is tested against the box that was painted.
QRect ListaInstrumentos::caixaDaLinha(int linha) const {
    return DelegadoLinha::caixa(modelo_->linha(linha), lista_->visualRect(modelo_->index(linha)));
}

QRect ListaInstrumentos::estrelaDaLinha(int linha) const { return DelegadoLinha::estrela(caixaDaLinha(linha)); }

void ListaInstrumentos::tocar(QPoint ponto) {
    const QModelIndex indice = lista_->indexAt(ponto);
    if (!indice.isValid()) return;
    const int i = indice.row();
    // A copy, so it stays valid if handling the tap rebuilds the rows.
    const seletor_instrumento::Linha l = modelo_->linha(i);
    // Indents, side margins and the gaps between boxes belong to an item but not to its box, so
    // taps there do nothing.
    if (!caixaDaLinha(i).contains(ponto) || seletor_instrumento::cabecalho(l) ||
        l.tipo == seletor_instrumento::Linha::Tipo::aviso)
        return;
    const std::string ref = modelo_->ref(i);
    // Tested before the second-tap check, so two quick taps on a star toggle it twice and do not
    // close the list.
    if (seletor_instrumento::temEstrela(l) && estrelaDaLinha(i).contains(ponto)) {
        ui::estado().alternarFavorito(ref);
        return;
    }
    // When this answers true, the tap closes the list and neither chooses again nor folds a bank.
    // A row without a reference is passed as nullopt, not as an empty string.
    if (segundo_.fecha(ref.empty() ? std::nullopt : std::optional(ref), ui::relogio().cronometroUs())) {
        p_.aoFechar();
        return;
    }
    if (l.tipo == seletor_instrumento::Linha::Tipo::banco) {
        const std::string &id = modelo_->catalogo().entradas()[std::size_t(l.entrada)].item.id;
        // At most one bank is held open: with A open, a tap on B opens B instead, and another on B
        // leaves none. A bank tap does not reach aoEscolher.
        bancoAberto_ = bancoAberto_ == id ? std::nullopt : std::optional(id);
        refazerLinhas();
        return;
    }
    p_.aoEscolher(ref);
}

// Turning something on also turns on its parent, but turning it off leaves the parent alone. A
// reference for synth B sets synth.lb.on and synth.on; an empty one clears synth.lb.on and does
// not touch synth.on, as the other layer may be sounding. Slots other than the synth layers and
// the organ only get their instrument.
void escolher(int slot, const std::string &ref) {
    nucleo::Estado &e = ui::estado();
    e.definirInstrumento(slot, ref, true);
    const bool algum = !ref.empty();
    if (slot == nucleo::slotSynthA || slot == nucleo::slotSynthB) {
        e.set(slot == nucleo::slotSynthA ? "synth.la.on" : "synth.lb.on", algum);
        if (algum) e.set("synth.on", 1);
    } else if (slot == nucleo::slotOrgao) {
        e.set("organ.smp", algum);
        if (algum) e.set("organ.on", 1);
    }
}

nucleo::Tarefa<void> escolherInstrumento(QWidget *contexto, int slot) {
    // The close callback has to exist before the sheet it closes, so it holds a shared pointer
    // that is filled in after opening. The QPointer inside turns null if the sheet is deleted
    // first.
    auto modal = std::make_shared<QPointer<ui::Modal>>();
    auto *lista = new ListaInstrumentos({
        .slot = slot,
        .aoEscolher = [slot](const std::string &ref) { escolher(slot, ref); },
        .aoFechar =
            [modal] {
                if (*modal) (*modal)->fechar(ui::Modal::cancelado);
            },
        .mostrarFechar = true,
    });
    *modal = ui::Modal::abrir(contexto, lista, {.largura = larguraFolha, .folha = true});
    // The result is not needed: each choice was already applied when its row was tapped.
    co_await (*modal)->resultado();
}

}  // namespace seletor_instrumento
