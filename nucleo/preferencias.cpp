/*
 * Implements the preferences store twice: over an INI file through QSettings, and over a map in
 * memory that also counts writes. Both return nullopt for a key never written, which keeps it
 * distinct from one holding an empty text.
 */
#include "nucleo/preferencias.h"

namespace {
QString chaveQt(const std::string& chave) { return QString::fromStdString(chave); }
}  // namespace

PreferenciasQSettings::PreferenciasQSettings()
    : settings_(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Orvalis"), QStringLiteral("Orvalis")) {}

PreferenciasQSettings::PreferenciasQSettings(const QString& arquivo) : settings_(arquivo, QSettings::IniFormat) {}

std::optional<std::string> PreferenciasQSettings::ler(const std::string& chave) {
  const QVariant v = settings_.value(chaveQt(chave));
  if (!v.isValid()) return std::nullopt;
  return v.toString().toStdString();
}

void PreferenciasQSettings::gravar(const std::string& chave, const std::string& texto) {
  settings_.setValue(chaveQt(chave), QString::fromStdString(texto));
}

// QSettings also picks up changes other processes made to the file here.
void PreferenciasQSettings::sincronizar() { settings_.sync(); }

std::optional<std::string> PreferenciasMemoria::ler(const std::string& chave) {
  const auto it = dados.find(chave);
  if (it == dados.end()) return std::nullopt;
  return it->second;
}

void PreferenciasMemoria::gravar(const std::string& chave, const std::string& texto) {
  dados[chave] = texto;
  // Counts every write, even one that repeats the stored text.
  ++gravacoes[chave];
}
