// MIDI devices on the ALSA sequencer: one client "Orvalis", a device per
// port of the other clients, hot-plug from the system announce port, devices
// connected by subscription, MIDI-out sent straight to one port, and the
// optional virtual port "Orvalis" that other programs can play into.
//
// A reader thread waits on the sequencer and hands every event to the UI
// thread; all other calls happen on the UI thread. Both share the one
// sequencer handle under a lock. The UI thread keeps a table of the ports,
// rebuilt on the sequencer's announcements, on Bluetooth changes and at each
// listing, so a message in or out costs no walk of the sequencer.
//
// Bluetooth LE keyboards, while a transport is handed over, are listed by
// the address the transport found them at. BlueZ's MIDI driver shows a
// connected keyboard as a sequencer client named after it; that client's
// port stands for the keyboard from then on.
#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "plataforma/plataforma.h"

namespace {

using nucleo::AparelhoBle;
using nucleo::BytesMidi;
using nucleo::CentralBluetooth;
using nucleo::Conexao;
using nucleo::DispositivoMidi;
using nucleo::DispositivosMidi;
using nucleo::ErroConexao;
using nucleo::Promessa;
using nucleo::Tarefa;
using nucleo::TipoDispositivo;

constexpr const char *prefixoBle = "ble:";
// A message from a port the table does not know rebuilds it at most this often.
constexpr std::chrono::milliseconds intervaloDesconhecida{500};

std::atomic<std::uint64_t> varreduras{0};

struct PortaAlsa {
    int cliente = 0;
    int porta = 0;
    std::string nomeCliente;
    std::string nomePorta;
    bool entrada = false;  // we can read from it
    bool saida = false;    // we can write to it
    std::string tipo;      // the kind the player sees
};

// A kernel client of a USB card is a keyboard on the cable; a user client is
// another program's port; any other kernel client is some other MIDI hardware.
std::string tipoDoCliente(snd_seq_client_info_t *ci) {
    if (snd_seq_client_info_get_type(ci) == SND_SEQ_USER_CLIENT) return "VIRTUAL";
    const int card = snd_seq_client_info_get_card(ci);
    if (card < 0) return "MIDI";
    snd_ctl_t *ctl = nullptr;
    if (snd_ctl_open(&ctl, ("hw:" + std::to_string(card)).c_str(), 0) < 0) return "MIDI";
    snd_ctl_card_info_t *info;
    snd_ctl_card_info_alloca(&info);
    std::string driver;
    if (snd_ctl_card_info(ctl, info) >= 0) driver = snd_ctl_card_info_get_driver(info);
    snd_ctl_close(ctl);
    if (driver == "USB-Audio") return "USB";
    return driver == "VirMIDI" ? "VIRTUAL" : "MIDI";
}

// Waits a little on the UI thread.
Tarefa<void> pausa(std::chrono::milliseconds ms, QObject *contexto) {
    Promessa<void> p;
    QTimer::singleShot(ms, contexto, [p] { p.cumprir(); });
    return p.tarefa();
}

class SequenciadorAlsa final : public QObject, public DispositivosMidi {
public:
    ~SequenciadorAlsa() override { fechar(); }

