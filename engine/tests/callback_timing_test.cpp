// The device callback's bookkeeping: late callbacks, load figures and which
// reported errors mean the output is lost.
#include <gtest/gtest.h>

#include "device.h"
#include "meters.h"

namespace {

// 256 frames at 48 kHz last 5.333 ms; late means more than 13.667 ms apart.
constexpr float kRate = 48000.0f;
constexpr double kPeriod = 256.0 / 48000.0;

TEST(CallbackTiming, LateCallbacks) {
    struct Case {
        const char *what;
        double previousStart;
        int previousFrames;
        double gap;
        bool late;
    };
    const Case cases[] = {
        {"first callback ever", 0.0, 0, 1.0, false},
        {"on time", 100.0, 256, kPeriod, false},
        {"just within two periods and 3 ms", 100.0, 256, 2 * kPeriod + 0.0029, false},
        {"just beyond", 100.0, 256, 2 * kPeriod + 0.0031, true},
        {"after a restart, seconds later", 100.0, 256, 5.0, true},
        {"previous callback had no frames", 100.0, 0, 5.0, false},
        {"threshold from the previous length", 100.0, 1024, 2 * kPeriod + 0.0031, false},
    };
    for (const Case &c : cases) {
        se::CallbackClock clock{c.previousStart, c.previousFrames};
        const double start = c.previousStart + c.gap;
        EXPECT_EQ(se::isLateCallback(clock, start, 256, kRate), c.late) << c.what;
        EXPECT_EQ(clock.previousStart, start) << c.what;
        EXPECT_EQ(clock.previousFrames, 256) << c.what;
    }
}

TEST(CallbackTiming, LoadFigures) {
    se::CallbackTiming t;
    se::recordLoad(t, 0.9535 * kPeriod, 256, kRate);
    EXPECT_EQ(t.overloads.load(), 1);
    EXPECT_EQ(t.loadMax.load(), 953);
    EXPECT_EQ(t.loadAverage.load(), 95);  // trunc(95.35 + 0.9 * 0)

    // A lighter callback keeps the maximum and smooths the average.
    se::recordLoad(t, 0.5 * kPeriod, 256, kRate);
    EXPECT_EQ(t.overloads.load(), 1);
    EXPECT_EQ(t.loadMax.load(), 953);
    EXPECT_EQ(t.loadAverage.load(), 135);  // trunc(50 + 0.9 * 95)

    // 0.9 of the buffer is not yet an overload.
    se::recordLoad(t, 0.9 * kPeriod - 1e-9, 256, kRate);
    EXPECT_EQ(t.overloads.load(), 1);

    // Nothing to measure: no division by zero, nothing changes.
    se::CallbackTiming idle;
    se::recordLoad(idle, 0.01, 0, kRate);
    se::recordLoad(idle, 0.01, 256, 0.0f);
    EXPECT_EQ(idle.loadAverage.load(), 0);
    EXPECT_EQ(idle.loadMax.load(), 0);
    EXPECT_EQ(idle.overloads.load(), 0);
}

TEST(CallbackTiming, WhichErrorsMeanTheOutputIsLost) {
    struct Case {
        RtAudioError::Type type;
        const char *message;
        bool lost;
    };
    const Case cases[] = {
        {RtAudioError::WARNING, "RtApiPulse::callbackEvent: audio write error, Connection terminated.", true},
        {RtAudioError::WARNING, "RtApiAlsa::callbackEvent: audio write error, No such device.", true},
        {RtAudioError::WARNING, "RtApiAlsa::callbackEvent: audio write error, underrun.", false},
        {RtAudioError::DEBUG_WARNING, "anything", false},
        {RtAudioError::SYSTEM_ERROR, "RtApiPulse::abortStream: error flushing output device.", true},
        {RtAudioError::DRIVER_ERROR, "", true},
    };
    for (const Case &c : cases) EXPECT_EQ(se::isStreamLoss(c.type, c.message), c.lost) << c.message;
}

}  // namespace
