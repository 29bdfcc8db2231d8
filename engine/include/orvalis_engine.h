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

/* ---- Names of layers, parts and parameter ids ---- */

/* Note layers: the layer of se_note_on, se_note_off, se_pedal, se_pedal_nivel,
 * se_cc and se_afinacao. Layers 0..3 each have a channel strip and a group of
 * parameter ids (SE_PARAM_LAYER). */
#define SE_LAYER_PIANO 0
#define SE_LAYER_ORGAN 1
#define SE_LAYER_SYNTH 2
#define SE_LAYER_SAMPLE 3
#define SE_LAYER_PAD 4
#define SE_STRIPS 4

/* Sampler parts: the part of se_slot. */
#define SE_PART_PIANO 0
#define SE_PART_SAMPLE 1
#define SE_PART_SYNTH_A 2
#define SE_PART_SYNTH_B 3
#define SE_PART_ORGAN 4
#define SE_PART_PAD 5
#define SE_PARTS 6

/* Parameter ids of se_param: id = group * 100 + index. The first id of each
 * group: */
#define SE_PARAM_MASTER 0
#define SE_PARAM_PIANO 100
#define SE_PARAM_ORGAN 200
#define SE_PARAM_SYNTH 300
#define SE_PARAM_SAMPLE 400
#define SE_PARAM_FX 500
#define SE_PARAM_PAD 600

/* The group of layer 0..3. */
#define SE_PARAM_LAYER(layer) (SE_PARAM_PIANO + 100 * (layer))

/* Indexes within each layer group (SE_PARAM_LAYER(layer) + index). */
#define SE_STRIP_ON 0
#define SE_STRIP_LEVEL 1
#define SE_STRIP_PAN 2
#define SE_STRIP_TONE 3
#define SE_STRIP_FX 4      /* routed through the master effects */
#define SE_STRIP_SUS 5     /* pedal enabled, for every sound source of the layer */
#define SE_STRIP_ON_TAIL 6 /* on; switched off, the sounding notes ring out first */

/* Indexes of the sampler part settings within the piano and sample groups. */
#define SE_PART_RELEASE 10 /* seconds */
#define SE_PART_DETUNE 11
#define SE_PART_DYN 12
#define SE_PART_SOFT 13
#define SE_PART_NOISE 14
#define SE_PART_VELTRACK 15
#define SE_PART_OFFSET 16 /* seconds */
#define SE_PART_VIBRATO 17
#define SE_PART_FILTER 18
#define SE_PART_CUTOFF 19
#define SE_PART_POLYPHONY 20

/* The ids of the other settings, named after the app's parameter keys. */
#define SE_PARAM_MASTER_VOLUME 0
#define SE_PARAM_MASTER_TEMPO 1

#define SE_PARAM_PIANO_RESON 121
#define SE_PARAM_PIANO_LID 122
#define SE_PARAM_PIANO_LIDCUT0 123 /* lid cut-off of position p: LIDCUT0 + p */
#define SE_PARAM_PIANO_LIDCUT1 124
#define SE_PARAM_PIANO_LIDCUT2 125

#define SE_PARAM_ORGAN_DB0 210 /* drawbar d: DB0 + d */
#define SE_PARAM_ORGAN_DB1 211
#define SE_PARAM_ORGAN_DB2 212
#define SE_PARAM_ORGAN_DB3 213
#define SE_PARAM_ORGAN_DB4 214
#define SE_PARAM_ORGAN_DB5 215
#define SE_PARAM_ORGAN_DB6 216
#define SE_PARAM_ORGAN_DB7 217
#define SE_PARAM_ORGAN_DB8 218
#define SE_PARAM_ORGAN_PERC 219
#define SE_PARAM_ORGAN_PERCSOFT 220
#define SE_PARAM_ORGAN_PERCFAST 221
#define SE_PARAM_ORGAN_PERC3 222
#define SE_PARAM_ORGAN_ROTARY 223
#define SE_PARAM_ORGAN_DRIVE 224
#define SE_PARAM_ORGAN_CLICK 225
#define SE_PARAM_ORGAN_SMP 226
#define SE_PARAM_ORGAN_RELEASE 227   /* of the organ sample part, seconds */
#define SE_PARAM_ORGAN_POLYPHONY 228 /* of the organ sample part */

