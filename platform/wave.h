// RIFF WAVE file images in memory: finds the PCM format and samples without trusting any size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace mirelo::platform {

struct WaveFormat {
    std::uint16_t channels = 0;       // 1 or 2
    std::uint32_t sampleRate = 0;     // frames per second
    std::uint16_t bitsPerSample = 0;  // 8 (unsigned) or 16 (signed, little-endian)
    std::uint16_t blockAlign = 0;     // bytes per frame

    friend bool operator==(const WaveFormat&, const WaveFormat&) = default;
};

enum class WaveError {
    None,
    TooShort,           // not even a RIFF header
    NotRiff,            // no "RIFF" magic
    NotWave,            // a RIFF file of another form type
    Truncated,          // a size points past the end of the image
    BadFormatChunk,     // "fmt " shorter than 16 bytes, or given twice
    UnsupportedFormat,  // not PCM, or channels, bits, rate or frame size we do not play
    NoFormat,           // no "fmt " chunk
    NoData,             // no "data" chunk, or one given twice
};

std::string_view waveErrorName(WaveError error);

struct WaveImage {
    WaveError error = WaveError::None;
    WaveFormat format;
    // A view into the parsed image, trimmed to whole frames; empty when error is set.
    std::span<const std::byte> samples;
    // Frame count from a "fact" chunk, when there was one (informational only for PCM).
    std::uint32_t factFrames = 0;
    bool hasFact = false;

    bool ok() const { return error == WaveError::None; }
    std::uint64_t frames() const {
        return format.blockAlign ? samples.size() / format.blockAlign : 0;
    }
};

// Parses a whole WAVE file image. Never reads outside `file`; any size that does not fit refuses
// the image. Unknown chunks are skipped; chunks are padded to even sizes.
WaveImage parseWave(std::span<const std::byte> file);

}  // namespace mirelo::platform
