// The renderer's game settings, reflection image and stage keywords: shader text in, stage
// fields and warnings out.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/engine_ext/engine_ext.h"
#include "platform/engine/tr_local.h"
#include "tests/common/console_capture.h"
#include "tests/common/temp_dir.h"

namespace {

using velkarn_test::ConsoleCapture;
using velkarn_test::TempDir;

// Encodes an evenly grey RGB picture in memory, so the tests need no image file of their own.
std::string MakeJpeg(int width, int height) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error handler must be in place before jpeg_create_compress, which can already report
    // errors through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char *out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3, 0x80);
    // The library advances next_scanline with each row written, so the one row buffer serves for
    // the whole height.
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // The output pointer and size are final only after jpeg_finish_compress. The buffer was
    // allocated by libjpeg but belongs to the caller, hence the copy followed by free.
    std::string data(reinterpret_cast<char *>(out), size);
    jpeg_destroy_compress(&info);
    free(out);
    return data;
}

// A renderer started on a game data folder that may hold the reflection texture.
class Renderer : public ::testing::Test {
protected:
    // May be called several times in one test: it removes a picture left by an earlier call and
    // shuts the renderer down before starting it again. Empty reflectionData stands for a
    // generated picture of 8 by 4 pixels.
    void StartRenderer(bool withReflection, const std::string &reflectionData = "") {
        std::string folder = data_ / "basevkn/textures/reflect";
        ASSERT_EQ(system(("mkdir -p '" + folder + "'").c_str()), 0);
        if (withReflection) {
            velkarn_test::WriteFile(folder + "/reflect.jpg", reflectionData.empty() ? MakeJpeg(8, 4) : reflectionData);
        } else {
            remove((folder + "/reflect.jpg").c_str());
        }
        Cvar_Get("fs_homepath", "", CVAR_INIT | CVAR_PROTECTED);
        // The path is set, and the folder filled, before the images are set up, because the
        // reflection picture is looked up under it.
        Cvar_SetString("fs_homepath", data_.Path().c_str());
        R_Shutdown(qfalse);
        R_RegisterCvars();
        R_SetupImages();
        R_InitShaders();
        tr.registered = qtrue;
    }
    // Settings outlive a test, so the ones changed here go back to their defaults, and the
    // registration makes the latched ones current. Cvar_Find's result is used unchecked, so each
    // test must have registered the settings by now.
    void TearDown() override {
        R_Shutdown(qfalse);
        for (const char *name : {"r_pbr", "r_parallaxMapping", "r_baseNormalX", "r_baseNormalY", "r_baseParallax"}) {
            Cvar_SetString(name, Cvar_Find(name)->resetString);
        }
        R_RegisterCvars();
    }
    // Settings are latched: a change takes effect at the next registration, as at a restart.
    void Restart(int pbr, int parallax) {
        Cvar_SetString("r_pbr", std::to_string(pbr).c_str());
        Cvar_SetString("r_parallaxMapping", std::to_string(parallax).c_str());
        R_RegisterCvars();
    }
    TempDir data_;
};

// One stage body with the two settings it is parsed under and the stage fields it must give. The
// warning is the complete console text, so "" demands that nothing is printed.
struct StageCase {
    const char *body;
    int pbr;
    int parallax;
    int materialType;
    float normal[4];
    float specular[4];
    const char *warning;
};

