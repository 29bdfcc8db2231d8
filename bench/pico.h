// The resident peak of a benchmark's case, read from the kernel: reset before
// the case, read after it.
#pragma once

#include <fstream>
#include <string>

// Resident memory in KiB: "VmRSS" now, or "VmHWM", the peak since the last reset.
inline long kib(const std::string &campo) {
    std::ifstream f("/proc/self/status");
    std::string linha;
    while (std::getline(f, linha))
        if (linha.rfind(campo + ":", 0) == 0) return std::stol(linha.substr(campo.size() + 1));
    return 0;
}

// Starts counting the resident peak from here; returns what is resident now.
inline long zerarPico() {
    std::ofstream("/proc/self/clear_refs") << "5";
    return kib("VmRSS");
}
