// The section "ENTRADA MIDI": the devices, the Bluetooth box and the MIDI monitor.
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "nucleo/base/idioma.h"
#include "nucleo/base/mensagem.h"
#include "nucleo/estado/estado.h"
#include "nucleo/midi/midi.h"
#include "ui/ajustes/ajustes.h"
#include "ui/ajustes/monitor_midi.h"
#include "ui/base/caixa.h"
#include "ui/base/servicos.h"
#include "ui/base/texto.h"
#include "ui/base/trecho.h"
#include "ui/controles/botao.h"
#include "ui/controles/led.h"
#include "ui/controles/linhas.h"
#include "ui/controles/painel.h"
#include "ui/controles/paragrafo.h"
#include "ui/controles/texto_linha.h"

namespace ajustes {
namespace {

using nucleo::Bt;
using nucleo::Conexao;
using nucleo::DispositivoMidi;
using nucleo::TipoDispositivo;
using nucleo::idioma::t;

using ui::q;

constexpr QRgb textoVerde = 0xFF062B00;

bool ble(const DispositivoMidi &d) { return d.tipo == TipoDispositivo::bluetooth; }
bool bluetoothLigado() { return ui::midi().estadoBt.valor() != Bt::desligado; }

struct TextoBt {
    const char *texto;
    QRgb cor;
};

TextoBt textoBt(Bt estado) {
    switch (estado) {
    case Bt::desligado:
        return {"Bluetooth do app desligado. Coloque o teclado em modo Bluetooth MIDI e toque no botão.",
                tema::textoSecundario};
    case Bt::iniciando: return {"Ligando o Bluetooth…", tema::ambar};
    case Bt::procurando:
        return {"Procurando teclados Bluetooth MIDI por perto… os encontrados aparecem na lista acima.",
                tema::cianoClaro};
    case Bt::radioDesligado:
        return {"O Bluetooth do aparelho está DESLIGADO. Ligue-o nos ajustes do sistema; a busca começa sozinha.",
                tema::vermelhoErro};
    case Bt::semPermissao:
        return {"Sem permissão de Bluetooth. Libere o Bluetooth para o Orvalis nos ajustes do sistema.",
                tema::vermelhoErro};
    case Bt::semSuporte: return {"Este aparelho não tem Bluetooth de baixa energia (BLE).", tema::vermelhoErro};
    case Bt::erro: break;
    }
    return {"O Bluetooth não ligou.", tema::vermelhoErro};
}

// An error text from the MIDI or Bluetooth side, kept in Portuguese by the core.
QLabel *textoDeErro(const std::string &texto) {
    QLabel *l =
        controles::paragrafo(q(nucleo::idioma::traduzido(texto)), tema::mono(10.5, {.cor = tema::vermelhoErro}));
    l->setObjectName(QStringLiteral("erro"));
    return l;
}

QWidget *linhaDispositivo(const DispositivoMidi &d) {
    auto *corpo = new QWidget;
    auto *h = ui::caixa<QHBoxLayout>(corpo, 0);
    h->addWidget(new controles::Led(ble(d) ? tema::ciano : tema::verde, d.conexao == Conexao::conectado), 0,
                 Qt::AlignVCenter);
    h->addSpacing(8);
    auto *textos = new QVBoxLayout;
    textos->setSpacing(0);
    const QString nome = d.nome.empty() ? q(t("(sem nome)")) : q(d.nome);
    auto *rotulo = new controles::TextoLinha(nome, tema::mono(11.5, {.peso = 600}));
    rotulo->setObjectName(QStringLiteral("nome"));
    rotulo->setToolTip(nome.toHtmlEscaped());
    textos->addWidget(rotulo);
    auto *estado = new controles::Linhas(situacao(d), tema::rot(), 2);
    estado->setObjectName(QStringLiteral("situacao"));
    textos->addWidget(estado);
    h->addLayout(textos, 1);
    h->addSpacing(6);
    h->addWidget(acao(d), 0, Qt::AlignVCenter);
    auto *faixa = new controles::Painel(corpo, {8, 6, 8, 6}, tema::elevado);
    faixa->setObjectName(QStringLiteral("dispositivo"));
    return faixa;
}

QWidget *linhaProcurar() {
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 4, 0, 0);
    h->setSpacing(8);
    h->addWidget(new controles::Botao(q(t("PROCURAR DE NOVO")), false, [] { ui::midi().atualizar(); }), 0,
                 Qt::AlignTop);
    // Told only while the port exists: other programs find it by this name.
    if (const auto &porta = ui::midi().portaVirtual.valor()) {
        QLabel *l = controles::paragrafo(
            q(t("Porta virtual \"{0}\" (sequenciador ALSA): outros apps enviam notas para este.", {*porta})),
            tema::rot(tema::textoSecundario));
        l->setObjectName(QStringLiteral("portaVirtual"));
        h->addWidget(l, 1);
    } else {
        h->addStretch(1);
    }
    return w;
}

QWidget *caixaBluetooth() {
    nucleo::Midi &midi = ui::midi();
    const Bt estado = midi.estadoBt.valor();
    auto *corpo = new QWidget;
    auto *v = ui::caixa<QVBoxLayout>(corpo, 0);
    QHBoxLayout *topo = tituloComLuz(tema::ciano, estado == Bt::procurando, q(t("TECLADO BLUETOOTH (BLE MIDI)")));
    if (estado != Bt::desligado)
        topo->addWidget(new controles::Botao(q(t("DESLIGAR")), false, [&midi] { midi.desligarBluetooth(); }));
    v->addLayout(topo);
    v->addSpacing(4);
    const TextoBt texto = textoBt(estado);
    QLabel *situacaoBt = controles::paragrafo(q(t(texto.texto)), tema::rot(texto.cor));
    situacaoBt->setObjectName(QStringLiteral("estadoBt"));
    v->addWidget(situacaoBt);
    if (const auto &msg = midi.msgBt.valor()) {
        v->addSpacing(3);
        v->addWidget(textoDeErro(*msg));
    }
    if (estado == Bt::desligado || estado == Bt::erro) {
        v->addSpacing(6);
        auto *procurar =
            new controles::Botao(q(t("PROCURAR TECLADO BLUETOOTH")), true, [&midi] { midi.procurarBluetooth(); },
                                 {.margem = {10, 9, 10, 9}, .centrado = true});
        v->addWidget(procurar, 0, Qt::AlignHCenter);
    }
    v->addSpacing(4);
    v->addWidget(
        controles::paragrafo(q(t("O USB responde mais rápido e é mais firme no palco; use o Bluetooth quando o "
                                 "cabo não for possível. A conexão passa pelo Bluetooth do sistema (BlueZ).")),
                             tema::rot()));
    auto *caixa = new controles::Painel(corpo, {8, 8, 8, 8}, tema::poco);
    caixa->setObjectName(QStringLiteral("bluetooth"));
    return caixa;
}

QWidget *monitor() {
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 8, 0, 0);
    v->setSpacing(3);
    v->addWidget(new controles::TextoLinha(QStringLiteral("MONITOR"), tema::rot()));
    auto *oled = new controles::Oled(new MonitorMidi);
    oled->setFixedHeight(96);
    v->addWidget(oled);
    return w;
}

