#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "plataforma/plataforma.h"

TEST(PreferenciasQSettings, TextosSobrevivemAReabrirOArquivo) {
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const std::string arquivo = pasta.filePath("prefs.ini").toStdString();
    const std::string json = "{\"nome\":\"ÓRGÃO \\\"B3\\\"\",\"v\":[1.5,-2],\n\"x\":\"a=b;c\"}";
    {
        auto prefs = plataforma::preferenciasEm(arquivo);
        EXPECT_EQ(prefs->ler("cfg"), std::nullopt);
        prefs->gravar("cfg", json);
        prefs->gravar("presets.backup", "[");
        prefs->gravar("vazio", "");
        EXPECT_EQ(prefs->ler("cfg"), json);
        prefs->sincronizar();
    }
    auto relido = plataforma::preferenciasEm(arquivo);
    EXPECT_EQ(relido->ler("cfg"), json);
    EXPECT_EQ(relido->ler("presets.backup"), "[");
    EXPECT_EQ(relido->ler("vazio"), "");
}
