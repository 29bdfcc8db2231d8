/*
 * Exercises SFZ import from raw text to finished regions. Text goes through include and define
 * expansion, then headers and their inherited opcodes, and each region is turned into numbers,
 * admitted or discarded, with warnings for what was not honoured. The include reader is a function
 * backed by a map, so no test touches the disk. Controller rest positions, set by <control> or by
 * default, run through many of the expected values: they decide both how much a modulation adds
 * and whether a region sounds at all.
 */
#include "sfz.h"
#include "erro.h"
#include "sfz_fixture.h"
#include "texto.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <stdexcept>
#include <string>

namespace {

using formatos::ErroFormato;
using formatos::Regiao;
using formatos::Resumo;
namespace sfz = formatos::sfz;

// An include reader over a map of files.
sfz::LeitorInclude leitorDe(std::map<std::string, std::string> arquivos, std::vector<std::string> *pedidos = nullptr) {
    // The map is moved into the closure, but pedidos is only a pointer and must outlive the
    // reader. Requests are recorded before the lookup, so paths that fail are seen too. A missing
    // file is signalled by throwing, which lerSfz is expected to survive.
    return [arquivos = std::move(arquivos), pedidos](const std::string &caminho) {
        if (pedidos) pedidos->push_back(caminho);
        const auto it = arquivos.find(caminho);
        if (it == arquivos.end()) throw std::runtime_error("include ausente");
        return it->second;
    };
}

// caminho is the path of the main file; its folder is the base for samples and includes.
formatos::ResultadoParse ler(const std::string &texto, std::map<std::string, std::string> arquivos = {},
                             const std::string &caminho = "") {
    return sfz::lerSfz(texto, leitorDe(std::move(arquivos)), caminho);
}

// Comments, includes and defines of a text that includes nothing.
std::string expandido(const std::string &texto) { return sfz::expandir(texto, leitorDe({}), ""); }

// Parses a single region. antes is placed ahead of <region>, which is where a <control> header has
// to be. If the region was discarded, the failure is reported and a default one returned, so the
// caller does not index an empty list.
Regiao unica(const std::string &opcodes, const std::string &antes = "") {
    const auto r = ler(antes + "<region> sample=a.wav " + opcodes);
    EXPECT_EQ(r.regioes.size(), 1u) << opcodes;
    return r.regioes.empty() ? Regiao{} : r.regioes[0];
}

// The pointer to member lets one loop check a different field in each row.
struct CasoReal {
    const char *opcodes;
    double Regiao::*campo;
    double esperado;
};

TEST(SfzOpcodes, Reais) {
    // Controller 7 rests at 100 of 127, so a modulation by it adds that fraction of its depth.
    const double cc7 = 100.0 / 127;
    // Modulations count at the controller's rest position: tune_cc7=127 adds 127 * 100 / 127 =
    // 100, while tune_oncc1=50 adds nothing because controller 1 rests at 0. volume_oncc11 leaves
    // volume alone, since it is kept as a live control checked among the integers below. Paired
    // opcodes such as volume and gain add up, out-of-range values are limited, and pitchlfo_depth
    // wins over the lfo01 form.
    const CasoReal casos[] = {
        {"pitch_keytrack=50", &Regiao::keytrack, 50},
        {"tune=10 pitch=5", &Regiao::tune, 15},
        {"tune=10 tune_oncc1=50", &Regiao::tune, 10},
        {"tune=10 tune_cc7=127", &Regiao::tune, 10 + 127 * cc7},
        {"transpose=-12", &Regiao::transpose, -12},
        {"volume=-6 gain=2", &Regiao::volume, -4},
        {"volume_oncc7=-12", &Regiao::volume, -12 * cc7},
        {"volume_oncc11=-12", &Regiao::volume, 0},
        {"amplitude=50", &Regiao::amp, 0.5},
        {"pan=-300", &Regiao::pan, -100},
        {"ampeg_delay=1 delay=0.5", &Regiao::delay, 1.5},
        {"ampeg_attack=200", &Regiao::attack, 100},
        {"ampeg_hold=0.2", &Regiao::hold, 0.2},
        {"ampeg_decay=-1", &Regiao::decay, 0},
        {"ampeg_sustain=40", &Regiao::sustain, 40},
        {"", &Regiao::release, 0.03},
        {"ampeg_release=0", &Regiao::release, 0.01},
        {"amp_veltrack=-150", &Regiao::veltrack, -100},
        {"amp_keytrack=20", &Regiao::ampKeytrack, 12},
        {"rt_decay=3", &Regiao::rtDecay, 3},
        {"rt_decay=-3", &Regiao::rtDecay, 0},
        {"lorand=0.25 hirand=0.5", &Regiao::hirand, 0.5},
        {"lorand=0.25", &Regiao::lorand, 0.25},
        {"cutoff=500", &Regiao::cutoff, 500},
        {"resonance=3", &Regiao::resonance, 3},
        {"fil_veltrack=1200", &Regiao::filVeltrack, 1200},
        {"fil_keytrack=2000", &Regiao::filKeytrack, 1200},
        {"loop_crossfade=20", &Regiao::loopXf, 10},
        {"pitchlfo_freq=50 pitchlfo_depth=10", &Regiao::pitchLfoFreq, 40},
        {"pitchlfo_depth=-2000", &Regiao::pitchLfoDepth, -1200},
        {"amplfo_depth=3 amplfo_freq=2", &Regiao::ampLfoDepth, 3},
        {"fillfo_depth=10000", &Regiao::filLfoDepth, 9600},
        {"fillfo_delay=40", &Regiao::filLfoDelay, 30},
        {"pitcheg_depth=13000", &Regiao::pegDepth, 12000},
        {"pitcheg_sustain=150", &Regiao::pegSustain, 100},
        {"pitcheg_attack=0.1", &Regiao::pegAttack, 0.1},
        {"fileg_depth=-600 fileg_decay=0.3", &Regiao::fegDecay, 0.3},
        {"fileg_release=101", &Regiao::fegRelease, 100},
        {"lfo01_freq=5 lfo01_pitch=20", &Regiao::pitchLfoFreq, 5},
        {"lfo1_freq=5 lfo1_volume=30", &Regiao::ampLfoDepth, 20},
        {"lfo01_freq=5 lfo01_cutoff=100 lfo01_delay=2", &Regiao::filLfoDelay, 2},
        {"pitchlfo_depth=7 lfo01_freq=5 lfo01_pitch=20", &Regiao::pitchLfoDepth, 7},
    };
    for (const auto &c : casos) {
        EXPECT_NEAR(unica(c.opcodes).*c.campo, c.esperado, 1e-9) << c.opcodes;
    }
}

struct CasoInteiro {
    const char *opcodes;
    std::int64_t Regiao::*campo;
    std::int64_t esperado;
};

TEST(SfzOpcodes, Inteiros) {
    // Note names count c4 as 60, so c#5 is 73. SFZ's end is the last sample played and the stored
    // one is just past it, hence 1001. Velocities round (10.5 gives 11), and an offset is held
    // between 0 and 2^30. hivel=200 is kept as it is, while the crossfade bound xfin_hivel stops
    // at 127. Where several controllers have crossfades, one is chosen: controller 2 wins over 3
    // and over the fade-out on 7. cutoff_oncc74 only counts when the region has a cutoff.
    const CasoInteiro casos[] = {
        {"key=c4", &Regiao::lokey, 60},
        {"key=c4", &Regiao::keycenter, 60},
        {"lokey=36 hikey=c#5", &Regiao::hikey, 73},
        {"lokey=x9", &Regiao::lokey, 0},
        {"pitch_keycenter=a3", &Regiao::keycenter, 57},
        {"lovel=10.5", &Regiao::lovel, 11},
        {"hivel=200", &Regiao::hivel, 200},
        {"offset=-5", &Regiao::offset, 0},
        {"offset=1e12", &Regiao::offset, 1073741824},
        {"end=1000", &Regiao::end, 1001},
        {"loop_type=backward", &Regiao::loopTipo, 1},
        {"looptype=Alternate", &Regiao::loopTipo, 2},
        {"seq_length=100", &Regiao::seqLength, 64},
        {"seq_position=0", &Regiao::seqPosition, 1},
        {"group=3 off_by=4", &Regiao::offBy, 4},
        {"group=3", &Regiao::group, 3},
        {"fil_keycenter=c5", &Regiao::filKeycenter, 72},
        {"xfin_lokey=c3 xfin_hikey=e3", &Regiao::xfInHiKey, 52},
        {"", &Regiao::xfOutLoKey, 127},
        {"xfin_hivel=300", &Regiao::xfInHiVel, 127},
        {"", &Regiao::xfOutLoVel, 127},
        {"xfin_locc1=0 xfin_hicc1=64", &Regiao::xfCcInHi, 64},
        {"xfin_locc1=0 xfin_hicc1=64", &Regiao::xfCcOutLo, 127},
        {"xfout_locc7=0 xfin_hicc2=64 xfin_hicc3=90", &Regiao::xfCc, 2},
        {"xfout_locc7=0 xfin_hicc2=64 xfin_hicc3=90", &Regiao::xfCcInHi, 64},
        {"cutoff=500 cutoff_oncc74=1200", &Regiao::ccFil, 74},
        {"cutoff_oncc74=1200", &Regiao::ccFil, -1},
        {"volume_oncc11=-12", &Regiao::ccVol, 11},
        {"volume_oncc11=-12", &Regiao::ccVolIni, 127},
        {"gain_cc7=-12", &Regiao::ccVol, -1},
        {"on_locc64=64 on_hicc64=127", &Regiao::onCC, 64},
        {"on_locc64=64 on_hicc64=127", &Regiao::onCCLo, 64},
        {"hicc64=63", &Regiao::pedalLo, 0},
        {"hicc64=63", &Regiao::pedalHi, 63},
        {"locc1=64 hicc1=127", &Regiao::condCc, 1},
        {"locc1=64 hicc1=127", &Regiao::condLo, 64},
        {"locc1=64 hicc1=127", &Regiao::condIni, 0},
        {"amplitude_oncc1=80", &Regiao::ccAmp, 1},
        {"amplitude_oncc1=80", &Regiao::ccAmpIni, 127},
    };
    for (const auto &c : casos) {
        EXPECT_EQ(unica(c.opcodes).*c.campo, c.esperado) << c.opcodes;
    }
    // Without set_cc1 the live amplitude starts at 127, as in the last row above; a position set
    // in <control> replaces that.
    EXPECT_EQ(unica("amplitude_cc1=80", "<control> set_cc1=64 ").ccAmpIni, 64);
}

TEST(SfzOpcodes, TextosEBooleanos) {
    const Regiao r = unica(
        "loop_mode=LOOP_Continuous loop_start=10 loop_end=99 direction=reverse trigger=release_key fil_type=hpf_2p "
        "xf_keycurve=gain group_label=\"Pedal\" noise=0");
    EXPECT_EQ(r.loopMode, "loop_continuous");
    EXPECT_EQ(r.loopStart, 10);
    // loop_end names the last sample of the loop, and the stored value is one past it.
    EXPECT_EQ(r.loopEnd, 100);
    EXPECT_TRUE(r.reverso);
    EXPECT_EQ(r.trigger, "release");
    // noise=0 is expected to read as true, just like noise=1 below.
    EXPECT_TRUE(r.noise);
    EXPECT_EQ(r.filType, "highpass");
    EXPECT_TRUE(r.xfKeyGain);
    EXPECT_FALSE(r.xfVelGain);
    // label keeps the quotes from the text while rotuloGrupo has them removed.
    EXPECT_EQ(r.label, "\"Pedal\"");
    EXPECT_EQ(r.rotuloGrupo, "Pedal");
    // A region's own label wins over its group's.
    EXPECT_EQ(unica("region_label=x group_label=y").label, "x");
    EXPECT_TRUE(unica("noise=1").noise);
    EXPECT_EQ(unica("fil_type=bpf_2p").filType, "bandpass");
    EXPECT_EQ(unica("").filType, "lowpass");
    EXPECT_EQ(unica("trigger=first").trigger, "attack");
    EXPECT_FALSE(unica("").loopMode);
}

TEST(SfzOpcodes, Admissao) {
    // Besides missing or generated samples, regions are refused when they cannot sound with the
    // controllers at rest. Controller 7 rests at 100, below locc7=101; controller 2 rests at 0,
    // below locc2=10; and two amplitude controllers both at 0 add up to silence.
    const char *rejeitados[] = {
        "<region> sample=*sine",
        "<region> lokey=1",
        "<region> sample=a.wav end=-1",
        "<region> sample=a.wav locc7=101",
        "<region> sample=a.wav locc1=0 hicc1=127 locc2=10",
        "<region> sample=a.wav amplitude_oncc1=100 amplitude_oncc2=100",
        "<region> sample=a.wav amplitude=0",
    };
    for (const char *t : rejeitados) EXPECT_TRUE(ler(t).regioes.empty()) << t;
    // Amplitude amounts add: controller 1 rests at 0 and gives nothing, while controller 2 at 127
    // gives its full 50 percent, so the result is 0.5.
    EXPECT_EQ(
        ler("<control> set_cc2=127 <region> sample=a.wav amplitude_oncc1=100 amplitude_oncc2=50").regioes.at(0).amp,
        0.5);
    // The bounds are inclusive: a rest position of exactly 100 meets locc7=100.
    EXPECT_EQ(ler("<region> sample=a.wav locc7=100").regioes.size(), 1u);
}

TEST(SfzOpcodes, Keyswitch) {
    // Without sw_default, the first sw_last found (36) is the selected switch. b.wav asks for 37
    // and is dropped, c.wav has no switch and stays, and c2 is note 36, so d.wav stays.
    const auto sem =
        ler("<region> sample=a.wav sw_last=36 <region> sample=b.wav sw_last=37 <region> sample=c.wav "
            "<region> sample=d.wav sw_last=c2");
    ASSERT_EQ(sem.regioes.size(), 3u);
    EXPECT_EQ(sem.regioes[1].sample, "c.wav");
    EXPECT_EQ(sem.regioes[2].sample, "d.wav");
    // sw_default appears only on the second region but also rules out the first, so the selection
    // has to be known before any region is admitted.
    const auto comPadrao = ler("<region> sample=a.wav sw_last=36 <region> sample=b.wav sw_last=37 sw_default=37");
    ASSERT_EQ(comPadrao.regioes.size(), 1u);
    EXPECT_EQ(comPadrao.regioes[0].sample, "b.wav");
}

TEST(SfzOpcodes, CurvaDeVelocidade) {
    // Points between given ones are interpolated linearly, with 0 at velocity 0 and 1 at 127 when
    // not given. With 0.5 at 64, velocity 32 gets 0.5 * 32 / 64 = 0.25.
    const Regiao r = unica("amp_velcurve_64=0.5");
    ASSERT_TRUE(r.velcurve);
    ASSERT_EQ(r.velcurve->size(), 128u);
    EXPECT_FLOAT_EQ((*r.velcurve)[0], 0);
    EXPECT_FLOAT_EQ((*r.velcurve)[32], 0.25f);
    EXPECT_FLOAT_EQ((*r.velcurve)[64], 0.5f);
    EXPECT_NEAR((*r.velcurve)[127], 1, 1e-6);
    // A point far past 127 ends the loop at the last velocity.
    const Regiao longe = unica("amp_velcurve_0=0 amp_velcurve_99999999999=1");
    // Interpolating towards a point that far away leaves velocity 127 at about 127 / 10^11,
    // practically zero.
    EXPECT_LT((*longe.velcurve)[127], 1e-6);
    // No curve opcode means no curve, not a straight one.
    EXPECT_FALSE(unica("").velcurve);
}

TEST(SfzOpcodes, CaminhoDaAmostraEOffsetDeNotas) {
    // The shift is note_offset plus 12 per octave, -2 + 12 * 1.25 = 13, so key 60 becomes 73. It
    // also reaches the keycenter, which is not given here, but not the filter keycenter or the
    // crossfade keys. A lokey of -1 stays -1. Sample paths join the main file's folder, the
    // current default_path and the name, without quotes.
    const auto r =
        ler("<control> default_path=samples/ note_offset=-2 octave_offset=1.25 "
            "<region> sample=a.wav lokey=60 fil_keycenter=60 xfin_lokey=60 "
            "<control> default_path=\"other/\" <region> sample=\"b c.wav\" lokey=-1 ",
            {}, "inst/piano.sfz");
    ASSERT_EQ(r.regioes.size(), 2u);
    EXPECT_EQ(r.regioes[0].sample, "inst/samples/a.wav");
    EXPECT_EQ(r.regioes[0].lokey, 73);
    EXPECT_EQ(r.regioes[0].keycenter, 73);
    EXPECT_EQ(r.regioes[0].filKeycenter, 60);
    EXPECT_EQ(r.regioes[0].xfInLoKey, 60);
    EXPECT_EQ(r.regioes[1].sample, "inst/other/b c.wav");
    EXPECT_EQ(r.regioes[1].lokey, -1);
    // A huge offset on a huge key saturates instead of overflowing.
    const auto longe = ler("<control> note_offset=1e300 <region> sample=a.wav key=99999999999", {}, "x.sfz");
    ASSERT_EQ(longe.regioes.size(), 1u);
    // Only the direction is checked: the key must stay above the playable range and not wrap round
    // to a low or negative value.
    EXPECT_GT(longe.regioes[0].lokey, 127);
}

// What a <control> header sets applies to the regions after it, not to those
// before it; later headers add to the earlier ones.
TEST(SfzTexto, ControleValeParaAFrente) {
    struct Caso {
        const char *texto;
        std::int64_t Regiao::*campo;
        std::vector<std::int64_t> esperado;
    };
    // Offsets of different kinds accumulate across headers: an octave gives 72, and a later
    // note_offset=1 gives 73. A controller position replaces the earlier one instead, and when one
    // header sets both set_hdcc1 and then set_cc1, the expected value is the latter's 32.
    const Caso casos[] = {
        {"<region> sample=a.wav key=c4 <control> octave_offset=-1 <region> sample=a.wav key=c4",
         &Regiao::lokey,
         {60, 48}},
        {"<control> octave_offset=1 <region> sample=a.wav key=60 <control> note_offset=1 <region> sample=a.wav key=60",
         &Regiao::keycenter,
         {72, 73}},
        {"<region> sample=a.wav amplitude_cc1=80 <control> set_cc1=64 <region> sample=a.wav amplitude_cc1=80 "
         "<control> set_hdcc1=0.5 set_cc1=32 <region> sample=a.wav amplitude_cc1=80",
         &Regiao::ccAmpIni,
         {127, 64, 32}},
        {"<region> sample=a.wav locc1=64 <control> set_cc1=100 <region> sample=a.wav locc1=64",
         &Regiao::condIni,
         {0, 100}},
    };
    for (const auto &c : casos) {
        std::vector<std::int64_t> valores;
        for (const auto &r : ler(c.texto).regioes) valores.push_back(r.*c.campo);
        EXPECT_EQ(valores, c.esperado) << c.texto;
    }
}

TEST(SfzTexto, CabecalhosSeHerdam) {
    // The inner header wins: pan goes from 10 to 20 at the master and to 30 in one region, and the
    // group's tune of 7 replaces the master's 5. Header and opcode names ignore case. <curve> is
    // not a level of this hierarchy, so its sample must not become a region or leak into g.wav.
    const auto r =
        ler("<global> global_label=\"Meu Piano\" volume=-1 pan=10\n"
            "<master> pan=20 tune=5\n"
            "<group> tune=7 hivel=100\n"
            "<region> sample=a.wav\n"
            "<REGION> SAMPLE=b.wav pan=30\n"
            "<master> lovel=5\n"
            "<region> sample=c.wav\n"
            "<group> ampeg_attack=1\n"
            "<region> sample=d.wav\n"
            "<global>\n"
            "<region> sample=e.wav\n"
            "<curve> sample=f.wav <region> sample=g.wav\n");
    ASSERT_EQ(r.regioes.size(), 6u);
    EXPECT_EQ(r.formato, "SFZ");
    EXPECT_EQ(r.nome, "");  // the last global has no label
    EXPECT_EQ(r.resumo, (Resumo{Resumo::Tipo::zonas, 6}));
    const auto &a = r.regioes[0];
    EXPECT_EQ(a.volume, -1);
    EXPECT_EQ(a.pan, 20);
    EXPECT_EQ(a.tune, 7);
    EXPECT_EQ(a.hivel, 100);
    EXPECT_EQ(r.regioes[1].pan, 30);
    EXPECT_EQ(r.regioes[2].hivel, 127);  // a master clears the group
    EXPECT_EQ(r.regioes[2].lovel, 5);
    EXPECT_EQ(r.regioes[3].lovel, 5);  // a group keeps the master
    EXPECT_EQ(r.regioes[3].attack, 1);
    EXPECT_EQ(r.regioes[4].volume, 0);  // a global clears all
    EXPECT_EQ(r.regioes[4].lovel, 0);
    EXPECT_EQ(r.regioes[5].sample, "g.wav");
    EXPECT_EQ(ler("<global> global_label=\"Meu Piano\" <region> sample=a.wav").nome, "Meu Piano");
}

TEST(SfzTexto, ValoresComentariosEControle) {
    // An opcode before the first header belongs to nothing and is ignored. A sample name may
    // contain spaces and runs until the next opcode or comment.
    const auto r =
        ler("sample=antes.wav\n"
            "<control> set_cc7=0 set_cc200=5\n<control> set_hdcc1=0.5\n"
            "<region> sample=My Piano C4.wav lokey=60 // comment hikey=70\n"
            "<region> sample=a.wav locc1=60 hicc1=70 locc7=0 hicc7=0\n");
    ASSERT_EQ(r.regioes.size(), 2u);
    EXPECT_EQ(r.regioes[0].sample, "My Piano C4.wav");
    // hikey=70 stands inside the comment, so the default of 127 remains.
    EXPECT_EQ(r.regioes[0].hikey, 127);
    // set_hdcc1=0.5 is 63.5 on the 0 to 127 scale and rounds to 64, which lies within 60 to 70.
    // The region also needs controller 7 at 0, and gets it from set_cc7=0 in the earlier header.
    EXPECT_EQ(r.regioes[1].condIni, 64);
}

TEST(SfzTexto, Includes) {
    std::vector<std::string> pedidos;
    const auto leitor = leitorDe({{"inst/parts/a.sfz", "<region> sample=a.wav\n#include \"b.sfz\""},
                                  {"inst/parts/b.sfz", "<region> sample=b.wav"},
                                  {"inst/c.sfz", "<region> sample=c.wav"},
                                  {"shared/d.sfz", "<region> sample=d.wav"}},
                                 &pedidos);
    const auto r = sfz::lerSfz(
        "#include \"parts/a.sfz\"\n#include \"missing.sfz\"\n#include \"c.sfz\"\n#include \"../shared/d.sfz\"\n"
        "#include \"/etc/passwd\"\n#include \"../../x.sfz\"\n<region> sample=e.wav",
        leitor, "inst/main.sfz");
    // Five regions: a, b through a's nested include, c, d and e. The missing file and the two
    // paths outside the root add none and do not stop the import.
    ASSERT_EQ(r.regioes.size(), 5u);
    // Samples are resolved from the main file's folder even when the region comes from
    // inst/parts/b.sfz.
    EXPECT_EQ(r.regioes[1].sample, "inst/b.wav");
    EXPECT_EQ(r.regioes[3].sample, "inst/d.wav");
    // Paths are normalised before the reader is called, so "../shared/d.sfz" arrives as
    // "shared/d.sfz". Absolute paths must not arrive at all, and "../../x.sfz" climbs above the
    // root and must not be shortened to "x.sfz".
    for (const auto &p : pedidos) {
        EXPECT_EQ(p.find(".."), std::string::npos) << p;
        EXPECT_NE(p.front(), '/') << p;
        EXPECT_NE(p, "x.sfz");
    }
    // b.sfz is looked up beside the main file first, then beside a.sfz.
    EXPECT_NE(std::find(pedidos.begin(), pedidos.end(), "inst/b.sfz"), pedidos.end());
    // An include that cannot be read leaves only line breaks, so the text around it does not run
    // together.
    EXPECT_EQ(sfz::expandir("#include \"nada.sfz\"", leitor, ""), "\n\n");
}

TEST(SfzTexto, ProfundidadeDeIncludes) {
    std::map<std::string, std::string> arquivos;
    // A chain in which each file adds one region and includes the next. Thirteen files are opened;
    // the include of the fourteenth stays in the text unexpanded.
    for (int i = 1; i <= 14; ++i) {
        arquivos['f' + std::to_string(i) + ".sfz"] =
            "<region> sample=" + std::to_string(i) + ".wav\n#include \"f" + std::to_string(i + 1) + ".sfz\"";
    }
    const std::string texto = sfz::expandir("#include \"f1.sfz\"", leitorDe(arquivos), "");
    EXPECT_NE(texto.find("sample=13.wav"), std::string::npos);
    EXPECT_EQ(texto.find("sample=14.wav"), std::string::npos);
    EXPECT_NE(texto.find("#include \"f14.sfz\""), std::string::npos);
}

TEST(SfzTexto, Defines) {
    // A name is replaced only after its definition, so the first $X stays. $XY is not defined yet
    // on the second line, so $X matches inside it and gives "1Y"; once defined, the longer name
    // wins. Quotes around a value are removed.
    EXPECT_EQ(expandido("a=$X #define $X 1\nb=$X $XY\n#define $XY \"dois\"\nc=$XY $X"), "a=$X \nb=1 1Y\n\nc=dois 1");
    // A definition may use an earlier one: $NOTA becomes $KEY, which becomes 60.
    const auto r = ler("#define $KEY 60\n#define $NOTA $KEY\n<region> sample=a.wav key=$NOTA");
    EXPECT_EQ(r.regioes.at(0).lokey, 60);
    EXPECT_EQ(formatos::semAspas("  \"a b\"  "), "a b");
    // A lone quote has no partner and is left as it is.
    EXPECT_EQ(formatos::semAspas("\""), "\"");
}

// Definitions take effect in text order, in included files and in the paths
// of later includes too.
TEST(SfzTexto, DefinesChegamAosIncludes) {
    struct Caso {
        const char *nome;
        std::string texto;
        std::map<std::string, std::string> arquivos;
        std::vector<std::string> samples;
    };
    // Expansion and inclusion have to happen in one pass over the text: a path may need earlier
    // definitions, and an included file may add definitions for what follows it. In the last case
    // $L is still undefined at the include, so late.sfzh must not be opened although it exists.
    const std::vector<Caso> casos = {
        {"caminho do include",
         "#define $DIR Data\n#define $DYN f\n#include \"$DIR/$DYN.txt\"\n<region> sample=b.wav",
         {{"inst/Data/f.txt", "<region> sample=a.wav"}},
         {"inst/a.wav", "inst/b.wav"}},
        {"definido no incluído, usado depois",
         "#include \"defs.sfzh\"\n<region> sample=$S.wav",
         {{"inst/defs.sfzh", "#define $S x"}},
         {"inst/x.wav"}},
        {"usado no incluído",
         "#define $S y\n#include \"r.sfzh\"",
         {{"inst/r.sfzh", "<region> sample=$S.wav"}},
         {"inst/y.wav"}},
        {"redefinido entre dois includes",
         "#define $V 1\n#include \"v$V.sfzh\"\n#define $V 2\n#include \"v$V.sfzh\"",
         {{"inst/v1.sfzh", "<region> sample=um.wav"}, {"inst/v2.sfzh", "<region> sample=dois.wav"}},
         {"inst/um.wav", "inst/dois.wav"}},
        {"definido depois do include",
         "#include \"$L.sfzh\"\n#define $L late\n<region> sample=z.wav",
         {{"inst/late.sfzh", "<region> sample=nao.wav"}},
         {"inst/z.wav"}},
    };
    for (const auto &c : casos) {
        const auto r = ler(c.texto, c.arquivos, "inst/main.sfz");
        std::vector<std::string> samples;
        for (const auto &regiao : r.regioes) samples.push_back(regiao.sample);
        EXPECT_EQ(samples, c.samples) << c.nome;
    }
}

// What the reader could not honour is said: missing includes by name,
// headers and opcodes it does not read once each with a count, and why
// regions were left out.
TEST(SfzTexto, Avisos) {
    struct Caso {
        std::string texto;
        std::vector<std::string> avisos;
    };
    // Warnings come in order of first appearance. A missing include is listed once, with its
    // definitions already replaced, while headers and opcodes carry a count. set_cc300 names a
    // controller out of range and is reported as unsupported. In the discarding case sw_last=36 is
    // the selected switch, so only the region with 37 is another articulation. The last case must
    // stay silent: its opcodes are known even where they have no effect on the region.
    const std::vector<Caso> casos = {
        {"#define $D dados\n#include \"$D/falta.sfz\"\n#include \"$D/falta.sfz\"\n<region> sample=a.wav",
         {"include ausente: dados/falta.sfz"}},
        {"<region> sample=a.wav engine_color=organic engine_tone=warm <region> sample=b.wav engine_color=x",
         {"opcode não suportado: engine_color (2×)", "opcode não suportado: engine_tone (1×)"}},
        {"<region> sample=a.wav <effect> type=delay <curve> v000=0 <effect>",
         {"cabeçalho ignorado: <effect> (2×)", "cabeçalho ignorado: <curve> (1×)"}},
        {"<control> label_cc1=x set_cc1=3 set_hdcc2=0.5 set_cc300=1 default_path=a/ note_offset=1 octave_offset=0 "
         "<region> sample=a.wav pitch_oncc135=1200",
         {"opcode não suportado: label_cc1 (1×)", "opcode não suportado: set_cc300 (1×)",
          "opcode não suportado: pitch_oncc135 (1×)"}},
        {"<region> lokey=1 <region> sample=*sine <region> sample=a.wav end=-1 <region> sample=a.wav amplitude=0 "
         "<region> sample=a.wav locc7=101 <region> sample=a.wav sw_last=36 <region> sample=a.wav sw_last=37 "
         "<region> sample=a.wav",
         {"região descartada, sem sample (1×)", "região descartada, forma de onda gerada (sample=*...) (1×)",
          "região descartada, desligada (end=-1) (1×)",
          "região descartada, muda na posição inicial dos controladores (1×)",
          "região descartada, fora da faixa de controlador na posição inicial (1×)",
          "região descartada, outra articulação (sw_last) (1×)"}},
        {"<global> global_label=x <group> group_label=g sw_lokey=1 sw_hikey=2 sw_default=1 <region> sample=a.wav "
         "sw_last=1 key=60 tune_oncc1=5 locc1=0 hicc64=63 on_locc20=1 amp_velcurve_64=0.5 xfin_locc1=0 "
         "volume_oncc11=-3 ampeg_release_oncc2=1 lfo01_freq=2 region_label=r fil_type=lpf_2p cutoff_cc74=100",
         {}},
    };
    for (const auto &c : casos) EXPECT_EQ(ler(c.texto).avisos, c.avisos) << c.texto;
}

// Tens of thousands of names, each the start of ten longer ones: every use
// takes the longest name defined at that point, and a redefinition applies
// only after it.
TEST(SfzTexto, DezenasDeMilharesDeDefines) {
    // $v59x is not a defined name, so the longest match is $v59. Its value 59 is followed by a
    // literal x, which the number reader ignores. Matching the redefined $v5 first would give 77
    // and a leftover 9x.
    const auto r = ler(teste::sfzDeDefines(30000) + "#define $v5 77\n<region> sample=fim.wav key=$v5 hivel=$v59x\n");
    ASSERT_EQ(r.regioes.size(), 31u);
    for (int n = 0; n < 30; ++n) {
        // Region n is checked against name number n * 1000 + 999. For region 0 that is 999, so
        // lokey and lovel are 99, and hivel is 999 / 2 = 499, which also leaves 99.
        const int i = n * 1000 + 999;
        EXPECT_EQ(r.regioes[n].lokey, i % 100) << i;
        EXPECT_EQ(r.regioes[n].lovel, i % 100) << i;
        EXPECT_EQ(r.regioes[n].hivel, i / 2 % 100) << i;
    }
    EXPECT_EQ(r.regioes[30].lokey, 77);
    EXPECT_EQ(r.regioes[30].hivel, 59);
}

TEST(SfzTexto, Limites) {
    // Two self-includes per file double the text at every level.
    const auto duplo = leitorDe({{"x.sfz", "<region> sample=a.wav\n#include \"x.sfz\"\n#include \"x.sfz\""}});
    // The depth limit alone would still allow 2^13 - 1 = 8191 inclusions here, so a limit on the
    // total has to stop it.
    EXPECT_THROW(sfz::lerSfz("#include \"x.sfz\"", duplo), ErroFormato);
    // One self-include stops at the depth limit.
    const auto simples = leitorDe({{"x.sfz", "<region> sample=a.wav\n#include \"x.sfz\""}});
    // Thirteen levels, one region each, the same depth as in the include chain test.
    EXPECT_EQ(sfz::lerSfz("#include \"x.sfz\"", simples).regioes.size(), 13u);
    // Each define doubling the one before it.
    std::string defines =
        "#define $a0 xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n";
    // Written out in full, $a39 would hold 2^39 copies of $a0, from a definition text of a few
    // lines.
    for (int i = 1; i < 40; ++i) {
        defines +=
            "#define $a" + std::to_string(i) + " $a" + std::to_string(i - 1) + "$a" + std::to_string(i - 1) + "\n";
    }
    try {
        // The message is compared as well, so that an unrelated format error does not pass for the
        // size limit.
        ler(defines + "<region> sample=$a39");
        FAIL() << "no error";
    } catch (const ErroFormato &e) {
        EXPECT_STREQ(e.what(), "SFZ grande demais");
    }
    // Many names for one large value, and one name longer than any instrument needs.
    std::string copias = "#define $a " + std::string(100000, 'x') + "\n";
    // 400 names of 100000 characters come to 40 million, though no name is used outside the
    // definitions. The values themselves must therefore count towards the limit.
    for (int i = 0; i < 400; ++i) copias += "#define $b" + std::to_string(i) + " $a\n";
    EXPECT_THROW(expandido(copias), ErroFormato);
    // One character over the limit on names.
    EXPECT_THROW(expandido("#define $" + std::string(sfz::kMaxNomesDefine + 1, 'n') + " 1"), ErroFormato);
    // Many regions sharing a large global.
    std::string global = "<global>";
    // 2000 inherited opcodes in each of 2200 regions make 4.4 million, although the text itself is
    // short. The limit has to count what regions inherit, not just the characters read.
    for (int i = 0; i < 2000; ++i) global += " x" + std::to_string(i) + "=1";
    std::string regioes;
    for (int i = 0; i < 2200; ++i) regioes += "<region>";
    EXPECT_THROW(ler(global + regioes), ErroFormato);
}

}  // namespace
