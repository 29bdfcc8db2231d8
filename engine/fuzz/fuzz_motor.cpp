// Any bytes as a session with the engine in external-render mode: samples and
// instruments built from the bytes (regions as raw records, so every bit
// pattern of every field is tried), then notes, controllers, pedals,
// parameters, slots, frees and panics between renders of odd sizes. A crash,
// a sample that is not finite or lies beyond the output ceiling, or a sample
// or instrument that cannot be freed at the end fails the run.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_steps.h"
#include "fx/output.h"
#include "orvalis_engine.h"

namespace {

constexpr int kMaxFrames = 1 << 14;  // frames of one sample
constexpr int kMaxRendered = 48000;  // frames rendered by one input
constexpr int kMaxHandles = 64;      // samples or instruments of one input
constexpr int kRates[] = {8000, 22050, 44100, 48000, 96000, 192000};
constexpr int kParamIds = SE_PARAM_PAD + 100;  // every listed id lies below

[[noreturn]] void fail(const char *what, double value = 0) {
    std::fprintf(stderr, "fuzz_motor: %s (%g)\n", what, value);
    std::abort();
}

// The input read front to back; past its end every read gives zeros.
class Bytes {
public:
    Bytes(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    void copy(void *out, size_t n) {
        auto *o = static_cast<uint8_t *>(out);
        for (size_t i = 0; i < n; ++i) o[i] = at_ < size_ ? data_[at_++] : 0;
    }
    template <class T>
    T take() {
        T v;
        copy(&v, sizeof v);
        return v;
    }
    uint32_t below(uint32_t n) { return n ? take<uint16_t>() % n : 0; }

private:
    const uint8_t *data_;
    size_t size_, at_ = 0;
};

struct Session {
    Bytes in;
    std::vector<int32_t> samples, instruments;
    std::vector<float> out = std::vector<float>(2 * 2048);
    int rendered = 0;

    int32_t pick(const std::vector<int32_t> &ids) {
        const uint8_t k = in.take<uint8_t>();
        if (ids.empty() || k >= 240) return int32_t(k) - 248;  // now and then an id that names nothing
        return ids[k % ids.size()];
    }
    void keep(std::vector<int32_t> &ids, int32_t id) {
        if (id > 0) ids.push_back(id);
    }
    // A freed id leaves the list: the engine hands it out again.
    void drop(std::vector<int32_t> &ids, int32_t id) { ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end()); }

    // What a filled sample writes: the repeated run, and a count of frames
    // that may be short, too long or a refusal.
    struct Fill {
        const std::vector<int16_t> &pcm;
        int channels;
        int32_t writes;
        static int32_t write(void *context, int16_t *pcm, int32_t frames) {
            const Fill &f = *static_cast<const Fill *>(context);
            const size_t n = size_t(std::clamp(f.writes, 0, frames)) * f.channels;
            std::copy(f.pcm.begin(), f.pcm.begin() + std::ptrdiff_t(n), pcm);
            return f.writes;
        }
    };

    void makeSample() {
        const int frames = 2 + int(in.below(kMaxFrames));
        const int channels = 1 + (in.take<uint8_t>() & 1);
        const int32_t rate = in.take<uint8_t>() < 16 ? in.take<int32_t>() : kRates[in.below(std::size(kRates))];
        const int kind = in.below(3);  // floats, 16-bit copied, 16-bit filled in place
        // A short run of the input, repeated: long samples from few bytes.
        const size_t run = 1 + in.below(64);
        std::vector<uint8_t> pattern(run * (kind == 0 ? 4 : 2));
        in.copy(pattern.data(), pattern.size());
        const size_t values = size_t(frames) * channels;
        if (kind == 0) {
            std::vector<float> pcm(values);
            for (size_t i = 0; i < values; ++i) std::memcpy(&pcm[i], &pattern[(i % run) * 4], 4);
            keep(samples, se_sample_float(pcm.data(), frames, channels, rate));
            return;
        }
        std::vector<int16_t> pcm(values);
        for (size_t i = 0; i < values; ++i) std::memcpy(&pcm[i], &pattern[(i % run) * 2], 2);
        if (kind == 1) {
            keep(samples, se_sample_pcm16(pcm.data(), frames, channels, rate));
            return;
        }
        Fill fill{pcm, channels, frames - int32_t(in.below(4)) + int32_t(in.below(2))};
        keep(samples, se_sample_fill(frames, channels, rate, &Fill::write, &fill));
    }

    // Raw records, or a playable region with some fields overwritten by raw
    // words; the sample field names one of this session's samples or is raw.
    SeRegion region() {
        SeRegion r;
        if (in.take<uint8_t>() & 1) {
            in.copy(&r, sizeof r);
        } else {
            r = SeRegion{};
            r.hikey = r.hivel = r.onCCHi = r.pedalHi = r.condHi = 127;
            r.keycenter = r.filKeycenter = 60;
            r.keytrack = r.veltrack = r.sustain = r.pegSustain = r.fegSustain = r.ccAmpPct = 100;
            r.amp = r.hirand = 1;
            r.seqLength = r.seqPosition = 1;
            r.velcurve = r.onCC = r.pedalLo = r.condCc = r.ccVol = r.ccAmp = r.ccFil = r.xfCc = -1;
            auto *words = reinterpret_cast<uint32_t *>(&r);
            for (int n = in.below(8); n > 0; --n) words[in.below(sizeof r / 4)] = in.take<uint32_t>();
        }
        if (!(in.take<uint8_t>() & 3) || samples.empty()) return r;
        r.sample = pick(samples);
        return r;
    }

