/*
 * Darkens and attenuates a stereo buffer according to one of three positions. The setters only
 * store a position or a cutoff; each process call moves a smoothed frequency and gain one step
 * towards them, redesigns both low-pass sections and runs them in series. lidInit has to come
 * first, since it sets that step. Once the filter is wide open at full gain, the stage goes
 * inactive and leaves the buffer untouched.
 */
#include "fx/lid.h"

#include <cmath>

#include "fx/filters.h"
#include "fx/stage.h"

namespace se {
namespace {

constexpr float kOpenHz = 20000.0f;
constexpr float kGain[3] = {0.708f, 0.891f, 1.0f};
// Two sections of a fourth-order Butterworth low-pass.
constexpr float kSectionQ[2] = {0.5412f, 1.3066f};

struct Lid {
    int position = 2;
    float cutoff[3] = {1100.0f, 2000.0f, 10000.0f};
    bool active = false;
    float smoothedHz = kOpenHz, gain = 1.0f;
    float step = 0;
    StereoBiquad section[2];
};

Lid gLid;

}  // namespace

void lidInit() noexcept {
    gLid = Lid{};
    gLid.step = smoothingStep(0.04f);
}

void lidSetPosition(int position) noexcept { gLid.position = clampInt(position, 0, 2); }

void lidSetCutoff(int position, float hz) noexcept {
    if (position >= 0 && position <= 2) gLid.cutoff[position] = hz;
}

void lidProcess(float *buf, int n) noexcept {
    Lid &d = gLid;
    float target = d.cutoff[d.position];
    const float targetGain = kGain[d.position];
    // The negated test makes a NaN cutoff count as open instead of reaching the pow below.
    const bool open = !(target < 19500.0f);
    // Bypassed only when nothing is to be done: open and unattenuated, so
    // the attenuation of a position never depends on the way it was reached.
    if (open && targetGain == 1.0f && !d.active) return;
    target = open ? kOpenHz : (target < 100.0f ? 100.0f : target);
    if (!d.active) {
        d.active = true;
        d.smoothedHz = kOpenHz;
        for (StereoBiquad &s : d.section) s.clearState();
    }
    const float oldGain = d.gain;
    // With a step of 0.5, going from 20000 to 5000 Hz lands on 10000, half of the two octaves.
    d.smoothedHz *= std::pow(target / d.smoothedHz, d.step);  // glide in octaves
    approach(d.gain, targetGain, d.step);
    // The glide only nears its target, so these margins decide when it has arrived.
    if (target >= 19999.0f && d.smoothedHz > 19000.0f && d.gain > 0.999f) {
        d.active = false;
        d.smoothedHz = kOpenHz;
        d.gain = 1.0f;
        return;
    }
    for (int s = 0; s < 2; ++s) designBiquad(d.section[s].coefs, kLowpass, d.smoothedHz, kSectionQ[s]);
    // The gain moves once per call, so the change is spread over the frames to avoid a jump at the
    // block edge.
    const float gainStep = (d.gain - oldGain) / static_cast<float>(n);
    for (int i = 0; i < n; ++i) {
        const float g = oldGain + gainStep * static_cast<float>(i);
        for (int ch = 0; ch < 2; ++ch) {
            float y = buf[2 * i + ch];
            for (StereoBiquad &s : d.section) y = s.process(ch, y);
            buf[2 * i + ch] = y * g;
        }
    }
}

}  // namespace se
