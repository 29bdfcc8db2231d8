#pragma once
// The stage page's rules, apart from any widget: layouts by width, the
// numbers and texts the cards and the rack show, the oscilloscope's points.
// Readings that are not finite count as 0; fractions stay within 0..1.
#include <QPolygonF>
#include <QSizeF>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace nucleo {
class Estado;
struct Medidores;
struct SlotInfo;
}  // namespace nucleo

namespace palco {

// A card number as two digits: 1 gives "01".
QString _num(int n);

// The value, or 0 when it is not finite.
double finito(double v);
// Clamped to 0..1; not finite gives 0.
double fracao(double v);

// ---- Page ----
inline constexpr double larguraDuasColunas = 900;
struct LayoutPalco {
    bool duasColunas;
    std::array<int, 4> numeros;  // of the piano, organ, synth and sample cards
    bool operator==(const LayoutPalco &) const = default;
};
LayoutPalco layoutPalco(double largura);

// ---- Summary bar ----
enum class FormaResumo { umaLinha, duasLinhas, tresLinhas };
FormaResumo formaResumo(double largura);
// "{0} kHz · {1} VOZES · CPU {2}%"
std::string linhaStatus(int taxa, const nucleo::Medidores &m);
// The mod-wheel targets that are on, or "DESLIGADA".
std::string textoRoda(const nucleo::Estado &estado);

// ---- Key zones ----
// The keys each zone covers, at least 1: low, middle, high.
std::array<int, 3> pesosZonas(double split1, double split2);
// "SPLIT [C3 · C5]"
std::string textoSplit(double split1, double split2);
// The engines (0 piano .. 3 sample) that sound in zone 0, 1 or 2.
std::vector<int> motoresDaZona(const nucleo::Estado &estado, int zona);

// ---- Slot display ----
struct Memoria {
    std::string texto;  // "{0} MB / {1} GB ({2}%)   {3} VOZES"
    double fracao;      // of the bar
};
Memoria memoria(double memoriaMiB, double orcamentoBytes, int vozes);
// "CARREGANDO SAMPLES  {0}%  {1}"
std::string textoCarregando(const nucleo::SlotInfo &s);
// The two lines of a synth layer's slot.
std::pair<std::string, std::string> linhasCamada(const nucleo::SlotInfo &s);

// ---- Organ ----
inline constexpr double larguraDrawbarsNoCartao = 600;  // of the window
inline constexpr std::int64_t guardaDrawbarsUs = 600000;
struct Registracao {
    const char *rotulo;
    const char *drawbars;
};
inline constexpr std::array<Registracao, 8> registracoesRapidas{{
    {"TAVORIN", "888000000"},
    {"FULL ORGAN", "888888888"},
    {"GOSPEL", "888000008"},
    {"WHITER SHADE", "688600000"},
    {"MERZAKO", "888630000"},
    {"MELLOW", "008030000"},
    {"SQUABBLE", "800000888"},
    {"PADRÃO", "888000004"},
}};
std::optional<int> registracaoRapida(const std::string &digitos);
// The bars of the drawbar dialog: width and height.
QSizeF barrasDoDialogo(double alturaJanela, double larguraConteudo);
// The dialog's reopen guard: one last opening for the whole run, on a monotonic clock.
bool podeAbrirDrawbars(std::int64_t agoraUs);

// ---- Oscilloscope ----
inline constexpr double escalaMinima = 0.05;
// The heights (-1..1) of the strip: the samples scaled when there are two
// or more, else three periods of the wave's preview (shape 0..1).
std::vector<double> valoresEscopo(std::span<const float> amostras, int onda, double forma);
QPolygonF caminhoEscopo(const std::vector<double> &valores, QSizeF tamanho);

// ---- Effects rack ----
int colunasRack(double largura);
// Lit segments of the gain-reduction bar, left (12 dB) to right (0.3 dB).
std::array<bool, 5> segmentosGr(double reducaoDb);
// The reverb type's decay in seconds.
double decaimentoReverb(int tipo);
std::string linhaRoteamento(const nucleo::Estado &estado);

}  // namespace palco
