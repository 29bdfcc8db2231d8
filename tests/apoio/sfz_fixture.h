#pragma once

// Builds large SFZ texts for the reader's tests, benchmarks and fuzz seeds.

#include <string>

namespace teste {

// n defines whose names nest ($v1 begins $v10 to $v19, and so on), each used
// at once and again half as far on, there followed by a name character so
// that only the longest name defined fits; a region every thousand defines.
// Define i has the value i % 100.
inline std::string sfzDeDefines(int n) {
    std::string texto;
    for (int i = 0; i < n; ++i) {
        const std::string nome = "$v" + std::to_string(i);
        texto += "#define " + nome + " " + std::to_string(i % 100) + "\n";
        texto += "<group> lovel=" + nome + " hivel=$v" + std::to_string(i / 2) + "x\n";
        if (i % 1000 == 999) texto += "<region> sample=s" + std::to_string(i) + ".wav key=" + nome + "\n";
    }
    return texto;
}

}  // namespace teste
