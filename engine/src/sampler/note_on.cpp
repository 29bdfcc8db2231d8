// Note-on: region selection, voice start and stealing; controller events and
// controller-triggered regions.
#include <algorithm>
#include <cmath>

#include "sampler/part.h"

namespace se {
namespace {

// Turns notes and controller moves into sounding voices by walking the instrument's region table.
// A note-on finds its key, bends the velocity, drops regions whose conditions fail and hands the
// rest to startVoice, which works out pitch and gain, makes room and fills a free slot. A
// controller change stores its value, then starts regions whose range it has just entered. Both
// paths share the part's voice array and voiceCount, which must change together.
constexpr float kMinGain = 0.0005f;

// One side of a linear fade: 0 at or below lo, 1 at or above hi.
float fadeIn(int x, int lo, int hi) {
    if (lo >= hi) return 1.0f;
    if (x <= lo) return 0.0f;
    return x < hi ? float(x - lo) / float(hi - lo) : 1.0f;
}

float fadeOut(int x, int lo, int hi) {
    if (lo >= hi || x <= lo) return 1.0f;
    return x < hi ? 1.0f - float(x - lo) / float(hi - lo) : 0.0f;
}

// Square roots keep the summed power of two overlapping regions constant: halfway through the fade
// each has a gain of 0.707, against 0.5 when linear.
float crossfadePair(int x, int inLo, int inHi, int outLo, int outHi, bool linear) {
    float in = fadeIn(x, inLo, inHi), out = fadeOut(x, outLo, outHi);
    if (!linear) {
        in = std::sqrt(in);
        out = std::sqrt(out);
    }
    return in * out;
}

float curveExponent(int curve) {
    switch (curve) {
    case 1: return 0.65f;
    case 3: return 1.45f;
    default: return 1.0f;
    }
}

// The velocity after the part's curve and soft pedal, 1..127.
int curvedVelocity(const SePart &p, int velocity) {
    float x = velocity <= 0 ? 1.0f / 127.0f : float(std::min(velocity, 127)) / 127.0f;
    float v = 127.0f * std::pow(x, curveExponent(p.velocityCurve));
    // Applied before regions are chosen, so the soft pedal can select a softer velocity layer as
    // well as lower the gain: 100 becomes 70 on the linear curve.
    if (p.soft) v *= 0.7f;
    int out = static_cast<int>(v + 0.5f);
    return out < 2 ? 1 : out >= 128 ? 127 : out;
}

float velocityFactor(const SePart &p, const SeInstrument &inst, const SeRegion &r, int velocity) {
    float s = r.noise ? 1.0f : p.velocitySensitivity / 100.0f;
    float x = velocity / 127.0f;
    if (r.velcurve >= 0 && r.velcurve < inst.curveCount) {
        // The 0.99 leaves a floor: at full tracking a curve point of 0 still gives 0.01. The sign
        // of veltrack has no effect on this path.
        float range = s * std::fabs(r.veltrack) / 100.0f * 0.99f;
        float point = inst.curves[size_t(r.velcurve) * kCurvePoints + std::clamp(velocity, 0, 127)];
        return range * point + (1.0f - range);
    }
    float t = s * r.veltrack / 100.0f;
    if (t > 1.0f) return std::pow(x, 2.0f * t) * 0.99f + 0.01f;
    // Positive tracking rises with the squared velocity to 1 at 127; negative tracking falls from
    // 1 as velocity grows. With t = 0.5, velocity 64 gives about 0.63.
    float m = std::min(t, 0.99f);
    return m < 0 ? m * x * x + 1.0f : m * x * x + (1.0f - m);
}

bool randomRangeHolds(const SeRegion &r, float u) { return u >= r.lorand && (u < r.hirand || r.hirand >= 1.0f); }

// Chooses the voice to drop: highest score, then the earliest start, then
// the lowest slot. Stolen voices are skipped unless countStolen.
SeVoice *pickVictim(SePart &p, bool countStolen) {
    SeVoice *best = nullptr;
    int bestScore = -1;
    for (SeVoice &v : p.voices) {
        if (!v.active || (!countStolen && v.stolen)) continue;
        // Each weight exceeds the lower ones together, so a held noise voice (4) goes before a
        // released tone (2), and a held tone (0) goes last.
        int score = (countStolen ? v.stolen * 8 : 0) + v.noise * 4 + v.released * 2;
        if (score > bestScore || (score == bestScore && v.startTime < best->startTime)) {
            best = &v;
            bestScore = score;
        }
    }
    return best;
}

// steal_voice: fades out every voice of the victim's note-on in 6 ms.
void stealVoice(SePart &p) {
    SeVoice *victim = pickVictim(p, false);
    if (!victim) return;
    const int note = victim->note;
    const uint64_t start = victim->startTime;
    for (SeVoice &v : p.voices) {
        // Voices of one note-on share key and start time, so a layered sound fades as a whole.
        if (!v.active || v.stolen || v.note != note || v.startTime != start) continue;
        releaseVoice(v, 0.006f);
        v.stolen = 1;
    }
}

void makeRoom(SePart &p) {
    if (p.voiceCount >= p.polyphony) {
        int playing = 0;
        for (const SeVoice &v : p.voices) playing += v.active && !v.stolen;
        if (playing >= p.polyphony) stealVoice(p);
    }
    // With every slot taken a fade would come too late, so one voice is cut at once, preferably
    // one already stolen.
    if (p.voiceCount >= kVoices) {
        if (SeVoice *victim = pickVictim(p, true)) endVoice(p, *victim);
    }
}

void setupFilter(SePart &p, SeVoice &v, const SeRegion &r, int key, int velocity) {
    if (p.filterMode != 0 && !r.noise) {
        float fc = p.cutoff;
        // The cutoff equals the part's setting near velocity 76 and moves 3.2 octaves over the
        // whole range: 8000 Hz becomes about 19400 at velocity 127.
        if (p.filterMode == 1)
            fc = std::clamp(std::exp2((velocity / 127.0f - 0.6f) * 3.2f) * p.cutoff, 80.0f, 20000.0f);
        designBiquad(v.filter, kLowpass, fc, 0.6f);
        v.filterOn = 1;
        return;
    }
    // Set before the cutoff test below, so noise regions without a filter get the countdown too;
    // it is 28800 frames at 48 kHz.
    if (r.noise && r.trigger == 1) v.releaseCountdown = static_cast<int32_t>(0.6f * gRate);
    if (!(r.cutoff > 0.0f)) return;
    float tracking = std::exp2(((key - r.filKeycenter) * r.filKeytrack + velocity * r.filVeltrack / 127.0f) / 1200.0f);
    v.baseCutoff = r.cutoff * tracking;
    v.filterType = r.filType == kHighpass || r.filType == kBandpass ? r.filType : kLowpass;
    v.resonance = v.filterType == kBandpass ? r.resonance / 6.0f + 1.0f : std::pow(10.0f, r.resonance / 20.0f) * 0.707f;
    v.cutoffOffset = r.ccFil >= 0 ? r.ccFilCents * ccValue(p, r.ccFil, r.ccFilIni) / 127.0f : 0.0f;
    v.filterModulated = r.fegDepth != 0 || (r.filLfoDepth != 0 && r.filLfoFreq > 0) || r.ccFil >= 0;
    float fc = std::clamp(v.baseCutoff * std::exp2(v.cutoffOffset / 1200.0f), 20.0f, 20000.0f);
    designBiquad(v.filter, v.filterType, fc, v.resonance);
    v.filterOn = 1;
}

}  // namespace

float regionCrossfadeGain(const SeRegion &r, int key, int velocity) {
    float k = crossfadePair(key, r.xfInLoKey, r.xfInHiKey, r.xfOutLoKey, r.xfOutHiKey, r.xfKeyGain != 0);
    if (k <= 0.0f) return 0.0f;
    return k * crossfadePair(velocity, r.xfInLoVel, r.xfInHiVel, r.xfOutLoVel, r.xfOutHiVel, r.xfVelGain != 0);
}

bool controllerConditionHolds(const SePart &p, const SeRegion &r) {
    if (r.condCc < 0) return true;
    int value = ccValue(p, r.condCc, r.condIni);
    return value >= r.condLo && value <= r.condHi;
}

float controllerGain(const SePart &p, const SeRegion &r) {
    float g = 1.0f;
    if (r.ccVol >= 0) g = std::pow(10.0f, r.ccVolDb * ccValue(p, r.ccVol, r.ccVolIni) / 127.0f / 20.0f);
    if (r.ccAmp >= 0) g *= r.ccAmpPct / 100.0f * ccValue(p, r.ccAmp, r.ccAmpIni) / 127.0f;
    if (r.xfCc >= 0) {
        int c = ccValue(p, r.xfCc, 0);
        g *= std::sqrt(fadeIn(c, r.xfCcInLo, r.xfCcInHi)) * std::sqrt(fadeOut(c, r.xfCcOutLo, r.xfCcOutHi));
    }
    return g;
}

bool startVoice(SePart &p, const SeRegion &r, int key, int velocity, float gain) {
    SeSample *sample = liveSample(r.sample);
    if (!sample) return false;
    const int16_t *data = sample->data.load(std::memory_order_acquire);
    if (!data || sample->frames <= 1) return false;
    SeInstrument &inst = *p.instrument;

    // The exponent is in semitones over 12. An octave above the centre at 100 cents per key, a
    // 44100 Hz sample at a 48000 Hz output rate advances 2 x 0.91875 = 1.8375 frames per output
    // frame.
    double increment = std::exp2((r.tune / 100.0 + r.keytrack / 100.0 * (key - r.keycenter) + r.transpose) / 12.0) *
                       sample->rate / gRate;
    float db =
        r.ampKeytrack * (key - r.keycenter) + r.volume + sharedRead(inst.volume) + (r.noise ? p.noiseLevel : 0.0f);
    float g = gain * std::pow(10.0f, db / 20.0f) * r.amp * velocityFactor(p, inst, r, velocity) / 32768.0f;
    float pan = (r.pan + sharedRead(inst.pan)) / 100.0f;
    float q = pan < -1.0f ? 0.0f : (std::min(pan, 1.0f) + 1.0f) * 0.125f;
    float gainLeft = g * float(M_SQRT2) * sine(q + 0.25);
    float gainRight = g * float(M_SQRT2) * sine(q);
    // Bad numbers are refused before makeRoom, so a region that can't sound costs no playing voice
    // its slot.
    if (!std::isfinite(increment) || !std::isfinite(gainLeft) || !std::isfinite(gainRight)) return false;

    makeRoom(p);
    SeVoice *slot = nullptr;
    for (SeVoice &v : p.voices) {
        if (!v.active) {
            slot = &v;
            break;
        }
    }
    if (!slot) return false;
    SeVoice &v = *slot;
    // Clears what the slot's last voice left; the code below and setupFilter set several fields
    // only where they apply and rely on zeros elsewhere.
    v = SeVoice{};
    v.active = 1;
    v.instrument = &inst;
    v.region = &r;
    v.data = data;
    v.frames = sample->frames;
    v.channels = sample->channels;
    v.note = key;
    v.startTime = gRenderedFrames;
    v.noise = r.noise != 0;
    v.direction = 1.0;
    v.damperGain = 1.0f;
    sharedAdd(p.voiceCount, 1);
    inst.activeVoices.fetch_add(1, std::memory_order_relaxed);

    v.increment = increment;
    v.end = r.end > 0 && r.end < v.frames ? r.end : v.frames;
    // A loop must lie inside the sample and span more than 8 frames, else the voice plays
    // unlooped. The 64-bit sum can't overflow with a large loopStart.
    if ((r.loopMode == kLoopContinuous || r.loopMode == kLoopSustain) && r.loopStart >= 0 &&
        int64_t(r.loopStart) + 8 < r.loopEnd && r.loopEnd <= v.frames) {
        v.looping = 1;
        v.loopStart = r.loopStart;
        v.loopEnd = r.loopEnd;
        v.loopType = r.loopTipo == kLoopBackward || r.loopTipo == kLoopAlternate ? r.loopTipo : kLoopForward;
    }
    double skip = r.noise ? 0.0 : double(sample->rate) * p.startOffset;
    double start = std::min(v.end - 16.0, r.offset + skip);
    v.position = start > 0.0 ? start : 0.0;
    v.gainLeft = gainLeft;
    v.gainRight = gainRight;

    v.attackStep = 1.0f / (std::max(r.attack, 0.0015f) * gRate);
    v.sustainLevel = std::clamp(r.sustain / 100.0f, 0.0f, 1.0f);
    // After `decay` seconds the distance to the sustain level has shrunk to e^-5, about 0.7%. A
    // factor of 1 means no decay.
    v.decayFactor = v.sustainLevel < 0.999f && r.decay > 0 ? std::exp(-5.0f / (r.decay * gRate)) : 1.0f;
    if (r.delay > 0) {
        v.stage = kDelay;
        v.stageCounter = satInt(r.delay * gRate);
    } else {
        v.stage = kAttack;
    }
    v.oneShot = r.loopMode == kOneShot || r.onCC >= 0;
    // Must come before v.modulated is worked out, which reads the filterModulated flag set here.
    setupFilter(p, v, r, key, velocity);
    v.modulationGain = controllerGain(p, r);
    v.modulated = r.ccVol >= 0 || r.ccAmp >= 0 || r.xfCc >= 0 || v.filterModulated || r.pegDepth != 0 ||
                  (r.pitchLfoDepth != 0 && r.pitchLfoFreq > 0) || (r.ampLfoDepth != 0 && r.ampLfoFreq > 0);
    return true;
}

void partNoteOn(int part, int note, int velocity) noexcept {
    SePart &p = gParts[part];
    if (!p.instrument || !validKey(note)) return;
    const SeInstrument &inst = *p.instrument;
    const int key = transposedKey(p, note);
    if (key < 0) return;
    p.noteMap[note] = static_cast<int16_t>(key);

    const uint16_t round = p.roundRobin[key]++;
    // One draw serves the whole note, so regions that split 0 to 1 between them yield exactly one
    // match.
    const float u = randomDraw();
    for (SeVoice &v : p.voices) {
        if (v.active && v.note == key && !v.released && !v.noise) releaseVoice(v, 0.35f);
    }
    const int vel = curvedVelocity(p, velocity);
    const int pedal = static_cast<int>(p.pedalLevel * 127.0f + 0.5f);

    bool started = false;
    for (int i = 0; i < inst.regionCount; ++i) {
        const SeRegion &r = inst.regions[i];
        if (r.trigger != 0 || r.onCC >= 0) continue;
        if (key < r.lokey || key > r.hikey || vel < r.lovel || vel > r.hivel) continue;
        // The round counts from 0 and seqPosition from 1: round 4 with a length of 3 gives 4 % 3 +
        // 1 = 2.
        if (r.seqLength > 1 && round % r.seqLength + 1 != r.seqPosition) continue;
        if (!randomRangeHolds(r, u)) continue;
        if (r.pedalLo >= 0 && (pedal < r.pedalLo || pedal > r.pedalHi)) continue;
        if (!controllerConditionHolds(p, r)) continue;
        float g = regionCrossfadeGain(r, key, vel);
        if (!(g > kMinGain)) continue;
        // Group 0 means none; without this test, voices whose offBy is 0 would be released.
        if (r.group != 0) {
            for (SeVoice &v : p.voices) {
                if (v.active && !v.released && v.region != &r && v.region->offBy == r.group) releaseVoice(v, 0.06f);
            }
        }
        // startVoice stands first because || would skip it once a voice had started.
        started = startVoice(p, r, key, vel, g) || started;
    }
    if (started) p.notes[key] = NoteEntry{1, vel, 0, gRenderedFrames};
}

void partControlChange(int part, int controller, int value, int previous) noexcept {
    SePart &p = gParts[part];
    if (validKey(controller)) {
        // Stored before the regions are tried, so a voice started below takes its controller gain
        // from the new value.
        p.ccValues[controller] = static_cast<uint8_t>(std::clamp(value, 0, 127));
        p.ccReceived[controller] = 1;
    }
    if (!p.instrument || !(p.noiseLevel > kNoiseGateDb)) return;
    const SeInstrument &inst = *p.instrument;
    const float u = randomDraw();
    for (int i = 0; i < inst.regionCount; ++i) {
        const SeRegion &r = inst.regions[i];
        if (r.onCC != controller) continue;
        bool inside = value >= r.onCCLo && value <= r.onCCHi;
        bool wasInside = previous >= r.onCCLo && previous <= r.onCCHi;
        // Fires on entering the range: with 64 to 127, a move from 60 to 70 can start it and 70 to
        // 80 can't. At keycenter the key tracking adds nothing to the pitch.
        if (inside && !wasInside && randomRangeHolds(r, u)) startVoice(p, r, r.keycenter, 100, 1.0f);
    }
}

}  // namespace se
