// Decoding real files written by sox and libsndfile.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <ogg/ogg.h>

#include "audio_riff.h"
#include "crafted_ogg.h"
#include "falta_pacote.h"
#include "flac_constante.h"
#include "orvalis_engine.h"
#include "render_harness.h"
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
    std::string writeAudio(const std::string &name, const std::vector<int16_t> &pcm, int channels, int rate,
                           int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16) {
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = format;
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

constexpr int kOpus = SF_FORMAT_OGG | SF_FORMAT_OPUS;
constexpr int kVorbis = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
constexpr int kFlac = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;

// The left channel of key 69 played on a region whose root is 69, from the
// tenth of a second on, in a fresh engine at 48 kHz.
std::vector<float> playRoot(int32_t sample) {
    freshEngine(48000);
    slotRegions(0, {neutralRegion(sample, 69)});
    se_note_on(0, 69, 100);
    std::vector<float> left = channel(render(24000), 0);
    clearParts();
    left.erase(left.begin(), left.begin() + 4800);
    return left;
}

// The first page of an Ogg file naming another codec: its identification
// header's first eight bytes replaced, and the page's checksum made again.
std::vector<uint8_t> withCodecName(std::vector<uint8_t> ogg, const char (&name)[9]) {
    ogg_page page{};
    page.header = ogg.data();
    page.header_len = 27 + ogg[26];
    page.body = ogg.data() + page.header_len;
    page.body_len = 0;
    for (int i = 0; i < ogg[26]; ++i) page.body_len += ogg[27 + size_t(i)];
    std::memcpy(page.body, name, 8);
    ogg_page_checksum_set(&page);
    return ogg;
}

std::vector<uint8_t> chained(std::vector<uint8_t> first, const std::vector<uint8_t> &second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Values (frames x channels) per byte of an encoded file.
double perByte(const std::vector<uint8_t> &file, size_t frames, int channels) {
    return double(frames) * channels / double(file.size());
}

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
    EXPECT_EQ(decode(writeAudio("one.wav", {100}, 1, 44100), &info), -1);
    int32_t id = decode(writeAudio("two.wav", two, 1, 44100), &info);
    ASSERT_GT(id, 0);
    EXPECT_EQ(info.frames, 2);
    const int16_t *d = se::liveSample(id)->data.load();
    EXPECT_EQ(d[0], 100);
    EXPECT_EQ(d[1], -100);
    EXPECT_GT(decode(writeAudio("noinfo.wav", two, 1, 44100), nullptr), 0);
}

TEST_F(SampleDecode, SixChannelsMixDownToStereo) {
    // Channel 0 left, channel 1 right, the four others at -3 dB on both sides.
    std::vector<int16_t> pcm;
    for (int f = 0; f < 100; ++f) {
        for (int16_t v : {20000, -20000, 0, 0, 4000, 4000}) pcm.push_back(v);
    }
    SeSampleInfo info{};
    int32_t id = decode(writeAudio("six.wav", pcm, 6, 48000), &info);
    ASSERT_GT(id, 0);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.frames, 100);
    const double weight = 1 + 4 * std::sqrt(0.5);
    const int16_t *d = se::liveSample(id)->data.load();
    EXPECT_NEAR(d[0], (20000 + 2 * 4000 * std::sqrt(0.5)) / weight, 1.0);
    EXPECT_NEAR(d[1], (-20000 + 2 * 4000 * std::sqrt(0.5)) / weight, 1.0);
}

TEST_F(SampleDecode, DamagedInputIsRefused) {
    std::vector<uint8_t> wav = readFile(writeAudio("ok.wav", sineFrames(440, 44100, 1000), 1, 44100));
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
    std::vector<uint8_t> wav = readFile(writeAudio("liar.wav", sineFrames(440, 44100, 1000), 1, 44100));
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

TEST_F(SampleDecode, OggOpusPlaysInTuneAndAtItsLevel) {
    // Opus decodes at 48 kHz, or at the lower rate the file was made at; the
    // sample keeps that rate, so its root key plays 440 Hz either way, as loud
    // as the same sine handed over as PCM.
    struct Case {
        int rate, channels;
    };
    for (const Case &c : {Case{48000, 1}, Case{24000, 2}}) {
        const std::vector<int16_t> pcm = sineFrames(440, c.rate, c.rate, c.channels);
        SeSampleInfo info{};
        const int32_t id = decode(writeAudio("sine.opus", pcm, c.channels, c.rate, kOpus), &info);
        ASSERT_GT(id, 0) << c.rate;
        EXPECT_EQ(info.rate, c.rate);
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.frames, c.rate);
        const SampleId reference(se_sample_pcm16(pcm.data(), c.rate, c.channels, c.rate));
        const std::vector<float> opus = playRoot(id), exact = playRoot(reference.id);
        EXPECT_NEAR(zeroCrossingFrequency(opus, 48000) / 440.0, 1.0, 0.002) << c.rate;
        EXPECT_NEAR(20 * std::log10(rms(opus) / rms(exact)), 0.0, 0.5) << c.rate;
    }
}

