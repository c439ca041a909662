// Builds WAVE file images for the sound tests: well-formed ones and deliberately broken ones.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace mirelo::test {

using Bytes = std::vector<std::byte>;

inline void put16(Bytes& b, std::uint32_t v) {
    b.push_back(std::byte(v & 0xFF));
    b.push_back(std::byte((v >> 8) & 0xFF));
}

inline void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

inline void putId(Bytes& b, const std::string& id) {
    for (std::size_t i = 0; i < 4; ++i) b.push_back(std::byte(i < id.size() ? id[i] : ' '));
}

struct Chunk {
    std::string id;
    Bytes body;
    std::optional<std::uint32_t> size;  // the size written, when it is to lie
    bool pad = true;                    // add the pad byte after an odd body
};

struct Riff {
    std::string magic = "RIFF";
    std::string form = "WAVE";
    std::optional<std::uint32_t> size;  // the RIFF size written, when it is to lie
    std::vector<Chunk> chunks;
    Bytes trailer;  // bytes after the RIFF form, outside its size
};

inline Bytes build(const Riff& riff) {
    Bytes body;
    putId(body, riff.form);
    for (const Chunk& c : riff.chunks) {
        putId(body, c.id);
        put32(body, c.size.value_or(static_cast<std::uint32_t>(c.body.size())));
        body.insert(body.end(), c.body.begin(), c.body.end());
        if (c.pad && c.body.size() % 2) body.push_back(std::byte{0});
    }
    Bytes out;
    putId(out, riff.magic);
    put32(out, riff.size.value_or(static_cast<std::uint32_t>(body.size())));
    out.insert(out.end(), body.begin(), body.end());
    out.insert(out.end(), riff.trailer.begin(), riff.trailer.end());
    return out;
}

struct Fmt {
    std::uint16_t tag = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 11025;
    std::uint16_t bits = 8;
    std::optional<std::uint16_t> blockAlign;
    int size = 18;  // 16, or 18 with a cbSize of 0; other sizes pad with zeros or cut
};

inline Chunk fmtChunk(const Fmt& f) {
    const std::uint16_t align =
        f.blockAlign.value_or(static_cast<std::uint16_t>(f.channels * f.bits / 8));
    Bytes b;
    put16(b, f.tag);
    put16(b, f.channels);
    put32(b, f.rate);
    put32(b, f.rate * align);
    put16(b, align);
    put16(b, f.bits);
    b.resize(static_cast<std::size_t>(f.size), std::byte{0});
    return {"fmt ", b};
}

inline Chunk factChunk(std::uint32_t frames) {
    Bytes b;
    put32(b, frames);
    return {"fact", b};
}

// A sine tone at `amplitude` (0..1 of full scale), in the sample format of `f`.
inline Bytes tone(const Fmt& f, double hz, double ms, double amplitude = 0.6) {
    const auto frames = static_cast<std::size_t>(std::lround(f.rate * ms / 1000.0));
    Bytes b;
    for (std::size_t i = 0; i < frames; ++i) {
        const double v = amplitude * std::sin(2 * std::numbers::pi * hz * double(i) / f.rate);
        for (int ch = 0; ch < f.channels; ++ch) {
            if (f.bits == 8)
                b.push_back(std::byte(static_cast<std::uint8_t>(std::lround(128 + 127 * v))));
            else
                put16(b, static_cast<std::uint16_t>(
                             static_cast<std::int16_t>(std::lround(32767 * v))));
        }
    }
    return b;
}

// A complete sound the way the game's own are laid out: fmt, fact, data.
inline Bytes toneWave(const Fmt& f, double hz, double ms, double amplitude = 0.6) {
    Bytes samples = tone(f, hz, ms, amplitude);
    const auto frames = static_cast<std::uint32_t>(samples.size() / (f.channels * f.bits / 8));
    return build({.chunks = {fmtChunk(f), factChunk(frames), {"data", samples}}});
}

}  // namespace mirelo::test