TEST_F(Renderer, StageKeywordsFillTheMaterialFields) {
    StartRenderer(true);
    // The specular exponent e is expected as (log2(e + 2) - 1) / 12. For 6 that is (3 - 1) / 12 =
    // 1/6; for 8190 it is (13 - 1) / 12 = 1, the ceiling that larger values and nan also get.
    const float f6 = (log2f(8.0f) - 1.0f) / 12.0f;
    const float fMax = (log2f(8192.0f) - 1.0f) / 12.0f;
    // Where a value lands depends on r_pbr. Without it, reflectance fills the first three specular
    // components and gloss the fourth. With it, the first component takes the gloss side
    // (roughness 0.3 gives 0.7, gloss 1 gives 1 - 1/8 = 0.875, exponent 14 gives 1 - (2/16)^0.25)
    // and the second is a flag, 1 from a reflectance of 0.5 up. Roughness without r_pbr is
    // log2(1/r) / 3, held to at most 1: 0.5 gives 1/3, 0.125 gives 1, and 0.1 gives 1 as well.
    const StageCase cases[] = {
        {"", 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, ""},
        {"stage diffuseMap", 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, ""},
        {"stage normalMap", 0, 0, 1, {1, 1, 1, 0.05f}, {0, 0, 0, 0}, ""},
        {"stage BUMPMAP", 0, 0, 1, {1, 1, 1, 0.05f}, {0, 0, 0, 0}, ""},
        {"stage normalParallaxMap", 0, 0, 1, {1, 1, 1, 0.05f}, {0, 0, 0, 0}, ""},
        {"stage normalParallaxMap", 0, 1, 2, {1, 1, 1, 0.05f}, {0, 0, 0, 0}, ""},
        {"stage bumpParallaxMap", 1, 1, 2, {1, 1, 1, 0.05f}, {0, 0, 0, 0}, ""},
        {"stage specularMap", 0, 0, 3, {0, 0, 0, 0}, {1, 1, 1, 1}, ""},
        {"stage specularMap\ngloss 0.5", 0, 0, 3, {0, 0, 0, 0}, {1, 1, 1, 0.5f}, ""},
        {"stage", 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, "WARNING: missing parameters for stage in shader 'test'\n"},
        {"stage normalMap\nstage glowMap", 0, 0, 1, {1, 1, 1, 0.05f}, {0, 0, 0, 0},
         "WARNING: unknown stage parameter 'glowMap' in shader 'test'\n"},
        {"specularreflectance 0.25", 0, 0, 0, {0, 0, 0, 0}, {0.25f, 0.25f, 0.25f, 0}, ""},
        {"specularreflectance 0.5", 1, 0, 0, {0, 0, 0, 0}, {0, 1, 0, 0}, ""},
        {"specularreflectance 0.49", 1, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, ""},
        // Single precision makes 0.5 of this value: the flag is decided on the value as read, the
        // colour channels take the rounded one.
        {"specularreflectance 0.49999999999", 1, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, ""},
        {"specularreflectance 0.49999999999", 0, 0, 0, {0, 0, 0, 0}, {0.5f, 0.5f, 0.5f, 0}, ""},
        {"specularexponent 0", 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, ""},
        {"specularexponent -4", 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, ""},
        {"specularexponent 6", 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, f6}, ""},
        {"specularexponent 8190", 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, fMax}, ""},
        {"specularexponent 100000", 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, fMax}, ""},
        {"specularexponent nan", 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, fMax}, ""},
        {"specularexponent 14", 1, 0, 0, {0, 0, 0, 0}, {1.0f - powf(0.125f, 0.25f), 0, 0, 0}, ""},
        {"gloss 1", 1, 0, 0, {0, 0, 0, 0}, {0.875f, 0, 0, 0}, ""},
        {"roughness 0.125", 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 1}, ""},
        {"roughness 0.1", 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 1}, ""},
        {"roughness 1", 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, ""},
        {"roughness 0.5", 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 1.0f / 3.0f}, ""},
        {"roughness 0.3", 1, 0, 0, {0, 0, 0, 0}, {0.7f, 0, 0, 0}, ""},
        {"parallaxdepth 0.2", 1, 0, 0, {0, 0, 0, 0.2f}, {0, 0, 0, 0}, ""},
        {"normalscale 2", 0, 0, 0, {2, 2, 0, 0}, {0, 0, 0, 0}, ""},
        {"stage normalMap\nnormalscale 2 3 0.1", 0, 0, 1, {2, 3, 1, 0.1f}, {0, 0, 0, 0}, ""},
        {"specularscale 0.7 0.3", 1, 0, 0, {0, 0, 0, 0}, {0.3f, 1, 0, 0}, ""},
        {"specularscale 0.7 0.3", 0, 0, 0, {0, 0, 0, 0}, {0.7f, 0.7f, 0.7f, 0.3f}, ""},
        // The two-value form decides its flag on the rounded value.
        {"specularscale 0.49999999999 0.3", 1, 0, 0, {0, 0, 0, 0}, {0.3f, 1, 0, 0}, ""},
        {"specularscale 0.1 0.2 0.3 0.4", 1, 0, 0, {0, 0, 0, 0}, {0.1f, 0.2f, 0.3f, 0.4f}, ""},
        {"specularscale 0.1 0.2 0.3", 0, 0, 0, {0, 0, 0, 0}, {0.1f, 0.2f, 0.3f, 0}, ""},
        {"specularscale 0.7", 0, 0, 0, {0, 0, 0, 0}, {0.7f, 0, 0, 0},
         "WARNING: missing parameter for specularScale in shader 'test'\n"},
        {"specularscale", 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0},
         "WARNING: missing parameter for specularScale in shader 'test'\n"},
        {"SpecularReflectance", 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0},
         "WARNING: missing parameter for specular reflectance in shader 'test'\n"},
        {"specularexponent", 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0},
         "WARNING: missing parameter for specular exponent in shader 'test'\n"},
        {"roughness", 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, "WARNING: missing parameter for roughness in shader 'test'\n"},
        {"parallaxdepth", 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0},
         "WARNING: missing parameter for parallaxDepth in shader 'test'\n"},
        {"normalscale", 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, "WARNING: missing parameter for normalScale in shader 'test'\n"},
        // A value on the next line is missing, and the next line is read as a keyword of its own.
        {"gloss\n0.5", 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0},
         "WARNING: missing parameter for gloss in shader 'test'\nWARNING: unknown parameter '0.5' in shader 'test'\n"},
        {"gloss\nstage specularMap", 0, 0, 3, {0, 0, 0, 0}, {1, 1, 1, 1},
         "WARNING: missing parameter for gloss in shader 'test'\n"},
    };
    // The cases also fix how keywords combine. A stage keyword fills in defaults that a later line
    // overrides: normalMap sets {1, 1, 1, 0.05}, then "normalscale 2 3 0.1" changes the first,
    // second and fourth components. A single normalscale value serves both x and y, whereas a
    // single specularscale value is stored in the first component and still draws a warning.
    for (const StageCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.body << " (r_pbr " << c.pbr << ", r_parallaxMapping " << c.parallax << ")");
        // Neighbouring cases differ in their settings, and a stage is filled from the settings
        // current while it is parsed, so they are registered anew for each case.
        Restart(c.pbr, c.parallax);
        std::string text = std::string("{\n  surfaceparm nomarks\n  {\n    map $whiteimage\n    blendfunc GL_ONE GL_ZERO\n") +
                           c.body + "\n  }\n}\n";
        // Opened after Restart, so the text compared holds only what the parse printed.
        ConsoleCapture console;
        shader_t *sh = R_ParseShaderText("test", text.c_str(), -1);
        EXPECT_EQ(console.Text(), c.warning);
        ASSERT_NE(sh, nullptr);
        // An unknown keyword turns the whole shader into the default one, which leaves no stage to
        // compare. An unknown stage parameter has a different warning text and does not come here:
        // it only warns, and its fields are checked below.
        if (std::string(c.warning).find("unknown parameter '") != std::string::npos) {
            EXPECT_TRUE(sh->defaultShader);  // the engine's own rule for a keyword it does not know
            continue;
        }
        ASSERT_FALSE(sh->defaultShader);
        // Has to stop the test on failure, since stages[0] is read next.
        ASSERT_EQ(sh->numStages, 1);
        const shaderStage_t *stage = sh->stages[0];
        // The material keywords must leave the image chosen by the map line alone.
        EXPECT_EQ(stage->bundle[0].image[0], tr.whiteImage);
        EXPECT_EQ(stage->materialType, c.materialType);
        for (int i = 0; i < 4; i++) {
            EXPECT_FLOAT_EQ(stage->normalScale[i], c.normal[i]) << "normalScale " << i;
            EXPECT_FLOAT_EQ(stage->specularScale[i], c.specular[i]) << "specularScale " << i;
        }
    }
}

