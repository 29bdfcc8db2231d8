#include "ui/controles/vinculo.h"

#include "nucleo/estado.h"
#include "ui/servicos.h"

Vinculo::Vinculo(std::string c) : chave(std::move(c)), param(nucleo::params().at(chave)), estado(ui::estado()) {}

double Vinculo::valor() const { return estado.v(chave); }
double Vinculo::posicao() const { return estado.norm(chave); }
QString Vinculo::texto() const { return QString::fromStdString(param.texto(valor())); }

std::optional<QString> ccDe(const std::string &alvo) {
    const auto entrada = ui::estado().mapaDe(alvo);
    if (!entrada || !entrada->contains("cc") || !(*entrada)["cc"].is_number()) return std::nullopt;
    return QString::number((*entrada)["cc"].get<long long>());
}
