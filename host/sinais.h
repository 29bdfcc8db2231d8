#pragma once
// SIGTERM and SIGINT end the run as closing the window does: the event loop
// quits, what runs at quit (a recording, a pending save) is finished and the
// program exits with code 0.
class QCoreApplication;

void sairComSinais(QCoreApplication &aplicacao);
