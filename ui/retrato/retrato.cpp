/*
 * Steps through the shell's pages, saves a PNG of the marked window at each one and ends the run
 * with an exit code. roteiro sets the pace with timed waits; for each page it awaits tirar, which
 * renders the widget and leaves encoding and writing to a background task. Failures are thrown as
 * exceptions and come back through the awaits to roteiro's single handler. The window is found
 * through the pointer in chave, which must be set before the first capture.
 */
#include "ui/retrato/retrato.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QWidget>
#include <stdexcept>
#include <string>

#include "nucleo/base/relogio.h"
#include "nucleo/estado/estado.h"
#include "ui/base/servicos.h"
#include "ui/casca/casca_state.h"

namespace retrato {

namespace {

// Sixty waits of 500 ms: the tour holds back for at most 30 seconds, then goes on even if an
// instrument is still loading.
constexpr int esperasInstrumentos = 60;
constexpr int esperaInstrumentosMs = 500;
constexpr int esperaPaginaMs = 700;  // the page laid out and painted
constexpr int esperaFimMs = 200;

[[noreturn]] void falhar(const QString &texto) { throw std::runtime_error(texto.toStdString()); }

// Off the UI thread: encoding a whole window takes longer than a step of the loop may.
void gravarPng(const QImage &imagem, const QString &caminho) {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // capture leaves an earlier picture intact.
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly))
        falhar(QStringLiteral("retrato: não foi possível gravar %1: %2").arg(caminho, arquivo.errorString()));
    QImageWriter escritor(&arquivo, "png");
    if (!escritor.write(imagem)) {
        arquivo.cancelWriting();
        falhar(QStringLiteral("retrato: não foi possível codificar %1: %2").arg(caminho, escritor.errorString()));
    }
    // Write errors that surface only when the data is flushed or the file renamed are caught here.
    if (!arquivo.commit())
        falhar(QStringLiteral("retrato: não foi possível gravar %1: %2").arg(caminho, arquivo.errorString()));
}

// Tests only that neither slot is loading, so a slot whose loading hasn't begun passes too.
// roteiro therefore waits once before its first check.
bool instrumentosProntos(const nucleo::Estado &estado) {
    return !estado.slot(nucleo::slotPiano).valor().carregando && !estado.slot(nucleo::slotSample).valor().carregando;
}

}  // namespace

QPointer<QWidget> &Retrato::chave() {
    // A QPointer, so it turns null when the window is destroyed and tirar reports that instead of
    // using a dead widget.
    static QPointer<QWidget> marcado;
    return marcado;
}

nucleo::Tarefa<void> Retrato::tirar(QString nome) {
    QWidget *alvo = chave();
    if (!alvo) falhar(QStringLiteral("retrato: nenhuma janela marcada para %1").arg(nome));
    // One image pixel per logical pixel, whatever the screen's ratio.
    QImage imagem(alvo->size(), QImage::Format_RGB32);
    // A window with zero width or height gives a null image.
    if (imagem.isNull()) falhar(QStringLiteral("retrato: a janela não tem tamanho para %1").arg(nome));
    imagem.setDevicePixelRatio(1);
    alvo->render(&imagem);
    const QString caminho = QDir::current().absoluteFilePath(nome + QStringLiteral(".png"));
    // Named, not a temporary of the co_await: GCC 12 frees a temporary's captures too early.
    const auto gravacao = nucleo::noFundo([imagem, caminho] { gravarPng(imagem, caminho); });
    co_await gravacao;
}

nucleo::Tarefa<void> Retrato::roteiro(QPointer<casca::CascaState> casca, Sair sair) {
    if (!sair) sair = [](int codigo) { QCoreApplication::exit(codigo); };
    nucleo::Relogio &relogio = ui::relogio();
    const nucleo::Estado &estado = ui::estado();
    for (int i = 0; i < esperasInstrumentos; ++i) {
        co_await relogio.esperar(esperaInstrumentosMs);
        if (instrumentosProntos(estado)) break;
    }
    bool falhou = false;
    try {
        for (std::size_t i = 0; i < nomes.size(); ++i) {
            // If the shell is gone the tour still runs its five captures, of whatever is marked.
            if (casca) casca->irPara(int(i));
            co_await relogio.esperar(esperaPaginaMs);
            const auto foto = tirar(QString::fromLatin1(nomes[i]));
            co_await foto;
        }
    } catch (...) {
        // Told, not left hanging: the run ends with the failure's code.
        nucleo::erroSemEspera(std::current_exception());
        falhou = true;
    }
    // The exit is requested outside the handler, once the exception has been dealt with; the first
    // failure skips the remaining pages.
    if (falhou) {
        sair(1);
        co_return;
    }
    if (casca) casca->irPara(0);
    co_await relogio.esperar(esperaFimMs);
    sair(0);
}

}  // namespace retrato
