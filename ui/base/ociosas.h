#pragma once
// Work kept for the idle turns of the event loop. The UI thread also carries
// the notes: a long piece of work done in one step makes a note played
// meanwhile late, so such work waits in one queue and runs one job per turn.
#include <QObject>
#include <QWidget>
#include <functional>

namespace ui {

// How long one slice of work in an idle turn may hold the thread: the
// window's drawing may follow it before a note gets its turn.
inline constexpr int fatiaOciosa = 1;  // ms

// Runs tarefa in a later turn of the event loop, after the jobs queued before
// it, one job per turn; dropped if contexto is gone by then.
void quandoOcioso(QObject *contexto, std::function<void()> tarefa);

// Hidden by its own rule (hide(), setVisible(false)), not only by what holds
// it or, while its page comes or goes, by the page's slices (casca::Fatias).
bool escondidoPorSi(const QWidget *w);

// Polishes and lays out, in slices over idle turns, the hidden tree that
// holds widget (the page it is on, hidden as a whole), so that showing it
// finds every size asked, every text shaped and every layout done. A tree
// shown meanwhile is left to the show; a tree asked again starts over.
void aprontar(QWidget *widget);

}  // namespace ui
