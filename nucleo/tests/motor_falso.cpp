/*
 * Records engine calls for tests to inspect: while an instance lives, calls through the table
 * entries filled here are appended to chamadas by name, with the arguments widened to double, and
 * de() picks them out in call order.
 */
#include "motor_falso.h"

#include <ostream>

namespace {

// Table entries are plain function pointers with no object attached, so this carries the instance;
// a second one alive would take over the recording.
MotorFalso* ativo = nullptr;

void registrar(const char* nome, std::vector<double> args) { ativo->chamadas.push_back({nome, std::move(args)}); }

void param(int32_t id, float v) { registrar("se_param", {double(id), double(v)}); }
void afinacao(int32_t camada, float cents) { registrar("se_afinacao", {double(camada), double(cents)}); }
void roda(int32_t mascara, float posicao) { registrar("se_roda", {double(mascara), double(posicao)}); }

}  // namespace

MotorFalso::MotorFalso() {
  tabela_.se_param = &param;
  tabela_.se_afinacao = &afinacao;
  tabela_.se_roda = &roda;
  ativo = this;
  nativo::usarTabela(&tabela_);
}

MotorFalso::~MotorFalso() {
  nativo::usarTabela(nullptr);
  ativo = nullptr;
}

std::vector<Chamada> MotorFalso::de(const std::string& nome) const {
  std::vector<Chamada> r;
  for (const auto& c : chamadas) {
    if (c.nome == nome) r.push_back(c);
  }
  return r;
}

std::ostream& operator<<(std::ostream& os, const Chamada& c) {
  os << c.nome << "(";
  for (std::size_t i = 0; i < c.args.size(); ++i) os << (i ? ", " : "") << c.args[i];
  return os << ")";
}
