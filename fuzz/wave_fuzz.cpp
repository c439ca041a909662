// Fuzzes the WAVE parser: it reads nothing outside the image (the input sits in a buffer of its
// exact size, so AddressSanitizer sees any stray read), and a format it reports is the one the
// image's first "fmt " chunk spells out, with samples from its first "data" chunk.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

#include "fuzz/check.h"
#include "platform/wave.h"

using mirelo::fuzz::check;

namespace {

uint32_t le(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// Where the first chunk of this id starts its body, walking the chunks plainly; -1 if none.
long long findChunk(const uint8_t* file, size_t size, const char* id, uint32_t& chunkSize) {
    const unsigned long long end = std::min<unsigned long long>(size, 8ull + le(file + 4, 4));
    unsigned long long at = 12;
    while (at + 8 <= end) {
        chunkSize = le(file + at + 4, 4);
        if (std::memcmp(file + at, id, 4) == 0) return static_cast<long long>(at + 8);
        at += 8ull + chunkSize + (chunkSize & 1);
    }
    return -1;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto copy = std::make_unique<std::byte[]>(size ? size : 1);
    if (size) std::memcpy(copy.get(), data, size);
    const std::span<const std::byte> file(copy.get(), size);
    const mirelo::platform::WaveImage image = mirelo::platform::parseWave(file);
    if (!image.ok()) {
        check(image.samples.empty(), "samples given with an error");
        return 0;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(copy.get());
    uint32_t fmtSize = 0, dataSize = 0;
    const long long fmt = findChunk(bytes, size, "fmt ", fmtSize);
    const long long body = findChunk(bytes, size, "data", dataSize);
    check(fmt >= 0 && body >= 0, "a format without both chunks");
    check(fmtSize >= 16 && static_cast<unsigned long long>(fmt) + 16 <= size,
          "a format chunk cut short");
    const uint8_t* f = bytes + fmt;
    check(le(f, 2) == 1, "a format that is not PCM");
    check(image.format.channels == le(f + 2, 2), "channels not as written");
    check(image.format.sampleRate == le(f + 4, 4), "sample rate not as written");
    check(image.format.blockAlign == le(f + 12, 2), "frame size not as written");
    check(image.format.bitsPerSample == le(f + 14, 2), "bits not as written");
    check(image.format.blockAlign != 0, "a frame of no bytes");
    const auto* samples = reinterpret_cast<const uint8_t*>(image.samples.data());
    check(image.samples.empty() || samples == bytes + body, "samples not from the data chunk");
    check(image.samples.size() == dataSize - dataSize % image.format.blockAlign,
          "samples not the whole frames of the data chunk");
    check(image.samples.size() % image.format.blockAlign == 0, "samples not whole frames");
    check(
        samples == nullptr || (samples >= bytes && samples + image.samples.size() <= bytes + size),
        "samples outside the image");
    return 0;
}
