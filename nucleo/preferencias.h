#pragma once

// The key-value preferences store: one text per key. The app reads and writes
// through this interface only; the host opens the real store at start-up and
// tests use the one in memory.

#include <QSettings>

#include <map>
#include <optional>
#include <string>

class Preferencias {
 public:
  virtual ~Preferencias() = default;
  virtual std::optional<std::string> ler(const std::string& chave) = 0;
  virtual void gravar(const std::string& chave, const std::string& texto) = 0;
  // Pushes pending writes to disk (at quit).
  virtual void sincronizar() {}
};

// The user's INI file through QSettings (written atomically on sync).
class PreferenciasQSettings : public Preferencias {
 public:
  // The default file for this user, or a given one.
  PreferenciasQSettings();
  explicit PreferenciasQSettings(const QString& arquivo);

  std::optional<std::string> ler(const std::string& chave) override;
  void gravar(const std::string& chave, const std::string& texto) override;
  void sincronizar() override;

 private:
  QSettings settings_;
};

class PreferenciasMemoria : public Preferencias {
 public:
  std::optional<std::string> ler(const std::string& chave) override;
  void gravar(const std::string& chave, const std::string& texto) override;
  void sincronizar() override { ++sincronizacoes; }

  std::map<std::string, std::string> dados;
  std::map<std::string, int> gravacoes;  // writes per key
  int sincronizacoes = 0;
};
