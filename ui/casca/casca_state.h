#pragma once
// The pages of the shell in their stack order, and the state that says which
// one shows.
#include <QObject>
#include <array>

class QWidget;

namespace casca {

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

}  // namespace casca