QWidget *montarEntrada() {
    nucleo::Midi &midi = ui::midi();
    std::vector<QWidget *> filhos;
    if (const auto &erro = midi.erroMidi.valor()) filhos.push_back(textoDeErro(*erro));
    const std::vector<DispositivoMidi> &lista = midi.dispositivos.valor();
    if (lista.empty())
        filhos.push_back(controles::paragrafo(
            q(t("Nenhum teclado encontrado. Ligue o teclado/controlador por USB — um teclado USB class-compliant "
                "aparece sozinho — ou procure um teclado Bluetooth abaixo.")),
            tema::sans(11.5, {.cor = tema::textoSecundario, .peso = 400})));
    auto *linhas = new QWidget;
    auto *v = new QVBoxLayout(linhas);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(3);
    for (const DispositivoMidi &d : lista) v->addWidget(linhaDispositivo(d));
    filhos.push_back(linhas);
    filhos.push_back(linhaProcurar());
    filhos.push_back(vao(8));
    filhos.push_back(caixaBluetooth());
    filhos.push_back(monitor());
    return secao(q(t("ENTRADA MIDI")), filhos);
}

}  // namespace

QString situacao(const DispositivoMidi &d) {
    const nucleo::Midi &midi = ui::midi();
    const std::string tipo = ble(d) ? "BLUETOOTH" : q(d.nomeTipo).toUpper().toStdString();
    if (d.conexao == Conexao::conectado) return q(t("{0} · conectado", {tipo}));
    if (ble(d) && bluetoothLigado()) {
        if (midi.conectando(d)) return q(tipo + " · " + t("conectando… (aceite o pareamento se o aparelho pedir)"));
        if (midi.conhecido(d)) return q(tipo + " · " + t("já usado — reconecta sozinho"));
        return q(tipo + " · " + t("encontrado — toque em CONECTAR"));
    }
    return q(tipo + " · " + (midi.ligado(d) ? t("conectando…") : t("desligado por você")));
}

QHBoxLayout *tituloComLuz(QRgb cor, bool aceso, const QString &titulo) {
    auto *topo = ui::caixa<QHBoxLayout>(nullptr, 0);
    topo->addWidget(new controles::Led(cor, aceso), 0, Qt::AlignVCenter);
    topo->addSpacing(6);
    topo->addWidget(new controles::TextoLinha(titulo, tema::mono(10.5, {.peso = 700})), 1);
    return topo;
}

controles::Botao *acao(const DispositivoMidi &d) {
    nucleo::Midi &midi = ui::midi();
    if (ble(d) && bluetoothLigado()) {
        if (midi.conectando(d))
            return new controles::Botao(q(t("CONECTANDO…")), true, {},
                                        {.cor = tema::ambar, .corTextoAtivo = tema::textoAmbar});
        if (d.conexao != Conexao::conectado && !midi.conhecido(d))
            return new controles::Botao(q(t("CONECTAR")), true, [&midi, d] { midi.conectarBluetooth(d); });
        return new controles::Botao(q(t("ESQUECER")), false, [&midi, d] { midi.esquecerBluetooth(d); });
    }
    const bool ligado = midi.ligado(d);
    return new controles::Botao(ligado ? q(t("LIGADO")) : q(t("DESLIGADO")), ligado, [&midi, d] { midi.alternar(d); },
                                {.cor = tema::verde, .corTextoAtivo = textoVerde});
}

QWidget *entradaMidi() {
    nucleo::Midi &midi = ui::midi();
    nucleo::Estado &estado = ui::estado();
    return new ui::Trecho(montarEntrada, {&midi.dispositivos, &midi.erroMidi, &midi.estadoBt, &midi.msgBt,
                                          &midi.portaVirtual, &estado.contadorCfg});
}

}  // namespace ajustes