    void iniciar() override {
        if (seq_) return;
        int r = snd_seq_open(&seq_, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
        if (r < 0) {
            seq_ = nullptr;
            throw std::runtime_error(std::string("ALSA sequencer: ") + snd_strerror(r));
        }
        snd_seq_set_client_name(seq_, "Orvalis");
        cliente_ = snd_seq_client_id(seq_);
        // Private ports: other programs cannot subscribe to them.
        entrada_ = snd_seq_create_simple_port(seq_, "entrada", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
                                              SND_SEQ_PORT_TYPE_APPLICATION);
        saida_ = snd_seq_create_simple_port(seq_, "saida", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_NO_EXPORT,
                                            SND_SEQ_PORT_TYPE_APPLICATION);
        if (entrada_ < 0 || saida_ < 0 || snd_midi_event_new(tamanhoMensagem, &codificador_) < 0 ||
            snd_midi_event_new(tamanhoMensagem, &decodificador_) < 0) {
            fechar();
            throw std::runtime_error("ALSA sequencer: no ports");
        }
        snd_midi_event_no_status(decodificador_, 1);
        snd_seq_connect_from(seq_, entrada_, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
        acordar_ = eventfd(0, EFD_CLOEXEC);
        reconstruir();
        leitor_ = std::thread([this] { ler(); });
    }

    std::vector<DispositivoMidi> listar() override {
        if (!seq_) return {};
        // The periodic rescan also heals a table that missed an announcement.
        reconstruir();
        const std::vector<PortaAlsa> &portas = tabela_.portas;
        std::vector<DispositivoMidi> r;
        if (virtual_ >= 0)
            r.push_back({idVirtual(), "Orvalis", TipoDispositivo::portaPropria, Conexao::conectado, "VIRTUAL"});
        std::vector<std::string> clientesBle;
        for (const AparelhoBle &a : ble_ ? ble_->aparelhos() : std::vector<AparelhoBle>{}) {
            const std::string id = prefixoBle + a.endereco;
            const PortaAlsa *p = portaDoAparelho(portas, a.nome);
            Conexao c = Conexao::desconectado;
            if (bleEmCurso_.count(id))
                c = Conexao::conectando;
            else if (p && assinada(*p))
                c = Conexao::conectado;
            r.push_back({id, a.nome, TipoDispositivo::bluetooth, c, {}});
            if (p) clientesBle.push_back(p->nomeCliente);
        }
        for (const PortaAlsa &p : portas) {
            if (std::count(clientesBle.begin(), clientesBle.end(), p.nomeCliente)) continue;
            r.push_back({tabela_.ids.at({p.cliente, p.porta}), p.nomePorta, TipoDispositivo::outro,
                         assinada(p) ? Conexao::conectado : Conexao::desconectado, p.tipo});
        }
        return r;
    }

    Tarefa<void> conectar(std::string id, std::chrono::milliseconds limite) override {
        if (!seq_) throw ErroConexao(ErroConexao::Tipo::outro, "ALSA sequencer not open");
        if (id.starts_with(prefixoBle)) {
            co_await conectarBle(id, limite);
            co_return;
        }
        const std::optional<PortaAlsa> p = portaDoId(id, true);
        if (!p) throw ErroConexao(ErroConexao::Tipo::outro, id + ": gone");
        assinar(*p);
    }

    void desconectar(const std::string &id) override {
        if (!seq_) return;
        if (id.starts_with(prefixoBle) && ble_) ble_->desconectar(id.substr(std::strlen(prefixoBle)));
        if (const std::optional<PortaAlsa> p = portaDoId(id, true)) {
            std::lock_guard lock(trava_);
            if (p->entrada) snd_seq_disconnect_from(seq_, entrada_, p->cliente, p->porta);
            if (p->saida) snd_seq_disconnect_to(seq_, saida_, p->cliente, p->porta);
        }
    }

    void enviar(const std::string &id, const BytesMidi &bytes) override {
        if (!seq_ || bytes.empty() || bytes.size() > tamanhoMensagem) return;
        const std::optional<PortaAlsa> p = portaDoId(id, false);
        if (!p || !p->saida) throw std::runtime_error(id + ": no output");
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        snd_midi_event_reset_encode(codificador_);
        const long usados = snd_midi_event_encode(codificador_, bytes.data(), static_cast<long>(bytes.size()), &ev);
        if (usados <= 0 || ev.type == SND_SEQ_EVENT_NONE) throw std::runtime_error("not a MIDI message");
        snd_seq_ev_set_source(&ev, saida_);
        snd_seq_ev_set_dest(&ev, p->cliente, p->porta);
        snd_seq_ev_set_direct(&ev);
        std::lock_guard lock(trava_);
        const int r = snd_seq_event_output_direct(seq_, &ev);
        if (r < 0) throw std::runtime_error(snd_strerror(r));
    }

    std::string criarPortaVirtual(const std::string &nome) override {
        if (!seq_) throw std::runtime_error("ALSA sequencer not open");
        std::lock_guard lock(trava_);
        if (virtual_ < 0) {
            const int porta =
                snd_seq_create_simple_port(seq_, nome.c_str(),
                                           SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE |
                                               SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                           SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
            if (porta < 0) throw std::runtime_error(snd_strerror(porta));
            virtual_ = porta;
        }
        // As the sequencer holds them, which is what other programs list.
        snd_seq_client_info_t *ci;
        snd_seq_port_info_t *pi;
        snd_seq_client_info_alloca(&ci);
        snd_seq_port_info_alloca(&pi);
        if (snd_seq_get_client_info(seq_, ci) < 0 || snd_seq_get_port_info(seq_, virtual_, pi) < 0)
            throw std::runtime_error("ALSA sequencer: virtual port not found");
        return std::string(snd_seq_client_info_get_name(ci)) + ":" + snd_seq_port_info_get_name(pi);
    }

    void definirTransporteBle(CentralBluetooth *transporte) override {
        if (ble_ && ble_ != transporte) ble_->aoMudarAparelhos({});
        ble_ = transporte;
        if (ble_) ble_->aoMudarAparelhos([this] { avisarMudanca(); });
        reconstruir();
    }

    void aoReceber(std::function<void(const std::string &, const BytesMidi &)> f) override { recebe_ = std::move(f); }
    void aoMudar(std::function<void()> f) override { muda_ = std::move(f); }

private:
    static constexpr std::size_t tamanhoMensagem = 256;

    // The ports as last walked, with their ids, and the Bluetooth keyboards'
    // client names with their addresses. UI thread only.
    struct Tabela {
        std::vector<PortaAlsa> portas;
        std::map<std::pair<int, int>, std::string> ids;
        std::map<std::string, std::string> enderecosBle;
    };

    void fechar() {
        if (leitor_.joinable()) {
            const std::uint64_t um = 1;
            [[maybe_unused]] const ssize_t n = write(acordar_, &um, sizeof um);
            leitor_.join();
        }
        if (acordar_ >= 0) close(acordar_);
        acordar_ = -1;
        if (codificador_) snd_midi_event_free(codificador_);
        if (decodificador_) snd_midi_event_free(decodificador_);
        codificador_ = decodificador_ = nullptr;
        if (seq_) snd_seq_close(seq_);
        seq_ = nullptr;
    }

    std::string idVirtual() const { return "Orvalis:Orvalis"; }

    // "client name:port name", with the numbers added when two ports share it.
    static std::string idDe(const PortaAlsa &p, const std::vector<PortaAlsa> &todas) {
        const std::string base = p.nomeCliente + ":" + p.nomePorta;
        int iguais = 0;
        for (const PortaAlsa &o : todas) iguais += (o.nomeCliente + ":" + o.nomePorta) == base;
        if (iguais < 2) return base;
        return base + " [" + std::to_string(p.cliente) + ":" + std::to_string(p.porta) + "]";
    }

    void reconstruir() {
        if (!seq_) return;
        Tabela t;
        t.portas = listarPortas();
        for (const PortaAlsa &p : t.portas) t.ids[{p.cliente, p.porta}] = idDe(p, t.portas);
        if (ble_)
            for (const AparelhoBle &a : ble_->aparelhos())
                if (!a.nome.empty()) t.enderecosBle.emplace(a.nome, a.endereco);
        tabela_ = std::move(t);
        reconstruidaEm_ = std::chrono::steady_clock::now();
    }

    const PortaAlsa *portaEm(int cliente, int porta) const {
        const auto it = std::find_if(tabela_.portas.begin(), tabela_.portas.end(),
                                     [&](const PortaAlsa &p) { return p.cliente == cliente && p.porta == porta; });
        return it == tabela_.portas.end() ? nullptr : &*it;
    }

    // The id a message from client:port comes from; none for a port still unknown
    // after at most one rate-limited rebuild.
    std::optional<std::string> origemDe(int cliente, int porta) {
        const PortaAlsa *p = portaEm(cliente, porta);
        if (!p && std::chrono::steady_clock::now() - reconstruidaEm_ >= intervaloDesconhecida) {
            reconstruir();
            p = portaEm(cliente, porta);
        }
        if (!p) return std::nullopt;
        if (const auto ble = tabela_.enderecosBle.find(p->nomeCliente); ble != tabela_.enderecosBle.end())
            return prefixoBle + ble->second;
        return tabela_.ids.at({cliente, porta});
    }

    std::vector<PortaAlsa> listarPortas() {
        ++varreduras;
        std::vector<PortaAlsa> r;
        snd_seq_client_info_t *ci;
        snd_seq_port_info_t *pi;
        snd_seq_client_info_alloca(&ci);
        snd_seq_port_info_alloca(&pi);
        std::lock_guard lock(trava_);
        snd_seq_client_info_set_client(ci, -1);
        while (snd_seq_query_next_client(seq_, ci) >= 0) {
            const int c = snd_seq_client_info_get_client(ci);
            const std::string nomeCliente = snd_seq_client_info_get_name(ci);
            // The through port would hand our own output straight back to us.
            if (c == SND_SEQ_CLIENT_SYSTEM || c == cliente_ || nomeCliente == "Midi Through") continue;
            const std::string tipo = tipoDoCliente(ci);
            snd_seq_port_info_set_client(pi, c);
            snd_seq_port_info_set_port(pi, -1);
            while (snd_seq_query_next_port(seq_, pi) >= 0) {
                const unsigned caps = snd_seq_port_info_get_capability(pi);
                if (caps & SND_SEQ_PORT_CAP_NO_EXPORT) continue;
                PortaAlsa p{c,
                            snd_seq_port_info_get_port(pi),
                            nomeCliente,
                            snd_seq_port_info_get_name(pi),
                            (caps & SND_SEQ_PORT_CAP_READ) && (caps & SND_SEQ_PORT_CAP_SUBS_READ),
                            (caps & SND_SEQ_PORT_CAP_WRITE) && (caps & SND_SEQ_PORT_CAP_SUBS_WRITE),
                            tipo};
                if (p.entrada || p.saida) r.push_back(std::move(p));
            }
        }
        return r;
    }

    // From the table; refazer: a port not in it rebuilds the table once (connecting, not sending).
    std::optional<PortaAlsa> portaDoId(const std::string &id, bool refazer) {
        const auto achar = [&]() -> std::optional<PortaAlsa> {
            for (const PortaAlsa &p : tabela_.portas) {
                const auto ble = tabela_.enderecosBle.find(p.nomeCliente);
                const std::string pid =
                    ble != tabela_.enderecosBle.end() ? prefixoBle + ble->second : tabela_.ids.at({p.cliente, p.porta});
                if (pid == id) return p;
            }
            return std::nullopt;
        };
        std::optional<PortaAlsa> p = achar();
        if (!p && refazer) {
            reconstruir();
            p = achar();
        }
        return p;
    }

    static const PortaAlsa *portaDoAparelho(const std::vector<PortaAlsa> &portas, const std::string &nome) {
        for (const PortaAlsa &p : portas)
            if (!nome.empty() && p.nomeCliente == nome) return &p;
        return nullptr;
    }

    bool subscricao(int deCliente, int dePorta, int paraCliente, int paraPorta) {
        snd_seq_port_subscribe_t *s;
        snd_seq_port_subscribe_alloca(&s);
        snd_seq_addr_t de{static_cast<unsigned char>(deCliente), static_cast<unsigned char>(dePorta)};
        snd_seq_addr_t para{static_cast<unsigned char>(paraCliente), static_cast<unsigned char>(paraPorta)};
        snd_seq_port_subscribe_set_sender(s, &de);
        snd_seq_port_subscribe_set_dest(s, &para);
        std::lock_guard lock(trava_);
        return snd_seq_get_port_subscription(seq_, s) == 0;
    }

    bool assinada(const PortaAlsa &p) {
        return (!p.entrada || subscricao(p.cliente, p.porta, cliente_, entrada_)) &&
               (!p.saida || subscricao(cliente_, saida_, p.cliente, p.porta));
    }

    void assinar(const PortaAlsa &p) {
        std::lock_guard lock(trava_);
        int r = 0;
        if (p.entrada && !r) r = snd_seq_connect_from(seq_, entrada_, p.cliente, p.porta);
        if (r == -EBUSY) r = 0;  // already subscribed
        if (p.saida && !r) r = snd_seq_connect_to(seq_, saida_, p.cliente, p.porta);
        if (r == -EBUSY) r = 0;
        if (r < 0) throw ErroConexao(ErroConexao::Tipo::outro, snd_strerror(r));
    }

    // BlueZ connects the keyboard; its sequencer client then shows up.
    Tarefa<void> conectarBle(std::string id, std::chrono::milliseconds limite) {
        if (!ble_) throw ErroConexao(ErroConexao::Tipo::outro, "Bluetooth is off");
        const auto fim = std::chrono::steady_clock::now() + limite;
        bleEmCurso_.insert(id);
        std::exception_ptr falha;
        try {
            co_await ble_->conectar(id.substr(std::strlen(prefixoBle)), limite);
            std::optional<PortaAlsa> p;
            while (!(p = portaDoId(id, true))) {
                if (std::chrono::steady_clock::now() >= fim)
                    throw ErroConexao(ErroConexao::Tipo::tempoEsgotado, "no MIDI port");
                co_await pausa(std::chrono::milliseconds(100), this);
            }
            assinar(*p);
        } catch (...) {
            falha = std::current_exception();
        }
        bleEmCurso_.erase(id);
        if (falha) std::rethrow_exception(falha);
    }

    // One queued call however many announcements arrive before it runs.
    void avisarMudanca() {
        if (mudancaPendente_.exchange(true)) return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                mudancaPendente_ = false;
                reconstruir();
                if (muda_) muda_();
            },
            Qt::QueuedConnection);
    }

    void entregar(int cliente, int porta, bool paraVirtual, BytesMidi bytes) {
        QMetaObject::invokeMethod(
            this,
            [this, cliente, porta, paraVirtual, bytes = std::move(bytes)] {
                if (!recebe_) return;
                const std::optional<std::string> origem = paraVirtual ? idVirtual() : origemDe(cliente, porta);
                if (origem) recebe_(*origem, bytes);
            },
            Qt::QueuedConnection);
    }

    // Reader thread.
    void ler() {
        std::vector<pollfd> fds(static_cast<std::size_t>(snd_seq_poll_descriptors_count(seq_, POLLIN)) + 1);
        snd_seq_poll_descriptors(seq_, fds.data() + 1, static_cast<unsigned>(fds.size() - 1), POLLIN);
        fds[0] = {acordar_, POLLIN, 0};
        unsigned char buf[tamanhoMensagem];
        for (;;) {
            if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
            if (fds[0].revents & POLLIN) return;
            std::lock_guard lock(trava_);
            snd_seq_event_t *ev = nullptr;
            while (snd_seq_event_input(seq_, &ev) >= 0 && ev) {
                if (ev->source.client == SND_SEQ_CLIENT_SYSTEM) {
                    avisarMudanca();
                    continue;
                }
                const long n = snd_midi_event_decode(decodificador_, buf, sizeof buf, ev);
                if (n > 0)
                    entregar(ev->source.client, ev->source.port, ev->dest.port == virtual_, BytesMidi(buf, buf + n));
            }
        }
    }

    snd_seq_t *seq_ = nullptr;
    int cliente_ = -1;
    int entrada_ = -1;
    int saida_ = -1;
    std::atomic<int> virtual_{-1};
    snd_midi_event_t *codificador_ = nullptr;
    snd_midi_event_t *decodificador_ = nullptr;
    std::mutex trava_;
    std::thread leitor_;
    int acordar_ = -1;
    std::atomic<bool> mudancaPendente_{false};
    CentralBluetooth *ble_ = nullptr;
    std::set<std::string> bleEmCurso_;
    Tabela tabela_;
    std::chrono::steady_clock::time_point reconstruidaEm_{};
    std::function<void(const std::string &, const BytesMidi &)> recebe_;
    std::function<void()> muda_;
};

}  // namespace

std::unique_ptr<DispositivosMidi> plataforma::dispositivosMidi() { return std::make_unique<SequenciadorAlsa>(); }

std::uint64_t plataforma::varredurasMidi() { return varreduras; }
