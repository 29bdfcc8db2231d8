// Decoding real files written by sox and libsndfile.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "crafted_ogg.h"
#include "falta_pacote.h"
#include "orvalis_engine.h"
#include "sample_fixtures.h"
#include "samples.h"

using namespace se_test;

namespace {

class SampleDecode : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/orvalis-decode-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }

    std::string path(const std::string &name) const { return dir_ + "/" + name; }

    // Decodes a file; the sample is freed at the end of the test.
    int32_t decode(const std::string &file, SeSampleInfo *info) {
        std::vector<uint8_t> bytes = readFile(file);
        int32_t id = se_sample_decode(bytes.data(), static_cast<int32_t>(bytes.size()), info);
        if (id > 0) ids_.push_back(std::make_unique<SampleId>(id));
        return id;
    }

    // Writes frames of `channels` interleaved values with libsndfile.
    std::string writeWav(const std::string &name, const std::vector<int16_t> &pcm, int channels, int rate) {
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE *f = sf_open(path(name).c_str(), SFM_WRITE, &info);
        EXPECT_NE(f, nullptr);
        sf_writef_short(f, pcm.data(), static_cast<sf_count_t>(pcm.size() / channels));
        sf_close(f);
        return path(name);
    }

    std::string dir_;
    std::vector<std::unique_ptr<SampleId>> ids_;
};

bool haveSox() { return std::system("sox --version >/dev/null 2>&1") == 0; }

}  // namespace

TEST_F(SampleDecode, SoxFilesGiveFramesChannelsRateAndPitch) {
    if (!haveSox()) FALTA_PACOTE() << "sox not installed";
    struct Case {
        const char *name, *options;
        int rate, channels, frames, frameTolerance;
    };
    const Case cases[] = {
        {"pcm16.wav", "-b 16 -c 1", 44100, 1, 22050, 0},
        {"pcm24.wav", "-b 24 -c 2", 48000, 2, 24000, 0},
        {"float.wav", "-e floating-point -b 32 -c 1", 32000, 1, 16000, 0},
        {"stereo.flac", "-b 16 -c 2", 48000, 2, 24000, 0},
        {"mono.mp3", "-c 1", 44100, 1, 22050, 2400},  // encoder delay and padding
        {"stereo.ogg", "-c 2", 44100, 2, 22050, 0},
    };
    for (const Case &c : cases) {
        std::string file = path(c.name);
        std::string cmd = "sox -D -n -r " + std::to_string(c.rate) + " " + c.options + " " + file +
                          " synth 0.5 sine 440 vol 0.5 2>/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        SeSampleInfo info{};
        int32_t id = decode(file, &info);
        ASSERT_GT(id, 0) << c.name;
        EXPECT_EQ(info.rate, c.rate) << c.name;
        EXPECT_EQ(info.channels, c.channels) << c.name;
        EXPECT_NEAR(info.frames, c.frames, c.frameTolerance) << c.name;
        const se::SeSample *s = se::liveSample(id);
        EXPECT_EQ(s->frames, info.frames);
        EXPECT_NEAR(se_sample_pitch(id), 69.0f, 0.1f) << c.name;
        double peakValue = 0;
        for (int i = 0; i < s->frames * s->channels; ++i)
            peakValue = std::fmax(peakValue, std::fabs(s->data.load()[i]));
        EXPECT_NEAR(peakValue, 16384, 1200) << c.name;
    }
}

TEST_F(SampleDecode, FrameCountLimits) {
    std::vector<int16_t> two = {100, -100};
    SeSampleInfo info{};
    EXPECT_EQ(decode(writeWav("one.wav", {100}, 1, 44100), &info), -1);
    int32_t id = decode(writeWav("two.wav", two, 1, 44100), &info);
    ASSERT_GT(id, 0);
    EXPECT_EQ(info.frames, 2);
    const int16_t *d = se::liveSample(id)->data.load();
    EXPECT_EQ(d[0], 100);
    EXPECT_EQ(d[1], -100);
    EXPECT_GT(decode(writeWav("noinfo.wav", two, 1, 44100), nullptr), 0);
}

