// RIFF WAVE parsing: a bounds-checked walk over the chunks of the RIFF form.
#include "platform/wave.h"

#include <optional>

namespace mirelo::platform {
namespace {

// Walks a RIFF WAVE image held in memory and gives back the PCM format with a view of its samples,
// or one error code. parseWave checks the twelve-byte header, then steps from chunk to chunk,
// holding each size against the end that the RIFF header declares before the body is touched;
// readFormat judges the "fmt " body. The little-endian and id helpers check no bounds, so their
// callers establish the length first. No sample is copied: the result points into the caller's
// buffer, which has to outlive it.
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::size_t kHeaderSize = 12;      // "RIFF", size, "WAVE"
constexpr std::size_t kChunkHeaderSize = 8;  // id, size
constexpr std::size_t kPcmFormatSize = 16;   // the fields we need; 18 adds cbSize
constexpr std::uint32_t kMinRate = 1000;
constexpr std::uint32_t kMaxRate = 384000;

std::uint16_t le16(std::span<const std::byte> b, std::size_t at) {
    return static_cast<std::uint16_t>(std::to_integer<unsigned>(b[at]) |
                                      (std::to_integer<unsigned>(b[at + 1]) << 8));
}

std::uint32_t le32(std::span<const std::byte> b, std::size_t at) {
    return static_cast<std::uint32_t>(le16(b, at)) |
           (static_cast<std::uint32_t>(le16(b, at + 2)) << 16);
}

// Takes a four-letter literal with its terminating zero and compares the letters only; an id such
// as "fmt " needs its trailing space.
bool isId(std::span<const std::byte> b, std::size_t at, const char (&id)[5]) {
    for (std::size_t i = 0; i < 4; ++i)
        if (std::to_integer<char>(b[at + i]) != id[i]) return false;
    return true;
}

// Starts from a fresh image, so format, samples and a "fact" count gathered before the failure are
// not passed on.
WaveImage failed(WaveError error) {
    WaveImage image;
    image.error = error;
    return image;
}

// Reads the PCM fields of a "fmt " chunk body; anything past them (cbSize) means nothing for PCM.
std::optional<WaveFormat> readFormat(std::span<const std::byte> body, WaveError& error) {
    if (body.size() < kPcmFormatSize) {
        error = WaveError::BadFormatChunk;
        return std::nullopt;
    }
    const std::uint16_t tag = le16(body, 0);
    WaveFormat f;
    f.channels = le16(body, 2);
    f.sampleRate = le32(body, 4);
    f.blockAlign = le16(body, 12);
    f.bitsPerSample = le16(body, 14);
    // The frame size has to agree with the other fields: 16-bit stereo needs 2 * (16 / 8) = 4.
    // This also keeps blockAlign above zero, which parseWave divides by.
    const bool supported = tag == kFormatPcm && (f.channels == 1 || f.channels == 2) &&
                           (f.bitsPerSample == 8 || f.bitsPerSample == 16) &&
                           f.sampleRate >= kMinRate && f.sampleRate <= kMaxRate &&
                           f.blockAlign == f.channels * (f.bitsPerSample / 8);
    if (!supported) {
        error = WaveError::UnsupportedFormat;
        return std::nullopt;
    }
    return f;
}

}  // namespace

std::string_view waveErrorName(WaveError error) {
    switch (error) {
        case WaveError::None:
            return "None";
        case WaveError::TooShort:
            return "TooShort";
        case WaveError::NotRiff:
            return "NotRiff";
        case WaveError::NotWave:
            return "NotWave";
        case WaveError::Truncated:
            return "Truncated";
        case WaveError::BadFormatChunk:
            return "BadFormatChunk";
        case WaveError::UnsupportedFormat:
            return "UnsupportedFormat";
        case WaveError::NoFormat:
            return "NoFormat";
        case WaveError::NoData:
            return "NoData";
    }
    return "?";
}

WaveImage parseWave(std::span<const std::byte> file) {
    if (file.size() < kHeaderSize) return failed(WaveError::TooShort);
    if (!isId(file, 0, "RIFF")) return failed(WaveError::NotRiff);
    if (!isId(file, 8, "WAVE")) return failed(WaveError::NotWave);

    // All offsets are 64-bit so that no 32-bit size can wrap around the checks.
    const std::uint64_t riffEnd = std::uint64_t{le32(file, 4)} + kChunkHeaderSize;
    // Bytes after the declared end are allowed and ignored: a size field of 36 ends the form at
    // 44, however long the file is.
    if (riffEnd > file.size()) return failed(WaveError::Truncated);
    // A size field below 4 leaves no room for "WAVE" inside the form; 0 gives an end of 8.
    if (riffEnd < kHeaderSize) return failed(WaveError::TooShort);

    std::optional<WaveFormat> format;
    std::optional<std::span<const std::byte>> data;
    WaveImage image;

    std::uint64_t at = kHeaderSize;
    // A missing last pad byte leaves `at` one past riffEnd, so the test is for less, not for
    // unequal.
    while (at < riffEnd) {
        if (riffEnd - at < kChunkHeaderSize) return failed(WaveError::Truncated);
        const std::uint64_t size = le32(file, static_cast<std::size_t>(at + 4));
        const std::uint64_t bodyAt = at + kChunkHeaderSize;
        // Compared with what is left; the check above keeps bodyAt at or below riffEnd, so the
        // subtraction cannot wrap.
        if (size > riffEnd - bodyAt) return failed(WaveError::Truncated);
        const auto body =
            file.subspan(static_cast<std::size_t>(bodyAt), static_cast<std::size_t>(size));
        const auto id = static_cast<std::size_t>(at);

        if (isId(file, id, "fmt ")) {
            if (format) return failed(WaveError::BadFormatChunk);
            WaveError error = WaveError::None;
            format = readFormat(body, error);
            if (!format) return failed(error);
        } else if (isId(file, id, "data")) {
            if (data) return failed(WaveError::NoData);
            data = body;
        } else if (isId(file, id, "fact") && body.size() >= 4) {
            image.factFrames = le32(body, 0);
            image.hasFact = true;
        }
        // Odd-sized chunks carry a pad byte; a writer that left it off the last chunk is forgiven.
        at = bodyAt + size + (size & 1);
    }

    if (!format) return failed(WaveError::NoFormat);
    if (!data) return failed(WaveError::NoData);
    image.format = *format;
    // Done after the walk because "data" may come before "fmt ". Ten bytes at a blockAlign of 4
    // are cut to 8.
    image.samples = data->first(data->size() - data->size() % format->blockAlign);
    return image;
}

}  // namespace mirelo::platform
