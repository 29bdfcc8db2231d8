#include "region_limits.h"

#include <algorithm>
#include <cmath>

#include "dsp.h"

namespace se {
namespace {

// No gain raises a region by more than a decibel setting may.
constexpr float kMaxGain = 251.188643f;  // 10^(kLoudestDb/20)
// Well past the longest stage either file format can write (about 100 s).
constexpr float kLongestStage = 1000.0f;
// Readers and editors give LFOs at most 40 Hz; they run once per block.
constexpr float kFastestLfo = 40.0f;
// Cutoff shifts of up to ten octaves each way.
constexpr float kFilterCents = 12000.0f;
// A cutoff above the filter's 20 kHz still counts while its shifts can bring
// it back down.
constexpr float kHighestCutoff = 20000.0f * 1024.0f;
// A key 0..127 moved by up to a keyboard's width (note offsets, transposes).
constexpr int32_t kLowestKey = -127, kHighestKey = 254;
// Controller numbers: -1 none, 0..127, and 128 for any number no controller
// event carries (such a controller keeps its initial value).
constexpr int32_t kNoController = -1, kNoSuchController = 128;
// The part counts note-ons per key in 16 bits.
constexpr int32_t kLongestSequence = 65536;

struct FloatLimit {
    float SeRegion::*field;
    float neutral, lo, hi;
};

struct IntLimit {
    int32_t SeRegion::*field;
    int32_t lo, hi;
};

// A choice of count values; the others act as the first (value 0).
struct Choice {
    int32_t SeRegion::*field;
    int32_t count;
};

float held(float x, float neutral, float lo, float hi) { return std::isfinite(x) ? std::clamp(x, lo, hi) : neutral; }

template <size_t N>
void limit(SeRegion &r, const FloatLimit (&table)[N]) {
    for (const FloatLimit &l : table) r.*l.field = held(r.*l.field, l.neutral, l.lo, l.hi);
}

template <size_t N>
void limit(SeRegion &r, const IntLimit (&table)[N]) {
    for (const IntLimit &l : table) r.*l.field = std::clamp(r.*l.field, l.lo, l.hi);
}

template <size_t N>
void limit(SeRegion &r, const Choice (&table)[N]) {
    for (const Choice &c : table) {
        if (r.*c.field < 0 || r.*c.field >= c.count) r.*c.field = 0;
    }
}

// keytrack in percent (100: a semitone a key), tune in cents, transpose in
// semitones (tune reaches as far).
constexpr FloatLimit kPitch[] = {
    {&SeRegion::keytrack, 100, -1200, 1200},
    {&SeRegion::tune, 0, -12700, 12700},
    {&SeRegion::transpose, 0, -127, 127},
};

// Velocity tracking below -100% would turn soft notes' gain negative.
constexpr FloatLimit kLevel[] = {
    {&SeRegion::volume, 0, kQuietestDb, kLoudestDb},
    {&SeRegion::amp, 1, 0, kMaxGain},
    {&SeRegion::pan, 0, -100, 100},
    {&SeRegion::veltrack, 100, -100, 1000},
    {&SeRegion::ampKeytrack, 0, -96, 12},
    {&SeRegion::rtDecay, 0, 0, 1440},
    {&SeRegion::ccVolDb, 0, kQuietestDb, kLoudestDb},
    {&SeRegion::ccAmpPct, 100, 0, 100 * kMaxGain},
};

constexpr FloatLimit kEnvelope[] = {
    {&SeRegion::delay, 0, 0, kLongestStage}, {&SeRegion::attack, 0, 0, kLongestStage},
    {&SeRegion::hold, 0, 0, kLongestStage},  {&SeRegion::decay, 0, 0, kLongestStage},
    {&SeRegion::sustain, 100, 0, 100},       {&SeRegion::release, 0, 0, kLongestStage},
};

constexpr FloatLimit kFilter[] = {
    {&SeRegion::cutoff, 0, 0, kHighestCutoff},
    {&SeRegion::resonance, 0, -96, 96},
    {&SeRegion::filVeltrack, 0, -kFilterCents, kFilterCents},
    {&SeRegion::filKeytrack, 0, -1200, 1200},
    {&SeRegion::ccFilCents, 0, -kFilterCents, kFilterCents},
};
constexpr Choice kFilterChoices[] = {{&SeRegion::filType, 3}};

// LFOs (Hz, depth, seconds) and the pitch and filter envelopes.
constexpr FloatLimit kModulation[] = {
    {&SeRegion::pitchLfoFreq, 0, 0, kFastestLfo},
    {&SeRegion::pitchLfoDepth, 0, -1200, 1200},
    {&SeRegion::pitchLfoDelay, 0, 0, kLongestStage},
    {&SeRegion::ampLfoFreq, 0, 0, kFastestLfo},
    {&SeRegion::ampLfoDepth, 0, -20, 20},
    {&SeRegion::ampLfoDelay, 0, 0, kLongestStage},
    {&SeRegion::filLfoFreq, 0, 0, kFastestLfo},
    {&SeRegion::filLfoDepth, 0, -kFilterCents, kFilterCents},
    {&SeRegion::filLfoDelay, 0, 0, kLongestStage},
    {&SeRegion::pegDepth, 0, -12000, 12000},
    {&SeRegion::pegAttack, 0, 0, kLongestStage},
    {&SeRegion::pegDecay, 0, 0, kLongestStage},
    {&SeRegion::pegSustain, 100, 0, 100},
    {&SeRegion::pegRelease, 0, 0, kLongestStage},
    {&SeRegion::fegDepth, 0, -kFilterCents, kFilterCents},
    {&SeRegion::fegAttack, 0, 0, kLongestStage},
    {&SeRegion::fegDecay, 0, 0, kLongestStage},
    {&SeRegion::fegSustain, 100, 0, 100},
    {&SeRegion::fegRelease, 0, 0, kLongestStage},
};

// Lower bounds of ranges go up to 128 and upper ones down to -1, so a range
// that takes no key, velocity or controller value keeps taking none. Group
// and offBy are labels: every value means something.
constexpr IntLimit kKeys[] = {
    {&SeRegion::lokey, 0, 128},
    {&SeRegion::hikey, -1, 127},
    {&SeRegion::lovel, 0, 128},
    {&SeRegion::hivel, -1, 127},
    {&SeRegion::keycenter, kLowestKey, kHighestKey},
    {&SeRegion::filKeycenter, kLowestKey, kHighestKey},
    {&SeRegion::xfInLoKey, 0, 127},
    {&SeRegion::xfInHiKey, 0, 127},
    {&SeRegion::xfOutLoKey, 0, 127},
    {&SeRegion::xfOutHiKey, 0, 127},
    {&SeRegion::xfInLoVel, 0, 127},
    {&SeRegion::xfInHiVel, 0, 127},
    {&SeRegion::xfOutLoVel, 0, 127},
    {&SeRegion::xfOutHiVel, 0, 127},
    {&SeRegion::trigger, 0, 1},
    {&SeRegion::seqLength, 1, kLongestSequence},
    {&SeRegion::seqPosition, 0, kLongestSequence},
    {&SeRegion::onCC, kNoController, kNoSuchController},
    {&SeRegion::onCCLo, 0, 128},
    {&SeRegion::onCCHi, -1, 127},
    {&SeRegion::pedalLo, -1, 128},
    {&SeRegion::pedalHi, -1, 127},
    {&SeRegion::condCc, kNoController, kNoSuchController},
    {&SeRegion::condLo, 0, 128},
    {&SeRegion::condHi, -1, 127},
    {&SeRegion::condIni, 0, 127},
    {&SeRegion::ccVol, kNoController, kNoSuchController},
    {&SeRegion::ccVolIni, 0, 127},
    {&SeRegion::ccAmp, kNoController, kNoSuchController},
    {&SeRegion::ccAmpIni, 0, 127},
    {&SeRegion::ccFil, kNoController, kNoSuchController},
    {&SeRegion::ccFilIni, 0, 127},
    {&SeRegion::xfCc, kNoController, kNoSuchController},
    {&SeRegion::xfCcInLo, 0, 127},
    {&SeRegion::xfCcInHi, 0, 127},
    {&SeRegion::xfCcOutLo, 0, 127},
    {&SeRegion::xfCcOutHi, 0, 127},
};
// Random draws lie in [0, 1).
constexpr FloatLimit kSelection[] = {{&SeRegion::lorand, 0, 0, 1}, {&SeRegion::hirand, 1, 0, 1}};

void limitFlags(SeRegion &r) {
    for (int32_t SeRegion::*flag : {&SeRegion::noise, &SeRegion::xfKeyGain, &SeRegion::xfVelGain})
        r.*flag = r.*flag != 0;
}

void limitCurve(SeRegion &r, int32_t curveCount) {
    if (r.velcurve < 0 || r.velcurve >= curveCount) r.velcurve = -1;
}

constexpr Choice kLoopChoices[] = {{&SeRegion::loopMode, 4}, {&SeRegion::loopTipo, 3}};

// Offsets and loop points against the sample. An end at 0 or at the sample's
// length both mean the sample's end. Loop points stay within one frame of the
// sample, so a loop the voice would refuse (starting before the sample or
// ending past it) is still refused.
void limitLoop(SeRegion &r, int32_t frames) {
    limit(r, kLoopChoices);
    r.offset = std::clamp(r.offset, 0, frames);
    r.end = std::clamp(r.end, 0, frames);
    r.loopStart = std::clamp(r.loopStart, -1, frames);
    r.loopEnd = std::clamp(r.loopEnd, 0, frames + 1);
}

}  // namespace

void limitRegion(SeRegion &r, RegionBounds bounds) noexcept {
    const int32_t frames = std::max(bounds.frames, 0);
    limit(r, kPitch);
    limit(r, kLevel);
    limit(r, kEnvelope);
    limit(r, kFilter);
    limit(r, kFilterChoices);
    limit(r, kModulation);
    limitLoop(r, frames);
    limit(r, kKeys);
    limit(r, kSelection);
    limitFlags(r);
    limitCurve(r, bounds.curveCount);
}

void limitCurves(float *points, size_t count) noexcept {
    for (size_t i = 0; i < count; ++i) points[i] = held(points[i], 1, 0, kMaxGain);
}

InstrumentSettings limitInstrumentSettings(InstrumentSettings s) noexcept {
    return {held(s.volume, 0, kQuietestDb, kLoudestDb), held(s.tune, 0, -12000, 12000), held(s.pan, 0, -100, 100)};
}

}  // namespace se
