// The table's engine ids against the engine's own parameter router.
#include "nucleo/params.h"

#include "params.h"  // the engine's router

#include <gtest/gtest.h>

namespace nucleo {

TEST(ParamsMotor, EveryEngineIdIsRoutedByTheEngine) {
    for (const Param &p : params()) {
        if (p.motor < 0) continue;
        const float valor = static_cast<float>(p.paraMotor(p.padrao));
        EXPECT_GT(se::routeParam(p.motor, valor).count, 0) << p.chave << " -> " << p.motor;
    }
    // The seamless layer switches and the polyphony ids, sent outside the table.
    for (int id : {106, 206, 306, 406, 120, 420, 339, 326, 228}) EXPECT_GT(se::routeParam(id, 1.0f).count, 0) << id;
}

}  // namespace nucleo
