// The table's engine ids against the engine's own parameter router and the
// names the engine gives them.
#include "nucleo/estado/params.h"

#include "params.h"  // the engine's router

#include <orvalis_engine.h>

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <string_view>

namespace nucleo {

namespace {

// An engine constant together with its spelling, so that the expected key can be derived from the
// name and compared with the id.
struct Nome {
    std::string_view nome;
    int id;
};
// The # operator takes the argument as spelled, so the text survives even if the constant is
// itself a macro. Handing it on through another macro would turn it into its value first.
#define NOME(id) \
    Nome { #id, id }

// The key, or the end of a key, that an engine name stands for: without its
// prefix, in lower case, with points for underscores
// (SE_PARAM_SYNTH_LA_ON: synth.la.on).
std::string chaveDoNome(std::string_view nome, std::string_view prefixo) {
    // Cuts by length without comparing, so the caller must pass the prefix the name really has; a
    // name shorter than the prefix makes substr throw.
    std::string chave(nome.substr(prefixo.size()));
    // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned
    // char first.
    for (char &c : chave) c = c == '_' ? '.' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return chave;
}

}  // namespace

// Walks the table from its own side: an id for which the router returns a count of 0 fails here,
// with the key in the message.
TEST(ParamsMotor, CadaIdDoMotorERoteadoPeloMotor) {
    for (const Param &p : params()) {
        // A negative id marks a parameter that has no engine id.
        if (p.motor < 0) continue;
        // The parameter's default, converted by its own paraMotor, gives the router a value that
        // belongs to that id.
        const float valor = static_cast<float>(p.paraMotor(p.padrao));
        EXPECT_GT(se::routeParam(p.motor, valor).count, 0) << p.chave << " -> " << p.motor;
    }
    // The seamless layer switches and the polyphony ids, sent outside the table.
    for (int id :
         {SE_PARAM_PIANO + SE_STRIP_ON_TAIL, SE_PARAM_ORGAN + SE_STRIP_ON_TAIL, SE_PARAM_SYNTH + SE_STRIP_ON_TAIL,
          SE_PARAM_SAMPLE + SE_STRIP_ON_TAIL, SE_PARAM_PIANO + SE_PART_POLYPHONY, SE_PARAM_SAMPLE + SE_PART_POLYPHONY,
          SE_PARAM_SYNTH_LAYERS_POLYPHONY, SE_PARAM_SYNTH_POLYPHONY, SE_PARAM_ORGAN_POLYPHONY})
        EXPECT_GT(se::routeParam(id, 1.0f).count, 0) << id;
}

// Routing alone would accept two ids swapped by mistake, so this ties key to id through the
// engine's names, first from the names to the table and then back.
TEST(ParamsMotor, CadaChaveTemOIdQueOMotorDaAoSeuNome) {
    // Constants whose key is the rest of their own name: SE_PARAM_FX1_RATE stands for fx1.rate.
    // Keys of layer strips and sampler parts are put together further down from a group and an
    // index.
    const Nome proprios[] = {
        NOME(SE_PARAM_MASTER_VOLUME),  NOME(SE_PARAM_MASTER_TEMPO),  NOME(SE_PARAM_PIANO_RESON),
        NOME(SE_PARAM_PIANO_LID),      NOME(SE_PARAM_PIANO_LIDCUT0), NOME(SE_PARAM_PIANO_LIDCUT1),
        NOME(SE_PARAM_PIANO_LIDCUT2),  NOME(SE_PARAM_ORGAN_DB0),     NOME(SE_PARAM_ORGAN_DB1),
        NOME(SE_PARAM_ORGAN_DB2),      NOME(SE_PARAM_ORGAN_DB3),     NOME(SE_PARAM_ORGAN_DB4),
        NOME(SE_PARAM_ORGAN_DB5),      NOME(SE_PARAM_ORGAN_DB6),     NOME(SE_PARAM_ORGAN_DB7),
        NOME(SE_PARAM_ORGAN_DB8),      NOME(SE_PARAM_ORGAN_PERC),    NOME(SE_PARAM_ORGAN_PERCSOFT),
        NOME(SE_PARAM_ORGAN_PERCFAST), NOME(SE_PARAM_ORGAN_PERC3),   NOME(SE_PARAM_ORGAN_ROTARY),
        NOME(SE_PARAM_ORGAN_DRIVE),    NOME(SE_PARAM_ORGAN_CLICK),   NOME(SE_PARAM_ORGAN_SMP),
        NOME(SE_PARAM_SYNTH_WAVE),     NOME(SE_PARAM_SYNTH_DETUNE),  NOME(SE_PARAM_SYNTH_LFORATE),
        NOME(SE_PARAM_SYNTH_LFODEPTH), NOME(SE_PARAM_SYNTH_SHAPE),   NOME(SE_PARAM_SYNTH_GLIDE),
        NOME(SE_PARAM_SYNTH_FTYPE),    NOME(SE_PARAM_SYNTH_CUTOFF),  NOME(SE_PARAM_SYNTH_RES),
        NOME(SE_PARAM_SYNTH_DRIVE),    NOME(SE_PARAM_SYNTH_FENV),    NOME(SE_PARAM_SYNTH_A),
        NOME(SE_PARAM_SYNTH_D),        NOME(SE_PARAM_SYNTH_S),       NOME(SE_PARAM_SYNTH_R),
        NOME(SE_PARAM_SYNTH_VELSENS),  NOME(SE_PARAM_SYNTH_OSC),     NOME(SE_PARAM_SYNTH_LA_ON),
        NOME(SE_PARAM_SYNTH_LA_VOL),   NOME(SE_PARAM_SYNTH_LB_ON),   NOME(SE_PARAM_SYNTH_LB_VOL),
        NOME(SE_PARAM_SYNTH_LA_OCT),   NOME(SE_PARAM_SYNTH_LB_OCT),  NOME(SE_PARAM_FX1_ON),
        NOME(SE_PARAM_FX1_TYPE),       NOME(SE_PARAM_FX1_RATE),      NOME(SE_PARAM_FX1_AMOUNT),
        NOME(SE_PARAM_FX2_ON),         NOME(SE_PARAM_FX2_TIME),      NOME(SE_PARAM_FX2_FB),
        NOME(SE_PARAM_FX2_MIX),        NOME(SE_PARAM_FX2_PING),      NOME(SE_PARAM_FX2_TAPE),
        NOME(SE_PARAM_AMP_ON),         NOME(SE_PARAM_AMP_DRIVE),     NOME(SE_PARAM_AMP_BASS),
        NOME(SE_PARAM_AMP_MID),        NOME(SE_PARAM_AMP_TREBLE),    NOME(SE_PARAM_COMP_ON),
        NOME(SE_PARAM_COMP_THR),       NOME(SE_PARAM_COMP_RATIO),    NOME(SE_PARAM_REV_ON),
        NOME(SE_PARAM_REV_TYPE),       NOME(SE_PARAM_REV_DECAY),     NOME(SE_PARAM_REV_MIX),
        NOME(SE_PARAM_REV_CHORALE),    NOME(SE_PARAM_EQ_ON),         NOME(SE_PARAM_EQ_LOW),
        NOME(SE_PARAM_EQ_LMID),        NOME(SE_PARAM_EQ_LMIDF),      NOME(SE_PARAM_EQ_HMID),
        NOME(SE_PARAM_EQ_HMIDF),       NOME(SE_PARAM_EQ_HIGH),
    };
    // Indexes of every layer group, and of the sampler parts of the piano and sample groups.
    const Nome faixa[] = {NOME(SE_STRIP_ON), NOME(SE_STRIP_LEVEL), NOME(SE_STRIP_PAN), NOME(SE_STRIP_FX),
                          NOME(SE_STRIP_SUS)};
    const Nome parte[] = {NOME(SE_PART_RELEASE), NOME(SE_PART_DETUNE),   NOME(SE_PART_DYN),    NOME(SE_PART_SOFT),
                          NOME(SE_PART_NOISE),   NOME(SE_PART_VELTRACK), NOME(SE_PART_OFFSET), NOME(SE_PART_VIBRATO),
                          NOME(SE_PART_FILTER),  NOME(SE_PART_CUTOFF)};
    // Indexed directly by the layer constant, so the order must follow those constants, and a
    // layer added to the loop below needs its entry here.
    const std::string camadas[] = {"piano", "organ", "synth", "sample"};  // by SE_LAYER_

    std::set<std::string> vistas;
    // ASSERT_NE returns from the lambda alone, so a missing key is reported, stays out of vistas
    // and does not stop the later names. Without it the next check would read through a null
    // pointer.
    const auto conferir = [&](const std::string &chave, int id, std::string_view nome) {
        const Param *p = params().procurar(chave);
        ASSERT_NE(p, nullptr) << nome << ": " << chave;
        EXPECT_EQ(p->motor, id) << nome << ": " << chave;
        vistas.insert(chave);
    };
    for (const Nome &n : proprios) conferir(chaveDoNome(n.nome, "SE_PARAM_"), n.id, n.nome);
    // Layer and index are combined: SE_STRIP_LEVEL on the organ gives organ.level, with the id
    // SE_PARAM_LAYER(SE_LAYER_ORGAN) + SE_STRIP_LEVEL.
    for (int camada = SE_LAYER_PIANO; camada <= SE_LAYER_SAMPLE; ++camada) {
        for (const Nome &n : faixa)
            conferir(camadas[camada] + "." + chaveDoNome(n.nome, "SE_STRIP_"), SE_PARAM_LAYER(camada) + n.id, n.nome);
    }
    // Checked for the sample layer alone; as an entry of faixa it would also demand piano.tone,
    // organ.tone and synth.tone.
    conferir("sample.tone", SE_PARAM_SAMPLE + SE_STRIP_TONE, "SE_STRIP_TONE");
    // SE_PART_CUTOFF gives piano.cutoff and sample.cutoff here, while synth.cutoff comes from its
    // own constant in the first list.
    for (int camada : {SE_LAYER_PIANO, SE_LAYER_SAMPLE}) {
        for (const Nome &n : parte)
            conferir(camadas[camada] + "." + chaveDoNome(n.nome, "SE_PART_"), SE_PARAM_LAYER(camada) + n.id, n.nome);
    }
    // No engine id of the table goes without its name.
    for (const Param &p : params()) {
        // The way back: a table entry with an engine id that the lists above do not name fails
        // here, so a new parameter has to be added to them too.
        if (p.motor < 0) continue;
        EXPECT_TRUE(vistas.count(p.chave)) << p.chave << " -> " << p.motor;
    }
}

}  // namespace nucleo
