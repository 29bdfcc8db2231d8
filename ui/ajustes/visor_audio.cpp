#include "ui/ajustes/visor_audio.h"

#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

#include "nucleo/base/idioma.h"
#include "nucleo/motor/motor.h"
#include "nucleo/servicos/diagnostico.h"
#include "ui/base/ligacao.h"
#include "ui/base/servicos.h"
#include "ui/base/texto.h"
#include "ui/controles/paragrafo.h"

namespace ajustes {
namespace {

using nucleo::idioma::t;

using ui::q;

std::string comUmaCasa(double v) { return QString::number(v, 'f', 1).toStdString(); }

LinhaAudio linhaPrioridade(const nucleo::Motor &motor) {
    const nucleo::PrioridadeAudio &p = motor.prioridadeAudio();
    if (!motor.ligado()) return {q(t("THREAD DE ÁUDIO: —")), tema::mono(10.5, {.cor = tema::ciano})};
    if (p.prioridade <= 0)
        return {q(t("THREAD DE ÁUDIO EM PRIORIDADE NORMAL — o sistema recusou o tempo real")),
                tema::mono(10.5, {.cor = tema::ambar})};
    const std::string texto = p.origem == nucleo::PrioridadeAudio::Origem::realtimeKit
                                  ? t("THREAD DE ÁUDIO EM TEMPO REAL · PRIORIDADE {0} (RealtimeKit)", {p.prioridade})
                                  : t("THREAD DE ÁUDIO EM TEMPO REAL · PRIORIDADE {0}", {p.prioridade});
    return {q(texto), tema::mono(10.5, {.cor = tema::verde})};
}

}  // namespace

VisorAudio::VisorAudio(QWidget *parent)
    : QWidget(parent), rota_(std::make_unique<nucleo::diagnostico::Rota>(ui::relogio())) {
    setObjectName(QStringLiteral("visorAudio"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    for (auto &texto : textos_) {
        texto = controles::paragrafo({}, tema::mono(10.5));
        v->addWidget(texto);
    }
    const nucleo::Motor &motor = ui::motor();
    ui::ligar(this, {&motor.ticks(), &motor.saidaRodando(), &motor.erroMotorObs()}, [this] { atualizar(); });
    atualizar();
}

VisorAudio::~VisorAudio() = default;

std::array<LinhaAudio, 6> VisorAudio::linhas() const {
    const nucleo::Motor &motor = ui::motor();
    const nucleo::Medidores &m = motor.medidores();
    const bool rodando = motor.ligado() && motor.saidaRodando().valor();
    std::string estado;
    if (rodando)
        estado = t("MOTOR LIGADO");
    else if (motor.ligado())
        estado = t("MOTOR LIGADO, SAÍDA PARADA — religando…");
    else
        estado = motor.erroMotor().value_or(t("MOTOR DESLIGADO"));
    const int estalos = m.sobrecargas + m.atrasos;
    return {{
        {q(estado), tema::mono(11, {.cor = rodando ? tema::verde : tema::vermelhoErro, .peso = 700})},
        {q(t("SAÍDA: {0}", {rota_->ler(motor.ligado())})), tema::mono(10.5, {.cor = tema::ambar})},
        {q(t("{0} Hz · bloco de {1} quadros = {2} ms (o aparelho soma a latência própria da saída)",
             {motor.taxa(), motor.blocoAudio(), comUmaCasa(motor.latenciaMs())})),
         tema::mono(10.5, {.cor = tema::ciano})},
        {q(t("carga da thread de áudio {0}% (pior bloco recente {1}%) · vozes: piano {2} · órgão {3} · synth {4} · "
             "sample {5} · RAM {6} MB",
             {comUmaCasa(m.carga * 100), int(std::lround(m.cargaMax * 100)), m.vozes[nucleo::camadaPiano],
              m.vozes[nucleo::camadaOrgao], m.vozes[nucleo::camadaSynth], m.vozes[nucleo::camadaSample],
              int(std::lround(m.memoriaMiB))})),
         tema::mono(10.5, {.cor = tema::ciano})},
        {q(t("ESTALOS PROVÁVEIS DESDE A ABERTURA: {0}  (sobrecarga do motor {1} · atraso do sistema {2})",
             {estalos, m.sobrecargas, m.atrasos})),
         tema::mono(10.5, {.cor = estalos > 0 ? tema::vermelhoErro : tema::verde, .peso = 700})},
        linhaPrioridade(motor),
    }};
}

void VisorAudio::atualizar() {
    const std::array<LinhaAudio, 6> l = linhas();
    for (std::size_t i = 0; i < l.size(); ++i) {
        // Only what changed: a new text or look lays the display out again.
        if (const QRgb cor = l[i].estilo.cor.rgba(); cor != cores_[i]) {
            cores_[i] = cor;
            textos_[i]->setFont(l[i].estilo.fonte);
            QPalette p = textos_[i]->palette();
            p.setColor(QPalette::WindowText, l[i].estilo.cor);
            textos_[i]->setPalette(p);
        }
        if (textos_[i]->text() != l[i].texto) textos_[i]->setText(l[i].texto);
    }
}

}  // namespace ajustes
