// Writes the first seeds of the engine's corpus into the given folder, in the
// byte language of fuzz_motor.cpp: an instrument playing on the piano part,
// and every layer and effect at work.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_steps.h"
#include "orvalis_engine.h"

namespace {

struct Seed {
    std::vector<uint8_t> bytes;

    Seed &u8(uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    Seed &u16(uint16_t v) { return u8(v & 0xff).u8(v >> 8); }
    Seed &f32(float v) {
        uint8_t b[4];
        std::memcpy(b, &v, 4);
        for (uint8_t x : b) u8(x);
        return *this;
    }
    // A small number, read back as the byte minus 8.
    Seed &small(int v) { return u8(0).u8(uint8_t(v + 8)); }
    // The session's first sample or instrument.
    Seed &first() { return u8(0); }
    // A value read back as a raw float.
    Seed &value(float v) { return u8(0).f32(v); }

    // The rate 48000, the fourth of the rates fuzz_motor offers.
    Seed &start() { return u16(3); }
    // 4000 frames of a 16-point square cycle, mono 16-bit, at 48 kHz.
    Seed &sample() {
        u8(kMakeSample).u16(4000 - 2).u8(0).u8(16).u16(3).u8(0).u16(16 - 1);
        for (int i = 0; i < 16; ++i) u16(uint16_t(int16_t(i < 8 ? 8000 : -8000)));
        return *this;
    }
    // One playable region on the first sample, without curves.
    Seed &instrument() { return u8(kMakeInstrument).u16(1).u8(0).u16(0).u8(1).first().u16(0); }
    Seed &slot(int part) { return u8(kSlot).small(part).first(); }
    Seed &param(int id, float v) { return u8(kParam).u8(0).u16(uint16_t(id)).value(v); }
    Seed &noteOn(int layer, int note) { return u8(kNoteOn).small(layer).small(note).small(100); }
    Seed &noteOff(int layer, int note) { return u8(kNoteOff).small(layer).small(note); }
    Seed &pedal(int layer, float level) { return u8(kPedal).small(layer).u8(0).value(level); }
    Seed &control(int layer, int cc, int v, int previous) {
        return u8(kControl).small(layer).small(cc).small(v).small(previous);
    }
    Seed &render(int frames) { return u8(kRender).u16(uint16_t(frames)); }

    void write(const std::string &path) const {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    }
};

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) return 1;
    const std::string folder = argv[1];

    Seed piano;
    piano.start().sample().instrument().slot(SE_PART_PIANO).noteOn(SE_LAYER_PIANO, 60).render(1024);
    piano.noteOff(SE_LAYER_PIANO, 60).render(777);
    piano.write(folder + "/piano");

    Seed stage;
    stage.start().sample().instrument();
    for (int part = SE_PART_PIANO; part <= SE_PART_PAD; ++part) stage.slot(part);
    const int on[] = {SE_PARAM_PIANO + SE_STRIP_ON,
                      SE_PARAM_ORGAN + SE_STRIP_ON,
                      SE_PARAM_SYNTH + SE_STRIP_ON,
                      SE_PARAM_SYNTH_OSC,
                      SE_PARAM_SYNTH_LA_ON,
                      SE_PARAM_SYNTH_LB_ON,
                      SE_PARAM_SAMPLE + SE_STRIP_ON,
                      SE_PARAM_PAD_ON,
                      SE_PARAM_FX1_ON,
                      SE_PARAM_FX2_ON,
                      SE_PARAM_AMP_ON,
                      SE_PARAM_COMP_ON,
                      SE_PARAM_REV_ON,
                      SE_PARAM_EQ_ON};
    for (int id : on) stage.param(id, 1);
    for (int layer = SE_LAYER_PIANO; layer <= SE_LAYER_PAD; ++layer) stage.noteOn(layer, 48 + 7 * layer);
    stage.render(999).pedal(SE_LAYER_PIANO, 0.5f).render(333).control(SE_LAYER_PIANO, 64, 127, 0).render(1500);
    stage.u8(kPanic).small(0).render(64);
    stage.write(folder + "/stage");
    return 0;
}
