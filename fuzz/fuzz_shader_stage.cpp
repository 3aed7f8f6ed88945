// A shader stage written from the game's material keywords in any order, case, spacing and value,
// parsed by the renderer under every combination of the material settings; the stage's fields,
// the warnings and the parse's result must be what the keywords' rules give.
//
// Input: five bytes choose the settings' texts and the reflection image, the rest writes the
// stage one line at a time.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "game/engine_ext/engine_ext.h"
#include "platform/engine/tr_local.h"

using namespace velkarn_fuzz;

namespace {

const char kShader[] = "textures/fuzz/stage";

struct InputBytes {
    const uint8_t *data;
    size_t size;
    // Returns 0 once the input is used up, so a line cut short by the end of the data is finished
    // with zero choices instead of being dropped.
    uint8_t Next() {
        if (!size) return 0;
        size--;
        return *data++;
    }
};

// A value as the script holds it and as the tokenizer hands it over.
struct Value {
    // The two differ just for quoted values: the script holds the quotes, the token does not, and
    // a quoted "1 2" is one token that reads as 1.
    const char *text;
    const char *token;
};
const Value kValues[] = {
    {"0", "0"},          {"1", "1"},           {"-1", "-1"},       {"0.5", "0.5"},
    {"0.49999999999", "0.49999999999"},        {"0.125", "0.125"}, {"0.1249", "0.1249"},
    {"2", "2"},          {"6", "6"},           {"14", "14"},       {"8189.9", "8189.9"},
    {"8190", "8190"},    {"1e9", "1e9"},       {"nan", "nan"},     {"inf", "inf"},
    {"-inf", "-inf"},    {"1e39", "1e39"},     {"abc", "abc"},     {"-0", "-0"},
    {"0x10", "0x10"},    {"1e-45", "1e-45"},   {"0.7", "0.7"},     {"0.3", "0.3"},
    {"\"0.25\"", "0.25"}, {"\"1 2\"", "1 2"},  {"3.4028235e38", "3.4028235e38"},
};
constexpr size_t kValueCount = sizeof kValues / sizeof kValues[0];

const char *const kTypes[] = {"diffuseMap", "normalMap", "bumpMap", "normalParallaxMap",
                              "bumpParallaxMap", "specularMap", "glossMap"};
const char *const kSeparators[] = {" ", "\t", " \t  ", " /* between */ "};

// The order is shared: it indexes kKeywords, kMostValues and kMissing, and a line choice below
// KEYWORDS is cast straight to it.
enum Keyword { STAGE, REFLECTANCE, EXPONENT, GLOSS, ROUGHNESS, PARALLAX, NORMALSCALE, SPECULARSCALE, KEYWORDS };
const char *const kKeywords[] = {"stage", "specularreflectance", "specularexponent", "gloss", "roughness",
                                 "parallaxdepth", "normalscale", "specularscale"};
const int kMostValues[] = {1, 1, 1, 1, 1, 1, 3, 4};
// Names as the warnings spell them, which is not always the keyword's spelling. STAGE has a
// message of its own, so its entry is never read.
const char *const kMissing[] = {nullptr,       "specular reflectance", "specular exponent", "gloss",
                                "roughness",   "parallaxDepth",        "normalScale",       "specularScale"};

enum LineKind { VALUES, REFLECTION_MAP, DELUXE_MAP, ENGINE_KEYWORD, COMMENT, BLANK };

struct Line {
    LineKind kind;
    Keyword keyword;
    std::vector<std::string> tokens;  // the keyword's values as the tokenizer reads them
    // Empty means no spill, which works because no token in kValues is empty.
    std::string spilled;              // a token the keyword does not take: the next "keyword"
};

// One input byte is the mask of letters whose case is flipped, reused every eight characters: 0x01
// makes "gloss" into "Gloss". Characters other than letters stay, but still use up their bit.
std::string Cased(const char *word, InputBytes &in) {
    std::string out = word;
    uint8_t bits = in.Next();
    for (size_t i = 0; i < out.size(); i++) {
        char c = out[i];
        if ((bits >> (i % 8)) & 1) {
            out[i] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
    }
    return out;
}

const Value &PickValue(InputBytes &in) { return kValues[in.Next() % kValueCount]; }

// Writes one line of the stage and notes what it holds. False once the stage cannot go on (a
// spilled token or a deluxe map ends it).
bool WriteLine(InputBytes &in, std::string *script, std::vector<Line> *lines) {
    // Low four bits pick the line, bits 4 and 5 the separator, bit 6 the line end: 0x53 is a gloss
    // line (3) with a tab (1) and a CRLF.
    uint8_t choice = in.Next();
    const std::string separator = kSeparators[(choice >> 4) & 3];
    const std::string end = choice & 0x40 ? "\r\n" : "\n";
    Line line = {VALUES, STAGE, {}, ""};
    int kind = choice & 0x0F;
    if (kind < KEYWORDS) {
        line.keyword = static_cast<Keyword>(kind);
        std::string text = Cased(kKeywords[kind], in);
        uint8_t shape = in.Next();
        // From none to the most the keyword takes. For gloss, shape 0x21 gives 33 % 2 = 1 value,
        // and its upper bits give spill 2, a stray token on the next line.
        int count = shape % (kMostValues[kind] + 1);
        for (int i = 0; i < count; i++) {
            if (kind == STAGE) {
                uint8_t type = in.Next();
                std::string written = Cased(kTypes[type % 7], in);
                text += separator + written;
                line.tokens.push_back(written);
            } else {
                const Value &value = PickValue(in);
                text += separator + value.text;
                line.tokens.push_back(value.token);
            }
        }
        int spill = (shape >> 4) & 3;  // 1: on the same line when every value is there; 2: on the next
        // On the same line a stray token is only stray once the keyword has all its values; before
        // that it would be read as one more value. After a line end it is stray at any count.
        if (spill == 2 || (spill == 1 && count == kMostValues[kind])) {
            const Value &value = PickValue(in);
            text += (spill == 2 ? end : separator) + value.text;
            line.spilled = value.token;
        }
        *script += text + end;
    } else if (kind == 8 || kind == 9) {
        line.kind = kind == 8 ? REFLECTION_MAP : DELUXE_MAP;
        *script += Cased("map", in) + separator + Cased(kind == 8 ? "$dynamicreflection" : "$deluxemap", in) + end;
    } else if (kind == 10) {
        // The gloss inside this line belongs to the engine keyword's line and must not be taken as
        // the gloss keyword: Expected changes nothing for it.
        line.kind = ENGINE_KEYWORD;
        *script += "rgbGen identity gloss 5" + end;
    } else if (kind == 11) {
        line.kind = COMMENT;
        *script += "// gloss 0.5" + end;
    } else {
        line.kind = BLANK;
        *script += separator + end;
    }
    lines->push_back(line);
    return line.spilled.empty() && line.kind != DELUXE_MAP;
}

struct Settings {
    bool pbr;
    bool parallax;
    float baseX, baseY, baseParallax;
    image_t *reflection;
};

// The defaults are the all-zero stage that ParseUnder hands to the parser, so a field no line
// touches must still be zero.
struct Stage {
    bool parsed = true;
    int materialType = 0;
    float normal[4] = {0, 0, 0, 0};
    float specular[4] = {0, 0, 0, 0};
    image_t *image = nullptr;
    std::string warnings;
};

// Text without a leading number gives 0, as "abc" does, and reading stops at the first character
// that does not fit. Hexadecimal is read too: "0x10" is 16.
float AsFloat(const std::string &token) { return static_cast<float>(atof(token.c_str())); }

std::string Warning(const std::string &text) { return "WARNING: " + text + " in shader '" + kShader + "'\n"; }

// Overwrites all four components, so a normalscale or parallaxdepth counts only when it comes
// after the stage keyword.
void NormalStage(Stage *s, int type, const Settings &settings) {
    s->materialType = type;
    s->normal[0] = settings.baseX;
    s->normal[1] = settings.baseY;
    s->normal[2] = 1.0f;
    s->normal[3] = settings.baseParallax;
}

void StageType(Stage *s, const std::string &type, const Settings &settings) {
    if (!strcasecmp(type.c_str(), "diffuseMap")) {
        s->materialType = 0;
    } else if (!strcasecmp(type.c_str(), "normalMap") || !strcasecmp(type.c_str(), "bumpMap")) {
        NormalStage(s, 1, settings);
    } else if (!strcasecmp(type.c_str(), "normalParallaxMap") || !strcasecmp(type.c_str(), "bumpParallaxMap")) {
        NormalStage(s, settings.parallax ? 2 : 1, settings);
    } else if (!strcasecmp(type.c_str(), "specularMap")) {
        s->materialType = 3;
        // Only the specular values are reset; the normal values keep whatever earlier lines gave
        // them.
        for (float &c : s->specular) c = 1.0f;
    } else {
        // glossMap ends here as well. The warning repeats the type in the case it was written, and
        // the parse goes on.
        s->warnings += Warning("unknown stage parameter '" + type + "'");
    }
}

// One keyword with its values, by the keywords' rules.
void Apply(Stage *s, const Line &line, const Settings &settings) {
    const std::vector<std::string> &t = line.tokens;
    float *S = s->specular;
    float *N = s->normal;
    if (line.keyword == STAGE) {
        if (t.empty()) {
            s->warnings += Warning("missing parameters for stage");
        } else {
            StageType(s, t[0], settings);
        }
        return;
    }
    // A keyword without values warns and leaves every field as it was; it does not fail the stage.
    if (t.empty()) {
        s->warnings += Warning(std::string("missing parameter for ") + kMissing[line.keyword]);
        return;
    }
    const float v = AsFloat(t[0]);
    switch (line.keyword) {
    case REFLECTANCE:
        if (settings.pbr) {
            // Compared as a double: 0.49999999999 stays below 0.5 and gives 0, while as a float it
            // would round to 0.5 and give 1. A NaN gives 0.
            S[1] = atof(t[0].c_str()) >= 0.5 ? 1.0f : 0.0f;
        } else {
            S[0] = S[1] = S[2] = v;
        }
        break;
    case EXPONENT:
        if (settings.pbr) {
            // The fourth root of 2 / (v + 2), taken from 1: an exponent of 0 gives 0, and 30 gives
            // 1 - (1/16)^0.25 = 0.5. The division is done in double and then narrowed; since
            // results are compared bit by bit, that order matters.
            S[0] = 1.0f - powf(static_cast<float>(2.0 / (static_cast<double>(v) + 2.0)), 0.25f);
        } else {
            // Maps exponents to 0..1 on a log scale: 0 or less gives 0, 14 gives (log2(16) - 1) /
            // 12 = 0.25, and 8190 or more gives 1. A NaN fails both comparisons and so gives 1
            // too.
            float x = v <= 0.0f ? 2.0f : v < 8190.0f ? v + 2.0f : 8192.0f;
            S[3] = (log2f(x) - 1.0f) / 12.0f;
        }
        break;
    case GLOSS:
        if (settings.pbr) {
            // 1 - 2^(-3v): a gloss of 0 gives 0 and a gloss of 1 gives 0.875.
            S[0] = 1.0f - exp2f(v * -3.0f);
        } else {
            S[3] = v;
        }
        break;
    case ROUGHNESS:
        if (settings.pbr) {
            S[0] = 1.0f - v;
        } else {
            // 1 gives 0 and 0.125 gives log2(8) / 3 = 1, so the curve meets the constant at the
            // limit. Zero, negative values and NaN take the constant and never reach the division.
            S[3] = v >= 0.125f ? log2f(1.0f / v) / 3.0f : 1.0f;
        }
        break;
    case PARALLAX:
        N[3] = v;
        break;
    case NORMALSCALE:
        N[0] = v;
        // One value serves both components; the fourth component changes only when a third value
        // is written.
        N[1] = t.size() > 1 ? AsFloat(t[1]) : v;
        if (t.size() > 2) N[3] = AsFloat(t[2]);
        break;
    case SPECULARSCALE:
        // Stored before the second value is looked for, so a lone value still changes this
        // component although it also draws the warning.
        S[0] = v;
        if (t.size() == 1) {
            s->warnings += Warning("missing parameter for specularScale");
            break;
        }
        S[1] = AsFloat(t[1]);
        if (t.size() == 2) {
            if (settings.pbr) {
                // The first value is the reflectance and the second the gloss, so they swap places
                // here. This comparison is in float, unlike the one for specularreflectance:
                // 0.49999999999 rounds to 0.5 and gives 1.
                S[1] = v >= 0.5f ? 1.0f : 0.0f;
                S[0] = AsFloat(t[1]);
            } else {
                S[1] = S[2] = v;
                S[3] = AsFloat(t[1]);
            }
            break;
        }
        // Three or four values are stored as written whatever r_pbr is; with three, the last
        // component keeps its earlier value.
        S[2] = AsFloat(t[2]);
        if (t.size() > 3) S[3] = AsFloat(t[3]);
        break;
    default:
        break;
    }
}

// Lines are applied in script order, so later ones override earlier ones and the warnings come out
// in the order the parser must print them.
Stage Expected(const std::vector<Line> &lines, const Settings &settings) {
    Stage s;
    for (const Line &line : lines) {
        switch (line.kind) {
        case VALUES:
            Apply(&s, line, settings);
            if (!line.spilled.empty()) {
                // The keyword's own values have already been applied: a stage that fails keeps
                // them, and ParseUnder compares them.
                s.warnings += Warning("unknown parameter '" + line.spilled + "'");
                s.parsed = false;
                return s;
            }
            break;
        case REFLECTION_MAP:
            s.image = settings.reflection;
            break;
        case DELUXE_MAP:
            s.warnings += "WARNING: shader '" + std::string(kShader) + "' wants a deluxe map in a map compiled without them\n";
            s.parsed = false;
            return s;
        default:
            break;
        }
    }
    return s;
}

bool Same(const float *a, const float *b) {
    for (int i = 0; i < 4; i++) {
        // Any NaN matches any other, whatever its bits. Everything else must match exactly, so 0
        // and -0 count as different.
        if (!(std::isnan(a[i]) && std::isnan(b[i])) && memcmp(&a[i], &b[i], sizeof(float)) != 0) {
            return false;
        }
    }
    return true;
}

std::string Vector(const float *v) {
    char text[128];
    // Nine significant digits tell any two different floats apart, so a mismatch in the last bit
    // still shows.
    snprintf(text, sizeof text, "(%.9g, %.9g, %.9g, %.9g)", v[0], v[1], v[2], v[3]);
    return text;
}

// Settings are latched: a new value reaches the renderer when it registers its settings again.
void Set(const char *name, const char *value) {
    Cvar_SetString(name, value);
    R_RegisterCvars();
}

image_t reflection;

void ParseUnder(const std::string &script, const std::vector<Line> &lines, const Settings &settings,
                const char *pbrText, const char *parallaxText, const char *const *baseTexts) {
    Set("r_pbr", pbrText);
    Set("r_parallaxMapping", parallaxText);
    Set("r_baseNormalX", baseTexts[0]);
    Set("r_baseNormalY", baseTexts[1]);
    Set("r_baseParallax", baseTexts[2]);
    tr.dynamicReflectionImage = settings.reflection;
    Q_strncpyz(shader.name, kShader, sizeof shader.name);

    // A fresh copy for each parse, since the parser gets a writable pointer and moves the cursor;
    // the next combination must start from the same text.
    std::vector<char> text(script.begin(), script.end());
    text.push_back('\0');
    char *cursor = text.data();
    shaderStage_t stage;
    memset(&stage, 0, sizeof stage);
    // Cleared after the settings are registered, so that only what the parse itself prints is
    // compared.
    ClearConsole();
    bool parsed = R_ParseShaderStage(&stage, &cursor);

    Stage want = Expected(lines, settings);
    std::string under = std::string(" (r_pbr '") + pbrText + "', r_parallaxMapping '" + parallaxText + "')";
    FUZZ_CHECK(parsed == want.parsed, std::string("the stage ") + (want.parsed ? "parses" : "fails") + under);
    FUZZ_CHECK(Console() == want.warnings, "the warnings are " + Shown(want.warnings) + under);
    FUZZ_CHECK(stage.materialType == want.materialType,
               "material type " + std::to_string(stage.materialType) + " instead of " +
                   std::to_string(want.materialType) + under);
    FUZZ_CHECK(Same(stage.normalScale, want.normal),
               "normalScale " + Vector(stage.normalScale) + " instead of " + Vector(want.normal) + under);
    FUZZ_CHECK(Same(stage.specularScale, want.specular),
               "specularScale " + Vector(stage.specularScale) + " instead of " + Vector(want.specular) + under);
    FUZZ_CHECK(stage.bundle[0].image[0] == want.image, "the stage's image" + under);
}

// The lengths are given because the seeds contain zero bytes, which would otherwise end the
// strings early.
Seeds MakeSeeds() {
    // Header bytes, then (line choice, case bits, shape, values...) groups.
    const std::string header("\x00\x00\x01\x01\x13", 5);
    return {
        header + std::string("\x00\x00\x01\x03\x00", 5) + std::string("\x05\x00\x01\x01", 4),
        header + std::string("\x01\x00\x01\x04", 4) + std::string("\x02\x00\x01\x09", 4) +
            std::string("\x03\x00\x01\x03", 4) + std::string("\x04\x00\x01\x05", 4),
        header + std::string("\x06\x00\x03\x02\x08\x16", 6) + std::string("\x07\x00\x02\x15\x16", 5) +
            std::string("\x08\x00\x00", 3),
        header + std::string("\x03\x00\x21\x03\x04", 5),
        header + std::string("\x09\x00\x00", 3),
        header + std::string("\x0a\x0b\x0c", 3) + std::string("\x07\xff\x04\x00\x01\x02\x03", 7),
    };
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    WriteSeedsIfAsked(MakeSeeds());
    CaptureConsole();
    R_RegisterCvars();
    Q_strncpyz(reflection.imgName, "textures/reflect/reflect.jpg", sizeof reflection.imgName);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    InputBytes in = {data, size};
    // These are on or off by their integer part: "7 apples" reads as 7, while "0.9" and "abc" read
    // as 0.
    const char *const onTexts[] = {"1", "2", "-1", "7 apples"};
    const char *const offTexts[] = {"0", "0.9", "abc", ""};
    // Bits 0 and 1 pick the text for on, bits 2 and 3 the text for off, and bit 7 takes the
    // reflection image away: 0x86 gives "-1", "0.9" and no image.
    uint8_t pbrChoice = in.Next();
    uint8_t parallaxChoice = in.Next();
    const char *baseTexts[3];
    float base[3];
    for (int i = 0; i < 3; i++) {
        const Value &value = PickValue(in);
        baseTexts[i] = value.token;
        base[i] = AsFloat(value.token);
    }
    image_t *image = (pbrChoice & 0x80) ? nullptr : &reflection;

    std::string script;
    std::vector<Line> lines;
    for (int n = 0; n < 32 && in.size > 0; n++) {
        if (!WriteLine(in, &script, &lines)) {
            break;
        }
    }
    // Added even when a line has ended the stage early, so the script always has its closing
    // brace.
    script += "}\n";

    for (int combination = 0; combination < 4; combination++) {
        Settings settings = {(combination & 1) != 0, (combination & 2) != 0, base[0], base[1], base[2], image};
        const char *pbrText = settings.pbr ? onTexts[pbrChoice & 3] : offTexts[(pbrChoice >> 2) & 3];
        const char *parallaxText = settings.parallax ? onTexts[parallaxChoice & 3] : offTexts[(parallaxChoice >> 2) & 3];
        ParseUnder(script, lines, settings, pbrText, parallaxText, baseTexts);
    }
    return 0;
}
