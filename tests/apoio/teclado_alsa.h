/*
 * Holds one duplex sequencer handle from constructor to destructor, and the methods share it along
 * with the single port created on it. Outgoing raw MIDI bytes are encoded into a sequencer event
 * and sent at once; incoming events are decoded back into raw bytes. Check aberto() before
 * anything else, because the other methods use the handle without testing it. The pair achar()
 * returns can be passed to tocar() as a direct destination.
 */
#pragma once

// A second client of the ALSA sequencer with one port that reads and writes:
// the keyboard a test plays into the app, or listens with.

#include <alsa/asoundlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace apoio {

class TecladoAlsa {
public:
    explicit TecladoAlsa(const char *nome = "Teclado Teste") {
        // Non-blocking mode is what lets recebidos() return once the input is empty instead of
        // waiting for the next event.
        if (snd_seq_open(&seq_, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) {
            seq_ = nullptr;
            return;
        }
        snd_seq_set_client_name(seq_, nome);
        porta_ = snd_seq_create_simple_port(
            seq_, "porta",
            SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ | SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
            SND_SEQ_PORT_TYPE_MIDI_GENERIC);
    }
    ~TecladoAlsa() {
        if (seq_) snd_seq_close(seq_);
    }
    TecladoAlsa(const TecladoAlsa &) = delete;
    TecladoAlsa &operator=(const TecladoAlsa &) = delete;
    bool aberto() const { return seq_ && porta_ >= 0; }

    // To every subscriber, or straight to one client:port.
    void tocar(const std::vector<std::uint8_t> &bytes, int cliente = -1, int porta = 0) {
        // One call sends one event, so bytes should hold a single complete MIDI message.
        snd_midi_event_t *cod;
        snd_midi_event_new(64, &cod);
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        snd_midi_event_encode(cod, bytes.data(), static_cast<long>(bytes.size()), &ev);
        snd_midi_event_free(cod);
        snd_seq_ev_set_source(&ev, porta_);
        if (cliente < 0)
            snd_seq_ev_set_subs(&ev);
        else
            snd_seq_ev_set_dest(&ev, cliente, porta);
        // Direct events skip the sequencer's queues, and the direct output call skips the client's
        // buffer, so no drain is needed afterwards.
        snd_seq_ev_set_direct(&ev);
        snd_seq_event_output_direct(seq_, &ev);
    }

    std::vector<std::vector<std::uint8_t>> recebidos() {
        std::vector<std::vector<std::uint8_t>> r;
        snd_midi_event_t *dec;
        snd_midi_event_new(64, &dec);
        snd_seq_event_t *ev = nullptr;
        // With nothing left to read the call returns a negative code, which ends the loop. Events
        // with no MIDI form decode to a negative length and are dropped.
        while (snd_seq_event_input(seq_, &ev) >= 0 && ev) {
            unsigned char buf[64];
            const long n = snd_midi_event_decode(dec, buf, sizeof buf, ev);
            if (n > 0) r.emplace_back(buf, buf + n);
        }
        snd_midi_event_free(dec);
        return r;
    }

    // The client:port of a port named nome, or -1.
    std::pair<int, int> achar(const std::string &nomeCliente) {
        snd_seq_client_info_t *ci;
        snd_seq_port_info_t *pi;
        snd_seq_client_info_alloca(&ci);
        snd_seq_port_info_alloca(&pi);
        // The query looks for the next higher number, so -1 makes it start at client 0; the port
        // search below starts the same way.
        snd_seq_client_info_set_client(ci, -1);
        while (snd_seq_query_next_client(seq_, ci) >= 0) {
            // The name is matched against the client, not the port. A matching client whose ports
            // are all marked NO_EXPORT is passed over and the search goes on.
            if (nomeCliente != snd_seq_client_info_get_name(ci)) continue;
            snd_seq_port_info_set_client(pi, snd_seq_client_info_get_client(ci));
            snd_seq_port_info_set_port(pi, -1);
            while (snd_seq_query_next_port(seq_, pi) >= 0)
                if (!(snd_seq_port_info_get_capability(pi) & SND_SEQ_PORT_CAP_NO_EXPORT))
                    return {snd_seq_port_info_get_client(pi), snd_seq_port_info_get_port(pi)};
        }
        return {-1, -1};
    }

private:
    snd_seq_t *seq_ = nullptr;
    int porta_ = -1;
};

}  // namespace apoio
