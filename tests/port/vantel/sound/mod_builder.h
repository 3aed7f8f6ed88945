// Small four-channel "M.K." modules built in memory, for the sound tests, the fuzzing seeds and the
// benchmarks. Every field of the file is set by name; bytes() lays them out as a file.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mod_builder {

struct Sample {
    std::string name;
    uint16_t lengthWords = 0;  // data is lengthWords * 2 bytes of a ramp unless set
    uint8_t finetune = 0;
    uint8_t volume = 64;
    uint16_t loopStartWords = 0;
    uint16_t loopLengthWords = 1;
    std::vector<int8_t> data;
};

struct Module {
    std::string name = "built module";
    std::array<Sample, 31> samples;
    uint8_t songLength = 1;
    std::array<uint8_t, 128> orders{};
    std::vector<std::array<uint8_t, 1024>> patterns = std::vector<std::array<uint8_t, 1024>>(1);

    // A cell: sample 1-based (0 none), period as stored, effect 0-15 and its parameter.
    void cell(size_t pattern, int row, int channel, int sample, int period, int effect, int parameter) {
        if (patterns.size() <= pattern) patterns.resize(pattern + 1);
        uint8_t *b = &patterns[pattern][(row * 4 + channel) * 4];
        b[0] = static_cast<uint8_t>((sample & 0xF0) | ((period >> 8) & 0x0F));
        b[1] = static_cast<uint8_t>(period & 0xFF);
        b[2] = static_cast<uint8_t>(((sample & 0x0F) << 4) | (effect & 0x0F));
        b[3] = static_cast<uint8_t>(parameter);
    }

    std::string bytes() const {
        std::string out(1084, '\0');
        auto put16 = [&out](size_t at, uint16_t v) {
            out[at] = static_cast<char>(v >> 8);
            out[at + 1] = static_cast<char>(v & 0xFF);
        };
        out.replace(0, std::min<size_t>(name.size(), 20), name.substr(0, 20));
        for (size_t i = 0; i < samples.size(); i++) {
            const Sample &s = samples[i];
            size_t at = 20 + 30 * i;
            out.replace(at, std::min<size_t>(s.name.size(), 22), s.name.substr(0, 22));
            put16(at + 22, s.lengthWords);
            out[at + 24] = static_cast<char>(s.finetune);
            out[at + 25] = static_cast<char>(s.volume);
            put16(at + 26, s.loopStartWords);
            put16(at + 28, s.loopLengthWords);
        }
        out[950] = static_cast<char>(songLength);
        out[951] = 127;
        uint8_t highest = 0;
        for (size_t i = 0; i < 128; i++) {
            out[952 + i] = static_cast<char>(orders[i]);
            if (orders[i] > highest) highest = orders[i];
        }
        out.replace(1080, 4, "M.K.");
        for (size_t p = 0; p <= highest; p++) {
            if (p < patterns.size()) {
                out.append(reinterpret_cast<const char *>(patterns[p].data()), 1024);
            } else {
                out.append(1024, '\0');
            }
        }
        for (const Sample &s : samples) {
            size_t length = s.lengthWords * 2u;
            for (size_t i = 0; i < length; i++) {
                out.push_back(static_cast<char>(i < s.data.size() ? s.data[i] : static_cast<int8_t>((i * 7) % 200 - 100)));
            }
        }
        return out;
    }
};

// A module of two patterns played in order 0, 1 with two samples (one looping) and notes on
// every channel: the shape most tests start from.
inline Module Basic() {
    Module m;
    m.name = "basic";
    m.samples[0] = {"lead", 50, 0, 40, 10, 20, {}};
    m.samples[1] = {"drum", 30, 0, 64, 0, 1, {}};
    m.songLength = 2;
    m.orders[0] = 0;
    m.orders[1] = 1;
    m.patterns.resize(2);
    m.cell(0, 0, 0, 1, 428, 0, 0);
    m.cell(0, 0, 1, 2, 214, 0, 0);
    m.cell(0, 16, 2, 1, 856, 0, 0);
    m.cell(1, 0, 3, 2, 113, 12, 32);
    return m;
}

}  // namespace mod_builder
