// Instrument table exports and the part slots with the handshake that keeps
// an instrument alive while a part or a sounding voice may still use it.
#include "instruments.h"

#include <cstdlib>
#include <cstring>

#include "region_limits.h"
#include "ring.h"
#include "sampler.h"
#include "samples.h"

namespace se {
namespace {

struct SeInstrumentTable {
    SeInstrument entries[kMaxInstruments + 1];  // index 0 unused: id 0 means none
    SeInstrument *assigned[kParts] = {};        // caller-side slot of each part
};

SeInstrumentTable gInstruments;

// Caller holds the table lock.
SeInstrument *liveInstrument(int32_t id) {
    if (id < 1 || id > kMaxInstruments) return nullptr;
    SeInstrument &inst = gInstruments.entries[id];
    return inst.inUse ? &inst : nullptr;
}

// The frames a region is held against: those of its live sample, else none.
int32_t sampleFrames(int32_t id) {
    const SeSample *s = liveSample(id);
    return s ? s->frames : 0;
}

// Region copies hold a reference on each live sample they name; a region whose
// sample is not live keeps sample 0 and never sounds. Every region is made
// safe against its sample and the instrument's curves.
void takeRegions(SeRegion *regions, int32_t count, int32_t curveCount) {
    for (int32_t i = 0; i < count; ++i) {
        SeRegion &r = regions[i];
        if (SeSample *s = liveSample(r.sample))
            s->regionReferences.fetch_add(1);
        else
            r.sample = 0;
        limitRegion(r, {sampleFrames(r.sample), curveCount});
    }
}

void releaseSamples(const SeRegion *regions, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        SeSample *s = liveSample(regions[i].sample);
        if (s) s->regionReferences.fetch_sub(1);
    }
}

}  // namespace
}  // namespace se

using namespace se;

extern "C" {

SE_API int32_t se_tamanho_regiao(void) { return static_cast<int32_t>(sizeof(SeRegion)); }

SE_API int32_t se_inst_create(const SeRegion *regions, int32_t count, const float *curves, int32_t curveCount) {
    if (count <= 0 || !regions || curveCount < 0 || (curveCount > 0 && !curves)) return -1;
    auto *regionCopy = static_cast<SeRegion *>(std::malloc(size_t(count) * sizeof(SeRegion)));
    float *curveCopy = nullptr;
    if (curveCount > 0)
        curveCopy = static_cast<float *>(std::malloc(size_t(curveCount) * kCurvePoints * sizeof(float)));
    if (!regionCopy || (curveCount > 0 && !curveCopy)) {
        std::free(regionCopy);
        std::free(curveCopy);
        return -2;
    }
    std::memcpy(regionCopy, regions, size_t(count) * sizeof(SeRegion));
    if (curveCopy) {
        std::memcpy(curveCopy, curves, size_t(curveCount) * kCurvePoints * sizeof(float));
        limitCurves(curveCopy, size_t(curveCount) * kCurvePoints);
    }

    TableLock lock;
    for (int32_t id = 1; id <= kMaxInstruments; ++id) {
        SeInstrument &inst = gInstruments.entries[id];
        if (inst.inUse) continue;
        inst.volume = inst.tune = inst.pan = 0;
        inst.transpose = 0;
        inst.activeVoices.store(0);
        inst.detachStamp = 0;
        inst.partReferences = 0;
        inst.regions = regionCopy;
        inst.regionCount = count;
        inst.curves = curveCopy;
        inst.curveCount = curveCount;
        inst.inUse = 1;
        takeRegions(regionCopy, count, curveCount);
        return id;
    }
    std::free(regionCopy);
    std::free(curveCopy);
    return -3;
}

SE_API void se_inst_global(int32_t id, int32_t transpose, float volume, float tune, float pan) {
    TableLock lock;
    SeInstrument *inst = liveInstrument(id);
    if (!inst) return;
    const InstrumentSettings held = limitInstrumentSettings({volume, tune, pan});
    sharedWrite(inst->transpose, transpose);
    sharedWrite(inst->volume, held.volume);
    sharedWrite(inst->tune, held.tune);
    sharedWrite(inst->pan, held.pan);
}

SE_API int32_t se_inst_regiao(int32_t id, int32_t index, const SeRegion *region) {
    if (!region) return 0;
    TableLock lock;
    SeInstrument *inst = liveInstrument(id);
    if (!inst || index < 0 || index >= inst->regionCount) return 0;
    // The sample stays, and the new fields are held against it.
    SeRegion next = *region;
    next.sample = inst->regions[index].sample;
    limitRegion(next, {sampleFrames(next.sample), inst->curveCount});
    // Field by field, each one 4-byte store, so a voice reading meanwhile sees
    // every field either old or new.
    using Word = uint32_t __attribute__((may_alias));
    auto *dst = reinterpret_cast<Word *>(&inst->regions[index]);
    const auto *src = reinterpret_cast<const Word *>(&next);
    for (size_t i = 1; i < sizeof(SeRegion) / 4; ++i) __atomic_store_n(&dst[i], src[i], __ATOMIC_RELAXED);
    return 1;
}

SE_API int32_t se_inst_free(int32_t id) {
    SeRegion *regions = nullptr;
    float *curves = nullptr;
    {
        TableLock lock;
        SeInstrument *inst = liveInstrument(id);
        if (!inst) return 1;
        if (inst->partReferences > 0) return 0;
        // The stamp first: once the detaching slot event is applied no part
        // holds the instrument, so no new voice can start and the count below
        // can only fall.
        if (ringConsumed() < inst->detachStamp) return 0;
        if (inst->activeVoices.load(std::memory_order_acquire) > 0) return 0;
        releaseSamples(inst->regions, inst->regionCount);
        regions = inst->regions;
        curves = inst->curves;
        inst->regions = nullptr;
        inst->curves = nullptr;
        inst->regionCount = inst->curveCount = 0;
        inst->inUse = 0;
    }
    std::free(regions);
    std::free(curves);
    return 1;
}

SE_API int32_t se_slot(int32_t part, int32_t instrument) {
    part = part < 0 ? 0 : part >= kParts ? kParts - 1 : part;
    {
        TableLock lock;
        SeInstrument *next = liveInstrument(instrument);
        uint64_t seq = 0;
        SeEvent ev{kSlot, part, 0, 0, 0.0f, next};
        if (!ringPush(ev, &seq)) return 0;
        if (next) ++next->partReferences;
        if (SeInstrument *old = gInstruments.assigned[part]) {
            --old->partReferences;
            old->detachStamp = seq;
        }
        gInstruments.assigned[part] = next;
    }
    if (externalMode()) drainEvents();
    return 1;
}

}  // extern "C"
