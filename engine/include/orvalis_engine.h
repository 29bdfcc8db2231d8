/* Orvalis sound engine: the one public interface.
 *
 * Every function is exported with C linkage and never throws. Results follow
 * one rule: ids of 1 or more on success; -1 invalid input or failed decoding,
 * -2 out of memory, -3 table full; 1/0 for yes/no answers.
 *
 * Threads: "control" means any non-audio thread (the app's UI thread, or a
 * decoding worker where noted); the engine's own audio thread never calls in.
 * Output pointers may be null: the call then writes nothing.
 */
#ifndef ORVALIS_ENGINE_H
#define ORVALIS_ENGINE_H

#include <stdint.h>

#if defined(__GNUC__)
#define SE_API __attribute__((visibility("default")))
#else
#define SE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Native region record: 94 little-endian 4-byte fields, 376 bytes. ---- */
typedef struct SeRegion {
    int32_t sample; /* sample id, 0 none */
    int32_t lokey, hikey, lovel, hivel, keycenter;
    float keytrack, tune, transpose, volume, amp, pan;
    int32_t offset, end, loopMode, loopStart, loopEnd;
    float delay, attack, hold, decay, sustain, release, veltrack;
    int32_t velcurve, trigger;
    float rtDecay;
    int32_t seqLength, seqPosition;
    float lorand, hirand;
    int32_t group, offBy;
    float cutoff, resonance;
    int32_t filType;
    float filVeltrack;
    int32_t onCC, onCCLo, onCCHi, noise, pedalLo, pedalHi;
    float ampKeytrack;
    int32_t xfInLoKey, xfInHiKey, xfOutLoKey, xfOutHiKey;
    int32_t xfInLoVel, xfInHiVel, xfOutLoVel, xfOutHiVel;
    int32_t xfKeyGain, xfVelGain, loopTipo;
    int32_t condCc, condLo, condHi, condIni;
    int32_t ccVol;
    float ccVolDb;
    int32_t ccVolIni, ccAmp;
    float ccAmpPct;
    int32_t ccAmpIni;
    float pitchLfoFreq, pitchLfoDepth, pitchLfoDelay;
    float ampLfoFreq, ampLfoDepth, ampLfoDelay;
    float filLfoFreq, filLfoDepth, filLfoDelay;
    float pegDepth, pegAttack, pegDecay, pegSustain, pegRelease;
    float fegDepth, fegAttack, fegDecay, fegSustain, fegRelease;
    float filKeytrack;
    int32_t filKeycenter, ccFil;
    float ccFilCents;
    int32_t ccFilIni;
    int32_t xfCc, xfCcInLo, xfCcInHi, xfCcOutLo, xfCcOutHi;
} SeRegion;

#ifdef __cplusplus
static_assert(sizeof(SeRegion) == 376, "SeRegion must be 376 bytes");
#else
_Static_assert(sizeof(SeRegion) == 376, "SeRegion must be 376 bytes");
#endif

/* Filled by se_sample_decode: frames, channels, rate. */
typedef struct SeSampleInfo {
    int32_t frames, channels, rate;
} SeSampleInfo;

/* ---- Engine life and device (control thread) ---- */

/* rate 0 = 48000; period 0 = 256; external != 0 renders only through se_render
 * (rates 8000..192000). Device mode opens the system's default output
 * (PulseAudio, else ALSA, else JACK). Returns the rate in use (the system may
 * grant another), -1 no output or bad rate, -2 the output did not start.
 * While initialised, returns the current rate and changes nothing. */
SE_API int32_t se_init(int32_t rate, int32_t period, int32_t external);
/* 0 not initialised, 1 running, 2 device stopped. */
SE_API int32_t se_estado(void);
/* Reopens a stopped or lost output at the engine's rate: 1 running (or was
 * already), 0 failure (still stopped; may be tried again) or nothing to resume. */
SE_API int32_t se_retomar(void);
/* Writes the output device name (zero-terminated); returns its length. */
SE_API int32_t se_rota(char *buf, int32_t size);
/* Closes the device; samples, instruments and settings stay in memory. */
SE_API void se_shutdown(void);
/* out[0..5]: rate, period frames, periods, period ms, device open, 376. */
SE_API void se_info(float *out);
/* External-render mode only, on the caller's thread: applies pending events,
 * then renders frames interleaved stereo frames (none when frames <= 0). */
SE_API void se_render(float *out, int32_t frames);
SE_API void se_android_modo(int32_t flag);
SE_API void se_android_ajustar(void);
SE_API void se_android_info(float *out);

/* ---- Playing events (control thread; queued, applied at the next block) ---- */
/* Layers: 0 piano, 1 organ, 2 synth, 3 sample, 4 pad. */
SE_API void se_note_on(int32_t layer, int32_t note, int32_t velocity);
SE_API void se_note_off(int32_t layer, int32_t note);
SE_API void se_pedal(int32_t layer, int32_t on);
SE_API void se_pedal_nivel(int32_t layer, float level);
SE_API void se_cc(int32_t layer, int32_t controller, int32_t value, int32_t previous);
SE_API void se_afinacao(int32_t layer, float cents);
/* mask bit 0 synth cutoff, bit 1 reverb, bit 2 vibrato; position 0..1. */
SE_API void se_roda(int32_t mask, float position);
/* id = group * 100 + index. Unknown ids and non-finite values are ignored. */
SE_API void se_param(int32_t id, float value);
SE_API void se_panic(int32_t mode);

/* ---- Samples and sample tools (control threads; decoding workers may call
 * these concurrently, the sample table serialises them) ---- */
SE_API int32_t se_sample_decode(const void *data, int32_t length, SeSampleInfo *info);
SE_API int32_t se_sample_pcm16(const int16_t *pcm, int32_t frames, int32_t channels, int32_t rate);
SE_API int32_t se_sample_float(const float *pcm, int32_t frames, int32_t channels, int32_t rate);
/* 1 freed; 0 bad id, free entry or still referenced by a region. */
SE_API int32_t se_sample_free(int32_t id);
/* Bytes of sample data held. */
SE_API int64_t se_mem_bytes(void);
SE_API int32_t se_sample_autoloop(int32_t id, int32_t *loop);
SE_API float se_sample_pitch(int32_t id);
SE_API int32_t se_sample_reverso(int32_t id);
SE_API int32_t se_sample_loopxf(int32_t id, int32_t loopStart, int32_t loopEnd, int32_t xfade, int32_t copy);

/* ---- Instruments and part slots (control thread) ---- */
SE_API int32_t se_tamanho_regiao(void);
SE_API int32_t se_inst_create(const SeRegion *regions, int32_t count, const float *curves, int32_t curveCount);
SE_API void se_inst_global(int32_t id, int32_t transpose, float volume, float tune, float pan);
SE_API int32_t se_inst_regiao(int32_t id, int32_t index, const SeRegion *region);
/* 1 freed (or nothing to free); 0 still in use, try again later. */
SE_API int32_t se_inst_free(int32_t id);
/* Parts: 0 piano, 1 sample, 2 synth A, 3 synth B, 4 organ samples, 5 pad.
 * Returns 1 when queued, 0 when the event ring was full (nothing changed). */
SE_API int32_t se_slot(int32_t part, int32_t instrument);

/* ---- Meters, scope and recorder (control thread) ---- */
SE_API void se_meters(float *out16);
SE_API int32_t se_scope(float *out, int32_t count);
SE_API int32_t se_rec_start(void);
SE_API void se_rec_stop(void);
SE_API int32_t se_rec_read(float *out, int32_t maxFrames);

#ifdef __cplusplus
}
#endif

#endif
