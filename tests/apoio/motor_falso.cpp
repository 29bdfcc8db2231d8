#include "motor_falso.h"

#include <ostream>

namespace apoio {

namespace {

MotorFalso *ativo = nullptr;

void registrar(const char *nome, std::vector<double> args) { ativo->chamadas.push_back({nome, std::move(args)}); }

void param(int32_t id, float v) { registrar("se_param", {double(id), double(v)}); }
void afinacao(int32_t camada, float cents) { registrar("se_afinacao", {double(camada), double(cents)}); }
void roda(int32_t mascara, float posicao) { registrar("se_roda", {double(mascara), double(posicao)}); }
void noteOn(int32_t camada, int32_t nota, int32_t vel) {
    registrar("se_note_on", {double(camada), double(nota), double(vel)});
}
void noteOff(int32_t camada, int32_t nota) { registrar("se_note_off", {double(camada), double(nota)}); }
void cc(int32_t camada, int32_t controle, int32_t valor, int32_t anterior) {
    registrar("se_cc", {double(camada), double(controle), double(valor), double(anterior)});
}
void pedal(int32_t camada, int32_t baixo) { registrar("se_pedal", {double(camada), double(baixo)}); }
void pedalNivel(int32_t camada, float nivel) { registrar("se_pedal_nivel", {double(camada), double(nivel)}); }
void panico(int32_t modo) { registrar("se_panic", {double(modo)}); }

}  // namespace

MotorFalso::MotorFalso() {
    tabela_.se_param = &param;
    tabela_.se_afinacao = &afinacao;
    tabela_.se_roda = &roda;
    tabela_.se_note_on = &noteOn;
    tabela_.se_note_off = &noteOff;
    tabela_.se_cc = &cc;
    tabela_.se_pedal = &pedal;
    tabela_.se_pedal_nivel = &pedalNivel;
    tabela_.se_panic = &panico;
    ativo = this;
    nativo::usarTabela(&tabela_);
}

MotorFalso::~MotorFalso() {
    nativo::usarTabela(nullptr);
    ativo = nullptr;
}

std::vector<Chamada> MotorFalso::de(const std::string &nome) const {
    std::vector<Chamada> r;
    for (const auto &c : chamadas) {
        if (c.nome == nome) r.push_back(c);
    }
    return r;
}

std::ostream &operator<<(std::ostream &os, const Chamada &c) {
    os << c.nome << "(";
    for (std::size_t i = 0; i < c.args.size(); ++i) os << (i ? ", " : "") << c.args[i];
    return os << ")";
}

}  // namespace apoio
