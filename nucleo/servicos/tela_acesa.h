#pragma once

namespace nucleo {

// Keeps the display from blanking while the app runs; failures are ignored.
class TelaAcesa {
public:
    virtual ~TelaAcesa() = default;
    virtual void manterAcesa(bool ligado) = 0;
};

}  // namespace nucleo