#define SE_PARAM_SYNTH_WAVE 310
#define SE_PARAM_SYNTH_DETUNE 311
#define SE_PARAM_SYNTH_LFORATE 312
#define SE_PARAM_SYNTH_LFODEPTH 313
#define SE_PARAM_SYNTH_SHAPE 314
#define SE_PARAM_SYNTH_GLIDE 315
#define SE_PARAM_SYNTH_FTYPE 316
#define SE_PARAM_SYNTH_CUTOFF 317
#define SE_PARAM_SYNTH_RES 318
#define SE_PARAM_SYNTH_DRIVE 319
#define SE_PARAM_SYNTH_FENV 320
#define SE_PARAM_SYNTH_A 321
#define SE_PARAM_SYNTH_D 322
#define SE_PARAM_SYNTH_S 323
#define SE_PARAM_SYNTH_R 324
#define SE_PARAM_SYNTH_VELSENS 325
#define SE_PARAM_SYNTH_POLYPHONY 326 /* of the oscillator voices */
#define SE_PARAM_SYNTH_OSC 330
#define SE_PARAM_SYNTH_LA_ON 331
#define SE_PARAM_SYNTH_LA_VOL 332
#define SE_PARAM_SYNTH_LB_ON 333
#define SE_PARAM_SYNTH_LB_VOL 334
#define SE_PARAM_SYNTH_LA_RELEASE 335 /* seconds */
#define SE_PARAM_SYNTH_LB_RELEASE 336
#define SE_PARAM_SYNTH_LA_OCT 337 /* semitones */
#define SE_PARAM_SYNTH_LB_OCT 338
#define SE_PARAM_SYNTH_LAYERS_POLYPHONY 339 /* of both sample layers */

#define SE_PARAM_FX1_ON 500
#define SE_PARAM_FX1_TYPE 501
#define SE_PARAM_FX1_RATE 502
#define SE_PARAM_FX1_AMOUNT 503
#define SE_PARAM_FX2_ON 510
#define SE_PARAM_FX2_TIME 511
#define SE_PARAM_FX2_FB 512
#define SE_PARAM_FX2_MIX 513
#define SE_PARAM_FX2_PING 514
#define SE_PARAM_FX2_TAPE 515
#define SE_PARAM_AMP_ON 520
#define SE_PARAM_AMP_DRIVE 521
#define SE_PARAM_AMP_BASS 522
#define SE_PARAM_AMP_MID 523
#define SE_PARAM_AMP_TREBLE 524
#define SE_PARAM_COMP_ON 530
#define SE_PARAM_COMP_THR 531
#define SE_PARAM_COMP_RATIO 532
#define SE_PARAM_REV_ON 540
#define SE_PARAM_REV_TYPE 541
#define SE_PARAM_REV_DECAY 542
#define SE_PARAM_REV_MIX 543
#define SE_PARAM_REV_CHORALE 544
#define SE_PARAM_EQ_ON 550
#define SE_PARAM_EQ_LOW 551
#define SE_PARAM_EQ_LMID 552
#define SE_PARAM_EQ_LMIDF 553
#define SE_PARAM_EQ_HMID 554
#define SE_PARAM_EQ_HMIDF 555
#define SE_PARAM_EQ_HIGH 556

#define SE_PARAM_PAD_VOLUME 600
#define SE_PARAM_PAD_RELEASE 601 /* seconds */
#define SE_PARAM_PAD_FADE 602    /* seconds */
#define SE_PARAM_PAD_RESET 603
#define SE_PARAM_PAD_POLYPHONY 604
#define SE_PARAM_PAD_ON 605

/* Bits of the se_roda mask: what the modulation wheel drives. */
#define SE_WHEEL_CUTOFF 1 /* the synth's filter cut-off */
#define SE_WHEEL_REVERB 2
#define SE_WHEEL_VIBRATO 4

/* Modes of se_panic. */
#define SE_PANIC_RELEASE 0 /* every voice released within 80-150 ms */
#define SE_PANIC_SILENCE 1 /* within 10-20 ms, the sampler's noise voices cut */

/* The record se_meters fills. */
#define SE_METER_PEAK_L 0 /* output peak since the last read, 1.0 = full scale */
#define SE_METER_PEAK_R 1
#define SE_METER_COMP_DB 2         /* the compressor's gain reduction in dB */
#define SE_METER_CLIP 3            /* 1 for 12 reads after the amp clipped */
#define SE_METER_VOICES 4          /* sounding voices of layer l: VOICES + l, l = SE_LAYER_PIANO..SE_LAYER_SAMPLE */
#define SE_METER_LOAD 8            /* average audio load, 1.0 = the whole period */
#define SE_METER_MEMORY 9          /* sample memory in MiB */
#define SE_METER_VOICES_SYNTH_A 10 /* of the synth's two sample layers */
#define SE_METER_VOICES_SYNTH_B 11
#define SE_METER_OVERLOADS 12 /* periods that took more than 90% of their time */
#define SE_METER_LATE 13      /* late callbacks */
#define SE_METER_LOAD_MAX 14  /* peak load since the last read */
#define SE_METERS 16          /* floats in the record; the last is left as it was */

/* Results of se_estado. */
#define SE_STATE_OFF 0     /* not initialised */
#define SE_STATE_RUNNING 1 /* or rendering externally */
#define SE_STATE_STOPPED 2 /* device mode, the output not started */