TEST_F(SampleDecode, OggOfAnotherCodecOrOfChainedStreamsIsRefused) {
    auto sine = [&](const char *name, int rate, int format) {
        return readFile(writeAudio(name, sineFrames(440, rate, 4800), 1, rate, format));
    };
    const std::vector<uint8_t> opus = sine("a.opus", 48000, kOpus), opus16k = sine("b.opus", 16000, kOpus);
    const std::vector<uint8_t> vorbis = sine("a.ogg", 44100, kVorbis), vorbis22k = sine("b.ogg", 22050, kVorbis);
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"opus of two rates chained", chained(opus16k, opus)},
        {"vorbis of two rates chained", chained(vorbis, vorbis22k)},
        {"vorbis of one rate chained", chained(vorbis, vorbis)},
        {"opus then vorbis", chained(opus, vorbis)},
        {"vorbis then opus", chained(vorbis, opus)},
        {"a codec neither vorbis nor opus", withCodecName(opus, "Speex   ")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(se_sample_decode(c.bytes.data(), int32_t(c.bytes.size()), nullptr), -1) << c.what;
}

TEST_F(SampleDecode, StreamThatDecodesToMoreThanItsBytesCanHoldIsStopped) {
    // Recordings pack at most about ten values (frames x channels) into a
    // byte of FLAC, long digital silence hundreds; the cap lies between. A
    // short tone padded with silence, at about 0.8 times the cap, plays; five
    // seconds of silence, at about 1.3 times, are refused, unread when the
    // header declares their length, stopped at the cap when it does not.
    std::vector<int16_t> padded = sineFrames(440, 48000, 2400, 2);
    padded.resize(2 * size_t(48000 * 5.05), 0);
    const std::vector<uint8_t> tone = readFile(writeAudio("padded.flac", padded, 2, 48000, kFlac));
    const std::vector<uint8_t> silence =
        readFile(writeAudio("silence.flac", std::vector<int16_t>(5 * 48000, 0), 1, 48000, kFlac));
    ASSERT_GT(perByte(tone, padded.size() / 2, 2), 180);
    ASSERT_LT(perByte(tone, padded.size() / 2, 2), 220);
    ASSERT_GT(perByte(silence, 5 * 48000, 1), 300);
    ASSERT_LT(perByte(silence, 5 * 48000, 1), 360);

    EXPECT_EQ(se_sample_decode(silence.data(), int32_t(silence.size()), nullptr), -1);
    const std::vector<uint8_t> undeclared = apoio::comTotalFlac(silence, 0);
    EXPECT_EQ(se_sample_decode(undeclared.data(), int32_t(undeclared.size()), nullptr), -1);
    SeSampleInfo info{};
    const SampleId id(se_sample_decode(tone.data(), int32_t(tone.size()), &info));
    ASSERT_GT(id.id, 0);
    EXPECT_EQ(size_t(info.frames), padded.size() / 2);
}

TEST_F(SampleDecode, FlacHoldingMoreThanACapIsRefused) {
    // 35 KB holding 2^27 frames of stereo silence in blocks of 65535 frames
    // is refused unread when it declares them, and stopped at the cap when
    // it does not. A short file claiming more than its bytes can hold is
    // refused unread though what it holds is short; a file big enough to
    // hold what it claims, but claiming more than the table takes, is out of
    // memory.
    const std::vector<uint8_t> flac = readFile(writeAudio("short.flac", sineFrames(440, 48000, 4800), 1, 48000, kFlac));
    const std::vector<uint8_t> padding(size_t(se::kMaxSampleFrames / 200), 0);
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        int32_t expected;
    };
    const Case cases[] = {
        {"inflated, declared", apoio::flacConstante(se::kMaxSampleFrames, 2, 48000), -1},
        {"inflated, not declared", apoio::flacConstante(se::kMaxSampleFrames, 2, 48000, 0, false), -1},
        {"short, claiming 2^30 frames", apoio::comTotalFlac(flac, 1 << 30), -1},
        {"big, claiming more than the table",
         apoio::comTotalFlac(apoio::comBlocosFlac(flac, {{1, padding}}), se::kMaxSampleFrames + 1), -2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(se_sample_decode(c.bytes.data(), int32_t(c.bytes.size()), nullptr), c.expected) << c.what;
}
