// Everything at work: a fresh engine with one instrument on all six parts
// whose regions run every per-block modulation, a filter, controller gains, a
// release region and a controller-triggered noise; every layer, part, effect
// and piano stage on, and polyphonies of 4 so notes steal. At the end every
// voice is cut and what it made is freed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace se_test {

// Fails the test on a rendered sample that is not finite or lies beyond the
// output stage's ceiling.
void expectSafeOutput(const std::vector<float> &out, const std::string &what);

class BusyStage {
public:
    explicit BusyStage(int rate = 48000);
    ~BusyStage();
    BusyStage(const BusyStage &) = delete;
    BusyStage &operator=(const BusyStage &) = delete;

    // One note-on on every layer.
    void play(int note, int velocity) const;
    // Renders frames in one call and checks them with expectSafeOutput.
    void renderSafely(int frames, const std::string &what) const;

    int32_t sample = 0;
    int32_t instrument = 0;
};

}  // namespace se_test
