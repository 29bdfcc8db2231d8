/*
 * Turns pointer positions into notes, keeps the visible stretch of keys and animates the key
 * lights. Pointers map to notes, and a count per note decides when a note-on or note-off is sent,
 * so several fingers can share a key. Bar actions change the geometry at once where they can, then
 * write settings and emit refazer, whose listener is expected to call dispor. The lights run on a
 * timer that starts when held notes change and stops itself once they settle.
 */
#include "ui/teclado_tela/teclado_tela_state.h"

#include <algorithm>
#include <cmath>

#include "nucleo/estado/estado.h"
#include "nucleo/servicos/medicao.h"
#include "ui/base/servicos.h"

namespace teclado_tela {

TecladoTelaState::TecladoTelaState(QObject *parent) : QObject(parent) {
    nucleo::Estado &e = ui::estado();
    e.midi().contadorPresas.observar(this, [this] { _mudou(); });
    for (const char *split : {"split.1", "split.2"}) e.n(split).observar(this, [this] { atualizarCores(); });
    atualizarCores();
    // Starts the frames once without a change, so notes already held light up.
    _mudou();
}

TecladoTelaState::~TecladoTelaState() { soltarTudo(); }

bool TecladoTelaState::visivel() const { return ajustesTeclado(ui::estado().cfg.guardado()).visivel; }

void TecladoTelaState::mostrar(bool mostrar) {
    // Notes end before the setting is written and refazer is emitted.
    if (!mostrar) soltarTudo();
    _gravar("tecladoTela", mostrar);
}

// A drag in progress is passed along with the stored height. With no width yet, only the height is
// updated and the old geometry stays.
void TecladoTelaState::dispor(QSizeF janela, double largura) {
    const AjustesTeclado ajustes = ajustesTeclado(ui::estado().cfg.guardado());
    altura_ = alturaTeclado(janela, arrasto_, ajustes.altura);
    if (largura > 0) definirGeometria(geometriaTeclado(largura, altura_.altura, janela.width(), ajustes));
}

void TecladoTelaState::definirGeometria(GeometriaTeclado g) {
    // Layout runs often; an equal geometry must not announce moved keys.
    if (geometria_ == g) return;
    geometria_ = g;
    emit geometriaMudou();
}

// ---- Pointers ----

void TecladoTelaState::pressionar(qint64 id, QPointF ponto) {
    levantar(id);  // a press for a pointer still held: its note must not stick
    const std::optional<ToqueTecla> t = geometria_ ? geometria_->notaEm(ponto) : std::nullopt;
    // A press off the keys is remembered as -1, so sliding onto a key later can sound it.
    ponteiros_[id] = t ? t->nota : -1;
    if (t) _tocar(t->nota, t->velocidade);
}

void TecladoTelaState::mover(qint64 id, QPointF ponto) {
    const auto it = ponteiros_.find(id);
    if (it == ponteiros_.end()) return;
    const std::optional<ToqueTecla> t = geometria_ ? geometria_->notaEm(ponto) : std::nullopt;
    const int nota = t ? t->nota : -1;
    if (nota == it->second) return;  // sliding within a key keeps it sounding
    const int antiga = it->second;
    it->second = nota;
    // The old note loses this pointer before the new one starts; it keeps sounding if another
    // pointer holds it.
    _soltar(antiga);
    if (t) _tocar(t->nota, t->velocidade);
}

void TecladoTelaState::levantar(qint64 id) {
    const auto it = ponteiros_.find(id);
    if (it == ponteiros_.end()) return;
    const int nota = it->second;
    ponteiros_.erase(it);
    _soltar(nota);
}

void TecladoTelaState::soltarTudo() {
    const std::map<qint64, int> ponteiros = std::move(ponteiros_);
    // A moved-from map has no guaranteed content, so it is emptied explicitly.
    ponteiros_.clear();
    for (const auto &[id, nota] : ponteiros) {
        // With two pointers on note 60 the count is 2: the first pass sets it to 1 and releases
        // it, the second finds 0 and skips.
        if (nota < 0 || toques_[nota] == 0) continue;
        toques_[nota] = 1;  // one note-off per sounding note, however many pointers hold it
        _soltar(nota);
    }
}

void TecladoTelaState::_tocar(int nota, int velocidade) {
    // Just the first pointer on a note sends a note-on; the velocity of later ones is dropped.
    if (toques_[nota]++ > 0) return;
    ui::estado().midi().noteOn(0, nota, velocidade);
    ui::medicao().tecladoTela();
}

void TecladoTelaState::_soltar(int nota) {
    if (nota < 0 || toques_[nota] == 0) return;
    if (--toques_[nota] == 0) ui::estado().midi().noteOff(0, nota);
}

// ---- The bar's actions ----

void TecladoTelaState::_gravar(const char *chave, const nucleo::Json &valor) {
    ui::estado().cfg.definir(chave, valor);
    emit refazer();
}

void TecladoTelaState::oitava(int direcao) {
    if (!geometria_) return;
    // Positions count white keys, with C1 at 2 and seven to an octave. From 25, b is about 3.29:
    // down goes to the C at 23, up to the C at 30. From 23, exactly on a C, down gives 16 and up
    // 30; the 1e-6 keeps rounding noise from repeating the same C.
    const double b = (geometria_->inicio() - 2) / 7;  // octaves from C1
    const double c = direcao < 1 ? std::ceil(b - 1e-6) - 1 : std::floor(b + 1e-6) + 1;
    const double inicio = std::clamp(7 * c + 2, 0.0, geometria_->inicioMaximo());
    definirGeometria(geometria_->comInicio(inicio));
    _gravar("tecladoInicio", inicio);
}

void TecladoTelaState::tamanho(int direcao) {
    if (!geometria_) return;
    const GeometriaTeclado &g = *geometria_;
    const double w = g.largura(), k = g.tecla();
    const double n =
        std::clamp(k * (direcao < 1 ? 1 / 1.2 : 1.2), GeometriaTeclado::teclaMinima, GeometriaTeclado::teclaMaxima);
    // Keeps the middle of the view in place: with w = 1000 and keys going from 20 to 24, the view
    // shrinks from 50 to about 41.7 keys, so the start moves right by about 4.2, unless a limit
    // stops it.
    const double inicio =
        std::clamp(g.inicio() + w / k / 2 - w / n / 2, 0.0, std::max(0.0, teclado_tela::totalBrancas - w / n));
    // Keys never get so narrow that the whole keyboard leaves part of the width empty. The stored
    // size is n, without this floor, which depends on the current width.
    definirGeometria(g.comTecla(std::max(n, w / teclado_tela::totalBrancas), inicio));
    ui::estado().cfg.definirNumero("tecladoTecla", n, false);
    _gravar("tecladoInicio", inicio);
}

void TecladoTelaState::_irNoMapa(double x, double larguraMapa, bool gravar) {
    // Written as a negation so that a NaN width is refused too.
    if (!geometria_ || !(larguraMapa > 0) || !std::isfinite(x)) return;
    const double v = geometria_->visiveis();
    const double inicio =
        std::clamp(x / larguraMapa * teclado_tela::totalBrancas - v / 2, 0.0, geometria_->inicioMaximo());
    // The view is centred on x: half of larguraMapa brings the middle of the keyboard to the
    // middle of the view.
    definirGeometria(geometria_->comInicio(inicio));
    if (gravar) {
        _gravar("tecladoInicio", inicio);
        return;
    }
    // Stored when the drag ends.
    ui::estado().cfg.definirNumero("tecladoInicio", inicio, false);
    emit refazer();
}

void TecladoTelaState::arrastarAltura(double dy) {
    if (!geometria_ || !std::isfinite(dy)) return;
    // Upwards is negative, so dy = -10 turns 200 into 210 within the limits. The first movement
    // starts from the height on screen.
    arrasto_ = std::clamp(arrasto_.value_or(altura_.altura) - dy, GeometriaTeclado::alturaMinima, altura_.maxima);
    emit refazer();
}

void TecladoTelaState::terminarArrasto() {
    if (!arrasto_) return;
    const double altura = *arrasto_;
    // Cleared before the signal, so the layout that follows uses the stored height and not the
    // drag.
    arrasto_.reset();
    _gravar("tecladoAltura", altura);
}

// ---- Lights ----

void TecladoTelaState::atualizarCores() {
    const nucleo::Estado &e = ui::estado();
    for (int n = 0; n < 128; ++n) cores_[n] = teclado_tela::coresZona[e.zona(n)];
    emit coresMudaram();
}

void TecladoTelaState::_mudou() {
    // Running frames read the held notes afresh, so a further change needs no restart.
    if (quadros_) return;
    inicioUs_ = ui::relogio().cronometroUs();
    anteriorUs_ = 0;
    quadros_ = ui::relogio().repetir(quadroMs, [this] { _quadro(); });
}

void TecladoTelaState::_quadro() {
    const std::int64_t decorrido = ui::relogio().cronometroUs() - inicioUs_;
    const double dt = luzes::passoDoQuadro(decorrido, anteriorUs_);
    anteriorUs_ = decorrido;
    const Presas &presas = ui::estado().midi().presas;
    const Luzes novas = luzes::passo(luzes_, presas, dt);
    mudadas_.reset();
    // The flags compare against the previous lights, so they are worked out before luzes_ is
    // replaced; notes outside this range stay unflagged.
    for (int n = teclado_tela::notaMinima; n <= teclado_tela::notaMaxima; ++n)
        mudadas_[n] = novas.luz[n] != luzes_.luz[n] || novas.flash[n] != luzes_.flash[n];
    luzes_ = novas;
    if (mudadas_.any()) emit luz();
    // Dropping the timer comes last, since this runs inside its callback; the next _mudou starts a
    // new one.
    if (luzes::assentadas(luzes_, presas)) quadros_.reset();
}

}  // namespace teclado_tela
