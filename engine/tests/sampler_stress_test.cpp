// ThreadSanitizer stress test: producer threads create, slot, play and free
// instruments and samples and make reversed copies, while a render thread plays
// the parts as the audio callback would (no drain on the producers' side, as
// with a device) and a meter thread reads the voice counts as the interface
// does. Built and run only in the ThreadSanitizer build.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "dsp.h"
#include "organ.h"
#include "orvalis_engine.h"
#include "ring.h"
#include "sample_fixtures.h"
#include "sampler.h"
#include "synth.h"

using namespace se_test;

namespace {

// What the audio callback does for the sampler parts, the organ and the
// synth, without the device.
void renderLoop(std::atomic<bool> &stop) {
    float buf[2 * se::kSubBlock], tmp[2 * se::kSubBlock];
    while (!stop.load()) {
        se::drainEvents();
        se::releaseHeldBackNotes();
        for (int part = 0; part < se::kParts; ++part) {
            for (float &x : buf) x = 0;
            se::renderPartVoices(part, buf, se::kSubBlock);
        }
        se::organRender(buf, se::kSubBlock);
        se::synthRender(buf, tmp, se::kSubBlock);
        se::gRenderedFrames += se::kSubBlock;
    }
}

// Organ and synth notes, so that their voice counts change while the meters
// read them.
void player(int rounds) {
    for (int round = 0; round < rounds; ++round) {
        for (int layer : {1, 2}) se_note_on(layer, 60 + round % 12, 100);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        for (int layer : {1, 2}) se_note_off(layer, 60 + round % 12);
    }
}

// Retries a free until the engine lets it go (the handshake answers 0 while
// the audio side may still use the instrument).
void freeInstrument(int32_t id) {
    while (se_inst_free(id) == 0) std::this_thread::yield();
}

// A sample nothing references yet may rightly be freed by anyone, and its id
// then goes to the next new sample, another producer's too. So a producer
// holds this shared from making its samples until its instrument references
// them, and every free takes it alone: the sweeper then races only against
// referenced samples, tool pins and the render thread.
std::shared_mutex gFreshSamples;

void freeSample(int32_t id) {
    std::unique_lock<std::shared_mutex> alone(gFreshSamples);
    se_sample_free(id);
}

int32_t instrumentOfFreshSamples(int round, int32_t &a, int32_t &b) {
    std::shared_lock<std::shared_mutex> fresh(gFreshSamples);
    a = makeSine(440 + round, 48000, 4800, 1 + round % 2);
    b = se_sample_reverso(a);
    SeRegion r = neutralRegion(a);
    r.loopMode = 2;
    r.loopStart = 100;
    r.loopEnd = 4700;
    SeRegion rb = neutralRegion(b);
    rb.trigger = 1;
    std::vector<SeRegion> regions = {r, r, rb};
    return se_inst_create(regions.data(), 3, nullptr, 0);
}

void producer(int part, int rounds) {
    const int layer = part == 0 ? 0 : 3;
    for (int round = 0; round < rounds; ++round) {
        int32_t a = 0, b = 0;
        int32_t inst = instrumentOfFreshSamples(round, a, b);
        ASSERT_GT(inst, 0);
        se_slot(part, inst);
        for (int note = 50; note < 60; ++note) se_note_on(layer, note, 100);
        {
            std::unique_lock<std::shared_mutex> alone(gFreshSamples);
            EXPECT_EQ(se_sample_free(a), 0);  // referenced by the instrument
        }
        for (int note = 50; note < 60; ++note) se_note_off(layer, note);
        se_slot(part, 0);
        freeInstrument(inst);
        freeSample(a);
        freeSample(b);
    }
}

// Frees whatever sample ids exist while the producers use them: refused
// while a region or a tool holds the sample.
void freer(std::atomic<bool> &stop) {
    while (!stop.load()) {
        for (int id = 1; id < 16; ++id) freeSample(id);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// Reads the meters (voice counts among them) the way the interface polls them.
void meterReader(std::atomic<bool> &stop) {
    float meters[SE_METERS];
    while (!stop.load()) {
        se_meters(meters);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

}  // namespace

TEST(SamplerStress, ProducersAndRenderThreadShareTablesSafely) {
    se_shutdown();  // nothing drains on the producers' threads
    se::buildSineTable();
    se::partsInit();
    se::organInit();
    se::synthInit();
    std::atomic<bool> stop{false};
    se_param(110, 0.02f);  // short releases: the frees need not wait long
    se_param(410, 0.02f);
    std::thread audio(renderLoop, std::ref(stop));
    std::thread sweeper(freer, std::ref(stop));
    std::thread meters(meterReader, std::ref(stop));
    std::vector<std::thread> producers;
    for (int part : {0, 1}) producers.emplace_back(producer, part, 25);
    producers.emplace_back(player, 200);
    for (std::thread &t : producers) t.join();
    stop = true;
    sweeper.join();
    meters.join();
    audio.join();
    EXPECT_EQ(se::partActiveVoices(0) + se::partActiveVoices(1), 0);
}