/* The record se_info fills. */
#define SE_INFO_RATE 0
#define SE_INFO_PERIOD_FRAMES 1 /* as granted; 0 with no device open */
#define SE_INFO_PERIODS 2
#define SE_INFO_PERIOD_MS 3
#define SE_INFO_OPEN 4            /* 1 while a device is open */
#define SE_INFO_REGION_SIZE 5     /* sizeof(SeRegion) */
#define SE_INFO_PRIORITY 6        /* the audio thread's real-time priority, 0 = normal scheduling */
#define SE_INFO_PRIORITY_SOURCE 7 /* who granted it: 0 nobody, 1 the system to the audio library, 2 RealtimeKit */
#define SE_INFO_SIZE 8

/* ---- Engine life and device (control thread) ---- */

/* rate 0 = 48000; period 0 = 256; external != 0 renders only through se_render
 * (rates 8000..192000). Device mode opens the system's default output
 * (PulseAudio, else ALSA, else JACK). Returns the rate in use (the system may
 * grant another), -1 no output or bad rate, -2 the output did not start.
 * While initialised, returns the current rate and changes nothing. */
SE_API int32_t se_init(int32_t rate, int32_t period, int32_t external);
/* SE_STATE_OFF, SE_STATE_RUNNING or SE_STATE_STOPPED. */
SE_API int32_t se_estado(void);
/* Reopens a stopped or lost output at the engine's rate: 1 running (or was
 * already), 0 failure (still stopped; may be tried again) or nothing to resume. */
SE_API int32_t se_retomar(void);
/* Writes the output device name (zero-terminated); returns its length. */
SE_API int32_t se_rota(char *buf, int32_t size);
/* Closes the device; samples, instruments and settings stay in memory. */
SE_API void se_shutdown(void);
/* Fills out[0..SE_INFO_SIZE - 1] (SE_INFO_ names). */
SE_API void se_info(float *out);
/* External-render mode only, on the caller's thread: applies pending events,
 * then renders frames interleaved stereo frames (none when frames <= 0). */
SE_API void se_render(float *out, int32_t frames);
SE_API void se_android_modo(int32_t flag);
SE_API void se_android_ajustar(void);
SE_API void se_android_info(float *out);

/* ---- Playing events (control thread; queued, applied at the next block) ---- */
/* Layers: SE_LAYER_PIANO .. SE_LAYER_PAD. */
SE_API void se_note_on(int32_t layer, int32_t note, int32_t velocity);
SE_API void se_note_off(int32_t layer, int32_t note);
SE_API void se_pedal(int32_t layer, int32_t on);
SE_API void se_pedal_nivel(int32_t layer, float level);
SE_API void se_cc(int32_t layer, int32_t controller, int32_t value, int32_t previous);
SE_API void se_afinacao(int32_t layer, float cents);
/* mask: SE_WHEEL_ bits; position 0..1. */
SE_API void se_roda(int32_t mask, float position);
/* id: SE_PARAM_ names. Unknown ids and non-finite values are ignored. */
SE_API void se_param(int32_t id, float value);
/* mode: SE_PANIC_RELEASE or SE_PANIC_SILENCE. */
SE_API void se_panic(int32_t mode);

/* ---- Samples and sample tools (control threads; decoding workers may call
 * these concurrently, the sample table serialises them) ---- */
SE_API int32_t se_sample_decode(const void *data, int32_t length, SeSampleInfo *info);
SE_API int32_t se_sample_pcm16(const int16_t *pcm, int32_t frames, int32_t channels, int32_t rate);
SE_API int32_t se_sample_float(const float *pcm, int32_t frames, int32_t channels, int32_t rate);
/* Writes up to `frames` interleaved frames into pcm and returns how many it
 * wrote; a negative count refuses the sample. It must not throw. */
typedef int32_t (*SeSampleFill)(void *context, int16_t *pcm, int32_t frames);
/* A 16-bit sample read straight into engine memory: the engine allocates room
 * for `frames` frames, fill writes them, and the sample keeps what it wrote.
 * Results as se_sample_pcm16, -1 also when fill is null or writes fewer than
 * 2 frames or refuses. */
SE_API int32_t se_sample_fill(int32_t frames, int32_t channels, int32_t rate, SeSampleFill fill, void *context);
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
/* Parts: SE_PART_PIANO .. SE_PART_PAD; instrument 0 empties the part.
 * Returns 1 when queued, 0 when the event ring was full (nothing changed). */
SE_API int32_t se_slot(int32_t part, int32_t instrument);

/* ---- Meters, scope and recorder (control thread) ---- */
/* Fills out[0..SE_METERS - 2] (SE_METER_ names); peaks, clip and peak load
 * restart at each read. */
SE_API void se_meters(float *out16);
SE_API int32_t se_scope(float *out, int32_t count);
SE_API int32_t se_rec_start(void);
SE_API void se_rec_stop(void);
SE_API int32_t se_rec_read(float *out, int32_t maxFrames);

#ifdef __cplusplus
}
#endif

#endif
