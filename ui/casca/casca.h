#pragma once
// The main window shell: the stack of the five pages and, around it, the
// places of the header, the bars, the footer, the side panel and the
// on-screen keyboard.
#include <QObject>
#include <QWidget>
#include <array>

class AbasInferiores;
class AvisoSemSom;
class Cabecalho;
class Lateral;
class Rodape;
class PilhaPaginas;

struct Pagina {
    const char *nome;    // the page's class
    const char *rotulo;  // long label, the same in every language
    const char *rotuloCurto;
};

// Stack order; the index is the page number used everywhere.
inline constexpr std::array<Pagina, 5> paginas{{
    {"Palco", "STAGE / LIVE VIEW", "STAGE"},
    {"Camadas", "SOUND ENGINE & LAYERS", "LAYERS"},
    {"BibliotecaTela", "SAMPLE LIBRARY", "LIBRARY"},
    {"Programas", "SETLIST MANAGER", "SETLIST"},
    {"Ajustes", "MIDI & SETTINGS", "MIDI"},
}};

// What the window's content width decides. Labels are short whenever the
// window is not wide.
struct ClasseLargura {
    bool larga;           // side panel, long labels in the header
    bool estreita;        // bottom tab bar, narrow header and footer
    bool rodapeCompacto;  // footer without captions and range chips
    bool operator==(const ClasseLargura &) const = default;
};

ClasseLargura classeLargura(int largura);

// The shell's state, kept for the whole run so that a rebuilt shell stays on
// its page.
class CascaState final : public QObject {
    Q_OBJECT
public:
    explicit CascaState(QObject *parent = nullptr);

    int tela() const { return tela_; }

    // Shows page i (0..4); other numbers are ignored. A change of page is
    // announced first (the analytics screen log); the page already shown is
    // shown again without that.
    void irPara(int i);

    // Logs the page showing once analytics is active; once for this state.
    void logarPrimeiraTela();
    // Shows the consent prompt over contexto when analytics asks for it and
    // this state has none open; the answer goes to analytics.
    void talvezPedirConsentimento(QWidget *contexto);
    bool consentimentoAberto() const { return consentimentoAberto_; }

signals:
    void novaTela(int i);
    void mostrar(int i);

private:
    int tela_;
    bool primeiraTelaLogada_ = false;
    bool consentimentoAberto_ = false;
};

class Casca final : public QWidget {
public:
    // Below this the pages' room matters more than the bars' padding: the
    // stage page then still shows its summary and the heads and levels of its
    // first cards.
    static constexpr int alturaPaginaMinima = 300;

    explicit Casca(CascaState &estado, QWidget *parent = nullptr);

    ClasseLargura classe() const { return classeLargura(width()); }
    // The header and the footer keep only the height their pieces need.
    bool apertada() const { return apertada_; }
    PilhaPaginas &pilha() const { return *pilha_; }
    AbasInferiores &abas() const { return *abas_; }
    AvisoSemSom &avisoSemSom() const { return *avisoSemSom_; }
    Cabecalho &cabecalho() const { return *cabecalho_; }
    Rodape &rodape() const { return *rodape_; }
    Lateral &lateral() const { return *lateral_; }

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;
    void resizeEvent(QResizeEvent *evento) override;
    void showEvent(QShowEvent *evento) override;
    void paintEvent(QPaintEvent *evento) override;

private:
    // Shows and hides what the width class decides.
    void aplicarClasse();
    // Tight while the pages would get less than they need with the padding.
    void aplicarAltura();
    void avisarDanificados();
    // Page i in its place of the stack, built the first time it is asked for.
    void construirPagina(int i);
    void construirRestoDepois();

    CascaState &estado_;
    AvisoSemSom *avisoSemSom_;
    PilhaPaginas *pilha_;
    QWidget *areaPaginas_;
    AbasInferiores *abas_;
    Cabecalho *cabecalho_;
    Rodape *rodape_;
    Lateral *lateral_;
    bool mostrada_ = false;
    bool apertada_ = false;
    std::array<bool, paginas.size()> feitas_{};
    bool restoAgendado_ = false;
};
