// The WAVE parser against good, odd and hostile file images.
#include "platform/wave.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "tests/sound/wave_builder.h"

namespace mirelo::platform {
namespace {

using test::build;
using test::Bytes;
using test::Chunk;
using test::factChunk;
using test::Fmt;
using test::fmtChunk;
using test::Riff;

// The default 0x80 is the midpoint of unsigned 8-bit samples, so a body made this way is silence;
// rows that need recognisable other bytes pass their own value.
Bytes filled(std::size_t n, std::uint8_t v = 0x80) {
    return Bytes(n, std::byte{v});
}

// No size is given, so build() writes the body's true length and pads an odd body: data(101)
// becomes 8 header bytes, 101 samples and one pad byte.
Chunk data(std::size_t n) {
    return {"data", filled(n)};
}

// One table row: a file image and what parseWave must make of it. A row that expects an error can
// stop after `error`, because the test never looks at the later fields then.
struct Case {
    std::string name;
    Bytes file;
    WaveError error;
    WaveFormat format = {};       // checked when error is None
    std::size_t sampleBytes = 0;  // checked when error is None
    // Left unset, the row demands that the parser reports no fact at all, which is also the
    // expectation for a fact chunk too short to hold its 32-bit count.
    std::optional<std::uint32_t> fact = {};
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failing row would be printed as a dump of raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// In order: channels, rate, bits per sample, bytes per frame. The last follows from the others: 1
// * 8 / 8 = 1 here, 2 * 16 / 8 = 4 for the stereo format.
const WaveFormat kMono8{1, 11025, 8, 1};
const WaveFormat kStereo16{2, 44100, 16, 4};

std::vector<Case> cases() {
    const Fmt stereo16{.channels = 2, .rate = 44100, .bits = 16, .size = 16};
    // The whole file is 146 bytes with a RIFF size of 138 (4 for the form, 26 for fmt, 108 for
    // data). After the cut only 128 bytes follow the RIFF header, so both sizes overrun the file.
    Bytes cut = build({.chunks = {fmtChunk({}), data(100)}});
    cut.erase(cut.end() - 10, cut.end());  // the RIFF and data sizes still promise all 100 samples

    // Accepted images come first, refused ones after the blank line. Some sizes are picked to the
    // byte: seven data bytes at 4 per frame leave one whole frame, 4 bytes. 0xFFFFFFF8 plus an
    // 8-byte chunk header is exactly 2^32, which 32-bit arithmetic would turn into 0. The RIFF
    // size 4 + 26 + 8 + 10 + 4 takes in four trailer bytes, half a chunk header.
    return {
        {"Fmt16", build({.chunks = {fmtChunk({.size = 16}), data(100)}}), WaveError::None, kMono8,
         100},
        {"Fmt18WithFact", build({.chunks = {fmtChunk({}), factChunk(100), data(100)}}),
         WaveError::None, kMono8, 100, 100},
        {"Stereo16", build({.chunks = {fmtChunk(stereo16), data(400)}}), WaveError::None, kStereo16,
         400},
        {"PartialFrameDropped", build({.chunks = {fmtChunk(stereo16), data(7)}}), WaveError::None,
         kStereo16, 4},
        {"OddUnknownChunkPadded",
         build({.chunks = {{"LIST", filled(5, 'x')}, fmtChunk({}), data(10)}}), WaveError::None,
         kMono8, 10},
        {"OddDataPadded", build({.chunks = {fmtChunk({}), data(101)}}), WaveError::None, kMono8,
         101},
        {"OddLastChunkWithoutPad",
         build({.chunks = {fmtChunk({}), {"data", filled(101), {}, false}}}), WaveError::None,
         kMono8, 101},
        {"DataBeforeFmt", build({.chunks = {data(10), fmtChunk({})}}), WaveError::None, kMono8, 10},
        {"UnknownChunksAround",
         build({.chunks = {{"junk", filled(8)}, fmtChunk({}), data(10), {"cue ", filled(3)}}}),
         WaveError::None, kMono8, 10},
        {"EmptyData", build({.chunks = {fmtChunk({}), data(0)}}), WaveError::None, kMono8, 0},
        {"BytesAfterRiffIgnored",
         build({.chunks = {fmtChunk({}), data(10)}, .trailer = filled(9, 0xFF)}), WaveError::None,
         kMono8, 10},
        {"ShortFactIgnored", build({.chunks = {fmtChunk({}), {"fact", filled(2)}, data(10)}}),
         WaveError::None, kMono8, 10},

        {"Empty", {}, WaveError::TooShort},
        {"ElevenBytes", filled(11), WaveError::TooShort},
        {"WrongMagic", build({.magic = "RIFX", .chunks = {fmtChunk({}), data(10)}}),
         WaveError::NotRiff},
        {"NotWaveForm", build({.form = "AVI ", .chunks = {fmtChunk({}), data(10)}}),
         WaveError::NotWave},
        {"TruncatedData", cut, WaveError::Truncated},
        {"RiffSizeHuge", build({.size = 0xFFFFFFFF, .chunks = {fmtChunk({}), data(10)}}),
         WaveError::Truncated},
        {"RiffSizeBelowHeader", build({.size = 2, .chunks = {fmtChunk({}), data(10)}}),
         WaveError::TooShort},
        {"DataSizeHuge", build({.chunks = {fmtChunk({}), {"data", filled(10), 0xFFFFFFFF}}}),
         WaveError::Truncated},
        {"DataSizePastRiff", build({.chunks = {fmtChunk({}), {"data", filled(10), 12}}}),
         WaveError::Truncated},
        {"UnknownSizeWraps",
         build({.chunks = {{"junk", filled(4), 0xFFFFFFF8}, fmtChunk({}), data(10)}}),
         WaveError::Truncated},
        {"ChunkHeaderCut",
         build({.size = 4 + 26 + 8 + 10 + 4,
                .chunks = {fmtChunk({}), data(10)},
                .trailer = filled(4)}),
         WaveError::Truncated},
        {"ZeroChannels", build({.chunks = {fmtChunk({.channels = 0, .blockAlign = 1}), data(10)}}),
         WaveError::UnsupportedFormat},
        {"ThreeChannels", build({.chunks = {fmtChunk({.channels = 3}), data(12)}}),
         WaveError::UnsupportedFormat},
        {"TwentyFourBits", build({.chunks = {fmtChunk({.bits = 24}), data(12)}}),
         WaveError::UnsupportedFormat},
        {"ZeroRate", build({.chunks = {fmtChunk({.rate = 0}), data(10)}}),
         WaveError::UnsupportedFormat},
        {"FloatTag", build({.chunks = {fmtChunk({.tag = 3, .bits = 16}), data(10)}}),
         WaveError::UnsupportedFormat},
        {"ExtensibleTag", build({.chunks = {fmtChunk({.tag = 0xFFFE, .size = 40}), data(10)}}),
         WaveError::UnsupportedFormat},
        {"BlockAlignLies", build({.chunks = {fmtChunk({.blockAlign = 4}), data(12)}}),
         WaveError::UnsupportedFormat},
        {"FmtTooShort", build({.chunks = {fmtChunk({.size = 14}), data(10)}}),
         WaveError::BadFormatChunk},
        {"TwoFmt", build({.chunks = {fmtChunk({}), fmtChunk({}), data(10)}}),
         WaveError::BadFormatChunk},
        {"NoFmt", build({.chunks = {data(10)}}), WaveError::NoFormat},
        {"NoData", build({.chunks = {fmtChunk({}), factChunk(0)}}), WaveError::NoData},
        {"TwoData", build({.chunks = {fmtChunk({}), data(10), data(10)}}), WaveError::NoData},
    };
}

class WaveParse : public testing::TestWithParam<Case> {};

TEST_P(WaveParse, GivesFormatAndSamplesOrRefuses) {
    const Case& c = GetParam();
    const WaveImage image = parseWave(c.file);
    // Names are compared so that a failure shows words. The assertion is fatal because the checks
    // below only make sense once the verdict is the expected one.
    ASSERT_EQ(waveErrorName(image.error), waveErrorName(c.error));
    if (c.error != WaveError::None) {
        // A refused image must not hand out samples, even when the fault lies after a good data
        // chunk, as in the row with two of them.
        EXPECT_TRUE(image.samples.empty());
        return;
    }
    EXPECT_EQ(image.format, c.format);
    EXPECT_EQ(image.samples.size(), c.sampleBytes);
    EXPECT_EQ(image.hasFact, c.fact.has_value());
    if (c.fact) {
        EXPECT_EQ(image.factFrames, *c.fact);
    }
    // The samples are a view into the file's own buffer, so both ends must lie within it. An empty
    // view is left out, as its pointer may be anything.
    if (!image.samples.empty()) {
        EXPECT_GE(image.samples.data(), c.file.data());
        EXPECT_LE(image.samples.data() + image.samples.size(), c.file.data() + c.file.size());
    }
}

// The row's name becomes part of the test's name, so each must be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Table, WaveParse, testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

// The samples of a good image are the data chunk's body, byte for byte.
TEST(WaveParseSamples, AreTheDataChunk) {
    const Fmt f{.size = 16};
    // 20 ms at 11025 Hz is 220.5 frames, rounded up to 221. The odd length makes build() add a pad
    // byte, which must not show up among the samples.
    const Bytes samples = test::tone(f, 440, 20);
    const Bytes file = build({.chunks = {fmtChunk(f), {"data", samples}}});
    const WaveImage image = parseWave(file);
    ASSERT_TRUE(image.ok());
    EXPECT_TRUE(
        std::equal(samples.begin(), samples.end(), image.samples.begin(), image.samples.end()));
    // At 8-bit mono a frame is one byte, so the two counts agree.
    EXPECT_EQ(image.frames(), samples.size());
}

void expectInside(const WaveImage& image, std::span<const std::byte> file) {
    if (image.samples.empty()) return;
    EXPECT_GE(image.samples.data(), file.data());
    EXPECT_LE(image.samples.data() + image.samples.size(), file.data() + file.size());
}

// Every cut of a good file, each parsed from a buffer of exactly that length, so that any read
// past the end shows under the address sanitizer.
TEST(WaveParseHostile, EveryTruncationIsSafe) {
    // The image is 92 bytes: 12 for the RIFF header and form, 12 for LIST with its pad, 26 for
    // fmt, 12 for fact and 30 for data with its pad.
    const Bytes whole = build(
        {.chunks = {{"LIST", filled(3, 'x')}, fmtChunk({}), factChunk(21), {"data", filled(21)}}});
    for (std::size_t n = 0; n <= whole.size(); ++n) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        const WaveImage image = parseWave(cut);
        // The RIFF size counts the final pad byte, so even losing that is a cut file.
        EXPECT_EQ(image.ok(), n == whole.size()) << "cut at " << n;
        expectInside(image, cut);
    }
}

TEST(WaveParseHostile, RandomCorruptionIsSafe) {
    const Bytes good = build({.chunks = {fmtChunk({}), factChunk(64), {"data", filled(64)}}});
    std::mt19937 random(12345);
    std::uniform_int_distribution<std::size_t> at(0, good.size() - 1);
    std::uniform_int_distribution<int> value(0, 255);
    for (int round = 0; round < 20000; ++round) {
        // Each round starts from a fresh copy, so damage never builds up beyond the one to four
        // writes of that round.
        Bytes file = good;
        for (int k = 0; k < 1 + round % 4; ++k) file[at(random)] = std::byte(value(random));
        const WaveImage image = parseWave(file);
        expectInside(image, file);
        // Damage may leave a valid file, for instance when it hits only sample bytes, so neither
        // verdict is demanded. What is accepted must still hold whole frames of whatever format it
        // now declares.
        if (image.ok()) {
            EXPECT_EQ(image.samples.size() % image.format.blockAlign, 0U);
        }
    }
}

// The game's own sounds, when the assets are in the tree: all six must be playable images.
TEST(WaveParseAssets, GameSoundsParse) {
    const std::filesystem::path dir =
        std::filesystem::path(MIRELO_SOURCE_DIR) / "assets" / "sounds";
    std::vector<std::filesystem::path> files;
    // Iterating over a missing directory would throw; this way a tree without the assets ends in a
    // skip.
    if (std::filesystem::is_directory(dir))
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().extension() == ".wav") files.push_back(e.path());
    if (files.empty()) GTEST_SKIP() << "no sounds in " << dir;
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses keep this from being read as a function declaration. `raw` must
        // outlive `image`, whose samples point into it.
        const std::string raw((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
        const WaveImage image = parseWave(std::as_bytes(std::span(raw.data(), raw.size())));
        EXPECT_TRUE(image.ok()) << path << ": " << waveErrorName(image.error);
        EXPECT_GT(image.frames(), 0U) << path;
    }
}

}  // namespace
}  // namespace mirelo::platform