    void makeInstrument() {
        if (instruments.size() >= kMaxHandles) return;
        const int count = int(in.below(9));  // 0 asks for a refusal
        std::vector<SeRegion> regions;
        for (int i = 0; i < count; ++i) regions.push_back(region());
        const int curveCount = int(in.below(3));
        std::vector<float> curves(size_t(curveCount) * 128);
        for (float &x : curves) x = in.take<uint8_t>() < 200 ? float(in.take<uint8_t>()) / 255 : in.take<float>();
        keep(instruments, se_inst_create(regions.data(), count, curveCount ? curves.data() : nullptr, curveCount));
    }

    void renderBlock() {
        const int frames = int(in.below(2048));
        if (rendered + frames > kMaxRendered) return;
        rendered += frames;
        se_render(out.data(), frames);
        for (int i = 0; i < 2 * frames; ++i) {
            if (!std::isfinite(out[size_t(i)])) fail("a sample is not finite", out[size_t(i)]);
            if (std::fabs(out[size_t(i)]) > se::kOutputCeiling + 1e-6f) fail("a sample beyond the ceiling", out[i]);
        }
    }

    float value() {
        switch (in.take<uint8_t>() % 4) {
        case 0: return in.take<float>();
        case 1: return float(in.take<int8_t>());
        case 2: return float(in.take<int16_t>()) / 64;
        default: return float(in.take<uint8_t>()) / 255;
        }
    }

    // A small number times a scale, wrapping like the engine's integers.
    int32_t scaled(uint32_t scale) { return int32_t(uint32_t(small()) * scale); }

    int32_t small() { return in.take<uint8_t>() < 224 ? int32_t(in.take<uint8_t>()) - 8 : in.take<int32_t>(); }

    void step() {
        switch (kSchedule[in.take<uint8_t>() % std::size(kSchedule)]) {
        case kMakeSample:
            if (samples.size() < kMaxHandles) makeSample();
            break;
        case kMakeInstrument: makeInstrument(); break;
        case kReplaceRegion: {
            const int32_t id = pick(instruments);
            const int32_t index = int32_t(in.below(10)) - 1;
            SeRegion r = region();
            se_inst_regiao(id, index, &r);
            break;
        }
        case kInstrumentSettings: {
            const int32_t id = pick(instruments);
            const int32_t transpose = small();
            const float volume = value(), tune = value();
            se_inst_global(id, transpose, volume, tune, value());
            break;
        }
        case kSlot: {
            const int32_t part = small();
            se_slot(part, pick(instruments));
            break;
        }
        case kFreeInstrument: {
            const int32_t id = pick(instruments);
            if (se_inst_free(id) == 1) drop(instruments, id);
            break;
        }
        case kFreeSample: {
            const int32_t id = pick(samples);
            if (se_sample_free(id) == 1) drop(samples, id);
            break;
        }
        case kNoteOn: {
            const int32_t layer = small(), note = small();
            se_note_on(layer, note, small());
            break;
        }
        case kNoteOff: {
            const int32_t layer = small();
            se_note_off(layer, small());
            break;
        }
        case kControl: {
            const int32_t layer = small(), controller = small(), v = small();
            se_cc(layer, controller, v, small());
            break;
        }
        case kPedal: {
            const int32_t layer = small();
            if (in.take<uint8_t>() & 1)
                se_pedal(layer, small());
            else
                se_pedal_nivel(layer, value());
            break;
        }
        case kParam: {
            const int32_t id = in.take<uint8_t>() < 240 ? int32_t(in.below(kParamIds)) : in.take<int32_t>();
            se_param(id, value());
            break;
        }
        case kPanic: se_panic(small()); break;
        case kTuneOrWheel: {
            const int32_t layer = small();
            if (in.take<uint8_t>() & 1)
                se_afinacao(layer, value());
            else
                se_roda(layer, value());
            break;
        }
        case kSampleTool: sampleTool(); break;
        case kRender: renderBlock(); break;
        }
    }

    void sampleTool() {
        const int32_t id = pick(samples);
        switch (in.take<uint8_t>() % 4) {
        case 0: keep(samples, se_sample_reverso(id)); break;
        case 1: {
            const int32_t start = scaled(64), end = scaled(128), xfade = scaled(16);
            const int32_t copy = in.take<uint8_t>() & 1;
            const int32_t result = se_sample_loopxf(id, start, end, xfade, copy);
            if (result != id) keep(samples, result);
            break;
        }
        case 2: {
            int32_t loop[2];
            se_sample_autoloop(id, loop);
            break;
        }
        default: se_sample_pitch(id); break;
        }
    }

    // Every part let go, every voice ended: every handle of the session must
    // then free, and no sample memory may stay.
    void finish() {
        se_render(out.data(), 0);  // a full event ring would refuse the slots
        for (int part = SE_PART_PIANO; part <= SE_PART_PAD; ++part) se_slot(part, 0);
        se_panic(1);
        // The panic's 20 ms release is over within 50 ms.
        float info[SE_INFO_SIZE];
        se_info(info);
        for (int left = int(info[SE_INFO_RATE]) / 20; left > 0; left -= 1024)
            se_render(out.data(), std::min(left, 1024));
        for (int32_t id : instruments) {
            if (se_inst_free(id) != 1) fail("an instrument stays alive", id);
        }
        for (int32_t id : samples) {
            if (se_sample_free(id) != 1) fail("a sample stays alive", id);
        }
        if (se_mem_bytes() != 0) fail("sample memory stays held", double(se_mem_bytes()));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Session s{Bytes(data, size)};
    se_shutdown();
    if (se_init(kRates[s.in.below(std::size(kRates))], 0, 1) <= 0) fail("the engine does not start");
    while (!s.in.empty()) s.step();
    s.renderBlock();
    s.finish();
    return 0;
}