TEST_F(Renderer, BaseSettingsScaleNormalStages) {
    StartRenderer(true);
    Cvar_SetString("r_baseNormalX", "2.5");
    Cvar_SetString("r_baseNormalY", "-1");
    Cvar_SetString("r_baseParallax", "0.125");
    // The three settings are latched, so they must be registered again before the parse, or the
    // stage would get the old values.
    R_RegisterCvars();
    shader_t *sh = R_ParseShaderText("n", "{\n{\nmap $whiteimage\nstage normalMap\n}\n}", -1);
    ASSERT_EQ(sh->numStages, 1);
    EXPECT_FLOAT_EQ(sh->stages[0]->normalScale[0], 2.5f);
    // A negative scale is passed through without clamping.
    EXPECT_FLOAT_EQ(sh->stages[0]->normalScale[1], -1.0f);
    // No setting feeds the third component; it keeps the 1 that the stage keyword gives.
    EXPECT_FLOAT_EQ(sh->stages[0]->normalScale[2], 1.0f);
    EXPECT_FLOAT_EQ(sh->stages[0]->normalScale[3], 0.125f);
}

// The shader has a lightmap stage, a reflection stage and a white stage. With the picture all
// three survive; without it the middle one is dropped and the white stage moves from index 2 to
// index 1.
TEST_F(Renderer, ReflectionImageComesFromTheGameDataOrLeavesItsStagesWithout) {
    const char *text =
        "{\n{\nmap $lightmap\n}\n{\nmap $dynamicreflection\nstage specularMap\n}\n{\nmap $whiteimage\n}\n}\n";
    {
        StartRenderer(true);
        ASSERT_NE(tr.dynamicReflectionImage, nullptr);
        EXPECT_STREQ(tr.dynamicReflectionImage->imgName, "textures/reflect/reflect.jpg");
        EXPECT_EQ(tr.dynamicReflectionImage->width, 8);
        EXPECT_EQ(tr.dynamicReflectionImage->height, 4);
        EXPECT_EQ(tr.dynamicReflectionImage->type, IMGTYPE_COLORALPHA);
        EXPECT_EQ(tr.dynamicReflectionImage->flags, IMGFLAG_MIPMAP);
        ConsoleCapture console;
        shader_t *sh = R_ParseShaderText("refl", text, -1);
        EXPECT_EQ(console.Text(), "");
        ASSERT_EQ(sh->numStages, 3);
        EXPECT_EQ(sh->stages[1]->bundle[0].image[0], tr.dynamicReflectionImage);
        EXPECT_EQ(sh->stages[1]->materialType, 3);
    }
    // Two ways to end up without an image: the empty string makes StartRenderer leave the file
    // out, the other text is written as a file that cannot be decoded. Both must give the same
    // result.
    for (const std::string &data : {std::string(), std::string("not a jpeg at all")}) {
        StartRenderer(!data.empty(), data);
        EXPECT_EQ(tr.dynamicReflectionImage, nullptr);
        ConsoleCapture console;
        shader_t *sh = R_ParseShaderText("refl", text, -1);
        EXPECT_EQ(console.Text(), "Shader refl has a stage with no image\n");
        ASSERT_EQ(sh->numStages, 2);
        EXPECT_EQ(sh->stages[0]->bundle[0].isLightmap, qtrue);
        EXPECT_EQ(sh->stages[1]->bundle[0].image[0], tr.whiteImage);
        // The dropped stage had asked for a specular map, type 3; a value left behind in its slot
        // would show up here in the stage that moved into it.
        EXPECT_EQ(sh->stages[1]->materialType, 0);  // the dropped stage's fields went with it
    }
}

