#pragma once

// A fake engine for the supervision and the recorder: it answers the start,
// state, meter, scope and capture calls as the test sets it up and records
// what the app asked; of the playing calls it only counts the resends.

#include "nativo/motor_ffi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace apoio {

// What the fake engine answers and what it was asked.
struct SupervisaoFalsa {
    std::deque<int> resultadosInit;  // one per se_init call; when empty, the rate
    std::vector<int> blocosPedidos;
    int androidModo = -1;
    int tamanhoRegiao = 376;
    std::array<float, SE_INFO_SIZE> info{44100, 512, 2, 11.6f, 1, 376, 0, 0};
    int estado = SE_STATE_RUNNING;
    int retomadas = 0;
    int desligamentos = 0;
    std::array<float, SE_METERS> medidores{};
    std::vector<float> escopo;
    int resultadoRecStart = 1;
    int recStarts = 0;
    int recStops = 0;
    std::deque<float> capturado;  // interleaved stereo frames not read yet
    std::vector<float> entregue;  // every sample handed to the app
    int maiorLeitura = 0;
    int parametros = 0;  // se_param calls
    int rodas = 0;       // se_roda calls: one per full resend
    std::string rota;    // the output's name, as bytes
    int leiturasRota = 0;

    // Frames the engine captured since the last read.
    void capturar(const std::vector<float> &intercalado) {
        capturado.insert(capturado.end(), intercalado.begin(), intercalado.end());
    }
};

inline SupervisaoFalsa falso;

inline nativo::Funcoes tabelaFalsa() {
    nativo::Funcoes t;
    t.se_init = [](int32_t, int32_t periodo, int32_t) -> int32_t {
        falso.blocosPedidos.push_back(periodo);
        if (falso.resultadosInit.empty()) return 44100;
        const int r = falso.resultadosInit.front();
        falso.resultadosInit.pop_front();
        return r;
    };
    t.se_android_modo = [](int32_t flag) { falso.androidModo = flag; };
    t.se_tamanho_regiao = []() -> int32_t { return falso.tamanhoRegiao; };
    t.se_info = [](float *out) { std::copy(falso.info.begin(), falso.info.end(), out); };
    t.se_shutdown = [] { ++falso.desligamentos; };
    t.se_estado = []() -> int32_t { return falso.estado; };
    t.se_retomar = []() -> int32_t {
        ++falso.retomadas;
        return 0;
    };
    t.se_meters = [](float *out) { std::copy(falso.medidores.begin(), falso.medidores.end() - 1, out); };
    t.se_scope = [](float *out, int32_t n) -> int32_t {
        const int m = std::min<int>(n, static_cast<int>(falso.escopo.size()));
        std::copy_n(falso.escopo.begin(), m, out);
        return m;
    };
    t.se_rota = [](char *out, int32_t n) -> int32_t {
        ++falso.leiturasRota;
        const int m = std::min<int>(n, static_cast<int>(falso.rota.size()));
        std::copy_n(falso.rota.begin(), m, out);
        return m;
    };
    t.se_param = [](int32_t, float) { ++falso.parametros; };
    t.se_afinacao = [](int32_t, float) {};
    t.se_roda = [](int32_t, float) { ++falso.rodas; };
    t.se_rec_start = []() -> int32_t {
        ++falso.recStarts;
        return falso.resultadoRecStart;
    };
    t.se_rec_stop = [] { ++falso.recStops; };
    t.se_rec_read = [](float *out, int32_t maximo) -> int32_t {
        falso.maiorLeitura = std::max(falso.maiorLeitura, static_cast<int>(maximo));
        const int n = std::min<int>(maximo, static_cast<int>(falso.capturado.size() / 2));
        std::copy_n(falso.capturado.begin(), 2 * n, out);
        falso.entregue.insert(falso.entregue.end(), falso.capturado.begin(), falso.capturado.begin() + 2 * n);
        falso.capturado.erase(falso.capturado.begin(), falso.capturado.begin() + 2 * n);
        return n;
    };
    return t;
}

// Routes the engine binding to the fake for one test.
class ComSupervisaoFalsa : public ::testing::Test {
protected:
    void SetUp() override {
        falso = SupervisaoFalsa{};
        nativo::usarTabela(&tabela_);
    }
    void TearDown() override { nativo::usarTabela(nullptr); }

    nativo::Funcoes tabela_ = tabelaFalsa();
};

}  // namespace apoio