TEST_F(SampleDecode, SixChannelsMixDownToStereo) {
    // Channel 0 left, channel 1 right, the four others at -3 dB on both sides.
    std::vector<int16_t> pcm;
    for (int f = 0; f < 100; ++f) {
        for (int16_t v : {20000, -20000, 0, 0, 4000, 4000}) pcm.push_back(v);
    }
    SeSampleInfo info{};
    int32_t id = decode(writeWav("six.wav", pcm, 6, 48000), &info);
    ASSERT_GT(id, 0);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.frames, 100);
    const double weight = 1 + 4 * std::sqrt(0.5);
    const int16_t *d = se::liveSample(id)->data.load();
    EXPECT_NEAR(d[0], (20000 + 2 * 4000 * std::sqrt(0.5)) / weight, 1.0);
    EXPECT_NEAR(d[1], (-20000 + 2 * 4000 * std::sqrt(0.5)) / weight, 1.0);
}

TEST_F(SampleDecode, DamagedInputIsRefused) {
    std::vector<uint8_t> wav = readFile(writeWav("ok.wav", sineFrames(440, 44100, 1000), 1, 44100));
    std::vector<uint8_t> junk(4096);
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<uint8_t>(i * 7919);
    std::vector<uint8_t> fakeOgg = {'O', 'g', 'g', 'S', 0, 2, 0, 0};
    struct Case {
        const char *what;
        const void *data;
        int32_t length;
    };
    const Case cases[] = {
        {"null", nullptr, 100},
        {"empty", wav.data(), 0},
        {"negative length", wav.data(), -5},
        {"header cut", wav.data(), 30},
        {"junk", junk.data(), static_cast<int32_t>(junk.size())},
        {"ogg magic only", fakeOgg.data(), static_cast<int32_t>(fakeOgg.size())},
    };
    for (const Case &c : cases) EXPECT_EQ(se_sample_decode(c.data, c.length, nullptr), -1) << c.what;
}

TEST_F(SampleDecode, HeaderClaimingHugeLengthDoesNotReserveIt) {
    // A WAV whose data chunk claims 2 GB but holds 1000 frames decodes what is there.
    std::vector<uint8_t> wav = readFile(writeWav("liar.wav", sineFrames(440, 44100, 1000), 1, 44100));
    ASSERT_GT(wav.size(), 44u);
    for (size_t i = 12; i + 8 <= wav.size(); ++i) {
        if (std::equal(wav.begin() + i, wav.begin() + i + 4, "data")) {
            wav[i + 4] = wav[i + 5] = wav[i + 6] = 0xff;
            wav[i + 7] = 0x7f;
            break;
        }
    }
    SeSampleInfo info{};
    int32_t id = se_sample_decode(wav.data(), static_cast<int32_t>(wav.size()), &info);
    ASSERT_GT(id, 0);
    SampleId owned(id);
    EXPECT_EQ(info.frames, 1000);
}

TEST_F(SampleDecode, CraftedOggIsRefusedWithoutCrash) {
    struct Case {
        const char *what;
        const unsigned char *data;
        size_t length;
    };
    const Case cases[] = {
        {"huge setup allocation", kOggHugeSetupAllocation, sizeof kOggHugeSetupAllocation},
        {"invalid free", kOggInvalidFree, sizeof kOggInvalidFree},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(se_sample_decode(c.data, static_cast<int32_t>(c.length), nullptr), -1) << c.what;
        // Every cut of the file is refused as well.
        for (size_t n = 1; n < c.length; n += 7)
            EXPECT_LE(se_sample_decode(c.data, static_cast<int32_t>(n), nullptr), -1) << c.what << " cut at " << n;
    }
}