// One $deluxemap stage fails the shader as a whole: the valid white stage after it does not save
// it, and no stages remain.
TEST_F(Renderer, DeluxeMapFailsTheShader) {
    StartRenderer(false);
    ConsoleCapture console;
    shader_t *sh = R_ParseShaderText("dlx", "{\n{\nmap $deluxemap\n}\n{\nmap $whiteimage\n}\n}\n", 3);
    EXPECT_EQ(console.Text(), "WARNING: shader 'dlx' wants a deluxe map in a map compiled without them\n");
    EXPECT_TRUE(sh->defaultShader);
    EXPECT_EQ(sh->numStages, 0);
}

// Kept outside the test because the engine's table takes a plain function pointer, which cannot
// carry captured state.
std::vector<std::string> registered;
// Notes the name and passes the call on, so registration still has its full effect while the order
// is recorded.
cvar_t *RecordingCvarGet(const char *name, const char *value, int flags) {
    registered.push_back(name);
    return Cvar_Get(name, value, flags);
}

TEST_F(Renderer, RegistersTheGameSettingsInTheirPlaceWithTheGameDefaults) {
    registered.clear();
    // The whole table is saved and put back right after the one registration, so later
    // registrations, such as the one in TearDown, are not recorded.
    refimport_t saved = ri;
    ri.Cvar_Get = RecordingCvarGet;
    R_RegisterCvars();
    ri = saved;
    // Gives the position of the first registration under this name, or -1 when there was none.
    auto at = [](const char *name) {
        for (size_t i = 0; i < registered.size(); i++) {
            if (registered[i] == name) return static_cast<int>(i);
        }
        return -1;
    };
    int shadows = at("cg_shadows");
    ASSERT_GE(shadows, 0);
    const char *order[] = {"r_parallaxMapping", "r_pbr", "r_baseNormalX", "r_baseNormalY", "r_baseParallax",
                           "r_marksOnTriangleMeshes"};
    for (int i = 0; i < 6; i++) {
        // The six settings must follow cg_shadows directly and without gaps: with cg_shadows at
        // position 40, r_pbr has to be at 42. A setting that was never registered gives -1 and
        // fails too, since shadows is at least 0.
        EXPECT_EQ(at(order[i]), shadows + 1 + i) << order[i];
    }
    const struct {
        const char *name;
        const char *value;
        int flags;
    } settings[] = {
        {"r_parallaxMapping", "0", CVAR_ARCHIVE | CVAR_LATCH},
        {"r_pbr", "0", CVAR_ARCHIVE | CVAR_LATCH},
        {"r_baseNormalX", "1.0", CVAR_ARCHIVE | CVAR_LATCH},
        {"r_baseNormalY", "1.0", CVAR_ARCHIVE | CVAR_LATCH},
        {"r_baseParallax", "0.05", CVAR_ARCHIVE | CVAR_LATCH},
        {"r_mode", "-1", CVAR_ARCHIVE | CVAR_LATCH},
        {"r_fullscreen", "0", CVAR_ARCHIVE},
        {"r_customwidth", "1280", CVAR_ARCHIVE | CVAR_LATCH},
        {"r_customheight", "720", CVAR_ARCHIVE | CVAR_LATCH},
        {"r_picmip", "0", CVAR_ARCHIVE | CVAR_LATCH},
        {"r_textureMode", "GL_LINEAR_MIPMAP_LINEAR", CVAR_ARCHIVE},
    };
    for (const auto &s : settings) {
        cvar_t *var = Cvar_Find(s.name);
        ASSERT_NE(var, nullptr) << s.name;
        // The default is compared rather than the current value, so a value set earlier does not
        // matter.
        EXPECT_STREQ(var->resetString, s.value) << s.name;
        // Flags other than archive and latch are masked off, so the engine may carry further ones
        // without failing the test.
        EXPECT_EQ(var->flags & (CVAR_ARCHIVE | CVAR_LATCH), s.flags) << s.name;
    }

    // Latched: a change waits for the next registration.
    Cvar_SetString("r_pbr", "1");
    // The set value is still pending here; the registration that follows makes it current.
    EXPECT_EQ(r_pbr->integer, 0);
    R_RegisterCvars();
    EXPECT_EQ(r_pbr->integer, 1);
}

// Needs no running renderer, since the limits are applied while the settings are registered: 20
// comes down to 16, -3 goes up to 0, and 2.5 loses its fraction.
TEST_F(Renderer, PicmipIsLimitedToWholeNumbersUpTo16) {
    const struct {
        const char *set;
        const char *result;
    } cases[] = {{"20", "16"}, {"-3", "0"}, {"2.5", "2"}, {"7", "7"}};
    for (const auto &c : cases) {
        Cvar_SetString("r_picmip", c.set);
        R_RegisterCvars();
        // The string is checked along with the number, so the corrected value must be written back
        // to the setting itself.
        EXPECT_STREQ(r_picmip->string, c.result) << c.set;
        EXPECT_EQ(r_picmip->integer, atoi(c.result));
    }
    // TearDown does not restore this setting, so the test puts its default back itself.
    Cvar_SetString("r_picmip", "0");
    R_RegisterCvars();
}

}  // namespace
