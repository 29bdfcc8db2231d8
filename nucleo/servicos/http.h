#pragma once
// Downloads over HTTP(S). One GET: a deadline for each wait (the answer may
// take as long as it keeps coming), its body capped as it arrives (kept in
// memory or streamed to a file through a small buffer), redirects followed
// only to http(s), never from https to http, at most a set number of times.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "nucleo/base/tarefa.h"

namespace nucleo {

// Bytes of the body received so far, and its announced size when known.
using ProgressoGet = std::function<void(std::uint64_t recebidos, std::optional<std::uint64_t> total)>;

struct PedidoGet {
    std::string url;  // percent-encoded
    std::uint64_t limite = 0;
    int prazoMs = 0;  // the longest wait for the answer or the next bytes of it
    int maxRedirecionamentos = 0;
    std::optional<std::filesystem::path> arquivo;  // the body goes there instead
    ProgressoGet progresso;                        // now and then while the body arrives
};

struct RespostaGet {
    int status = 0;
    std::vector<std::uint8_t> corpo;  // empty when streamed to a file
    std::uint64_t tamanho = 0;        // bytes of the body
};

// What kept an answer from arriving, or an answer other than the one asked
// for; the text says which. status is the HTTP status when there was one.
struct ErroHttp : std::runtime_error {
    ErroHttp(const std::string &texto, int status = 0) : std::runtime_error(texto), status(status) {}
    int status;
};

class ClienteHttp {
public:
    virtual ~ClienteHttp() = default;
    // Any status is an answer; it fails with ErroHttp only when none arrived.
    // UI thread.
    virtual Tarefa<RespostaGet> obter(PedidoGet pedido) = 0;
};

}  // namespace nucleo
