// The asset files' own format fields: BMP and ICO headers, palettes, masks, WAVE chunks.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDirIterator>
#include <array>
#include <cstdint>
#include <set>

#include "platform/resources.h"
#include "tests/assets/asset_table.h"

namespace mirelo::tests {
namespace {

using platform::assetFileBytes;

// The cast keeps bytes of 0x80 and above positive: where char is signed, 0x80 would otherwise
// widen to 0xFFFFFF80. There is no length check here or in the readers built on this one, so
// callers compare the array's size first.
std::uint32_t u8(const QByteArray& b, int at) {
    return static_cast<std::uint8_t>(b.at(at));
}
// Little-endian, low byte first, as BMP, ICO and WAVE store their numbers: the bytes 10 2B give
// 0x2B10, which is 11024 decimal.
std::uint32_t u16(const QByteArray& b, int at) {
    return u8(b, at) | u8(b, at + 1) << 8;
}
std::uint32_t u32(const QByteArray& b, int at) {
    return u16(b, at) | u16(b, at + 2) << 16;
}
// For the header fields that are signed, width and height. A negative BMP height means rows stored
// top-down, so it has to show as negative here.
std::int32_t s32(const QByteArray& b, int at) {
    return static_cast<std::int32_t>(u32(b, at));
}

// The standard 16-colour palette as BMP stores it (blue, green, red, 0).
constexpr std::array<std::uint32_t, 16> kStandard = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// Needs 64 readable bytes from `at`. Read as a little-endian number, an entry has blue in its
// lowest byte, so the stored bytes 00 00 80 00 compare as 0x800000. The fourth byte takes part too
// and must be 0.
bool hasStandardPalette(const QByteArray& b, int at) {
    for (int i = 0; i < 16; ++i)
        if (u32(b, at + 4 * i) != kStandard[static_cast<std::size_t>(i)]) return false;
    return true;
}

// Bytes in one row of 4-bit pixels, rounded up to a multiple of 4. A width of 149 needs 596 bits:
// (596 + 31) / 32 = 19 words, so 76 bytes.
int stride4bpp(int width) {
    return ((width * 4 + 31) / 32) * 4;
}
// The same rounding at one bit per pixel. A 16-pixel row fills only 2 bytes but takes 4, as much
// as a 32-pixel row.
int strideMask(int width) {
    return ((width + 31) / 32) * 4;
}

// Checks a BITMAPINFOHEADER with 16 colours at `at`; `heightFactor` is 2 inside an icon.
void expectInfoHeader(const QByteArray& b, int at, int width, int height, int heightFactor) {
    EXPECT_EQ(u32(b, at), 40u) << "BITMAPINFOHEADER size";
    EXPECT_EQ(s32(b, at + 4), width);
    // In an icon the height field counts the colour rows and the mask rows together, so a 32-pixel
    // picture stores 64.
    EXPECT_EQ(s32(b, at + 8), height * heightFactor) << "positive: rows stored bottom-up";
    EXPECT_EQ(u16(b, at + 12), 1u) << "planes";
    EXPECT_EQ(u16(b, at + 14), 4u) << "bits per pixel";
    EXPECT_EQ(u32(b, at + 16), 0u) << "uncompressed";
    EXPECT_EQ(u32(b, at + 32), 16u) << "colours used";
}

TEST(AssetFormat, BitmapsAre4BitWithTheirPalettes) {
    for (const PictureFile& f : bitmapFiles()) {
        SCOPED_TRACE(f.path.toStdString());
        const QByteArray b = assetFileBytes(f.path);
        // Ends the test before any read past a short file; every fixed offset used below lies
        // within the first 118 bytes.
        ASSERT_GT(b.size(), 118);
        EXPECT_EQ(b.left(2), QByteArray("BM"));
        EXPECT_EQ(u32(b, 2), static_cast<std::uint32_t>(b.size())) << "file size field";
        // 14 bytes of file header, 40 of info header and 16 palette entries of 4 bytes make 118.
        EXPECT_EQ(u32(b, 10), 118u) << "pixel data follows header and 16-entry palette";
        expectInfoHeader(b, 14, f.width, f.height, 1);
        // For a 60 by 80 picture the stride is 32, giving 2560 bytes of pixels and a file of 2678.
        const int bits = stride4bpp(f.width) * f.height;
        EXPECT_EQ(u32(b, 34), static_cast<std::uint32_t>(bits)) << "image size";
        EXPECT_EQ(b.size(), 118 + bits) << "rows padded to 4 bytes, nothing after them";
        // Checked both ways: a file listed without the standard palette must differ from it in at
        // least one entry.
        EXPECT_EQ(hasStandardPalette(b, 54), f.standardPalette);
    }
}

// One icon picture at `at` in the file: header, palette, colour bits and an AND mask.
void expectIconImage(const QByteArray& b, int entry, int width, int height, bool standard) {
    // `entry` is the picture's 16-byte directory entry, which holds its size, depth, data length
    // and data offset. The dimensions are single bytes there.
    EXPECT_EQ(u8(b, entry), static_cast<std::uint32_t>(width));
    EXPECT_EQ(u8(b, entry + 1), static_cast<std::uint32_t>(height));
    EXPECT_EQ(u8(b, entry + 2), 16u) << "colour count";
    EXPECT_EQ(u16(b, entry + 4), 1u) << "planes";
    EXPECT_EQ(u16(b, entry + 6), 4u) << "bits per pixel";
    const int bytes = static_cast<int>(u32(b, entry + 8));
    const int at = static_cast<int>(u32(b, entry + 12));
    // The offset counts from the start of the file. A failure here leaves only this helper; the
    // calling test goes on.
    ASSERT_LE(at + bytes, b.size());
    expectInfoHeader(b, at, width, height, 2);
    const int xorSize = stride4bpp(width) * height;
    const int maskSize = strideMask(width) * height;
    // A 32 by 32 picture has 40 + 64 + 512 + 128 = 744 bytes, a 16 by 16 one 40 + 64 + 128 + 64 =
    // 296.
    EXPECT_EQ(bytes, 40 + 64 + xorSize + maskSize) << "colour bits followed by the AND mask";
    EXPECT_EQ(u32(b, at + 20), static_cast<std::uint32_t>(xorSize + maskSize));
    EXPECT_EQ(hasStandardPalette(b, at + 40), standard);
}

TEST(AssetFormat, IconsAre4BitWithMasks) {
    for (const PictureFile& f : singleIconFiles()) {
        SCOPED_TRACE(f.path.toStdString());
        const QByteArray b = assetFileBytes(f.path);
        // The 6-byte icon header and one 16-byte directory entry must be there before they are
        // read.
        ASSERT_GE(b.size(), 22);
        EXPECT_EQ(u16(b, 0), 0u);
        EXPECT_EQ(u16(b, 2), 1u) << "type icon";
        ASSERT_EQ(u16(b, 4), 1u) << "one picture";
        expectIconImage(b, 6, f.width, f.height, f.standardPalette);
        EXPECT_EQ(b.size(),
                  22 + 40 + 64 + stride4bpp(f.width) * f.height + strideMask(f.width) * f.height);
    }
}

TEST(AssetFormat, RankIconHoldsBothSizesWithItsOwnPalette) {
    const QByteArray b = assetFileBytes(QStringLiteral("icons/rank.ico"));
    // Two directory entries follow the 6-byte header, at 6 and 22, so the directory ends at 38.
    ASSERT_GE(b.size(), 38);
    EXPECT_EQ(u16(b, 2), 1u);
    ASSERT_EQ(u16(b, 4), 2u);
    expectIconImage(b, 6, 32, 32, false);
    expectIconImage(b, 22, 16, 16, false);
}

// Walks the chunks of a RIFF WAVE file and checks their order and the PCM format.
TEST(AssetFormat, SoundsAreEightBitMonoWaveFiles) {
    for (const SoundFile& s : soundFiles()) {
        SCOPED_TRACE("sound " + std::to_string(s.number));
        const QByteArray b = platform::loadDataResource(s.number, "SOUND");
        ASSERT_GT(b.size(), 12);
        EXPECT_EQ(b.left(4), QByteArray("RIFF"));
        // The RIFF size leaves out the 8 bytes of its own tag and size field.
        EXPECT_EQ(u32(b, 4), static_cast<std::uint32_t>(b.size() - 8));
        EXPECT_EQ(b.mid(8, 4), QByteArray("WAVE"));
        std::vector<QByteArray> order;
        int at = 12;
        // Stays -1 until a data chunk is met, which the assertion after the walk relies on.
        int dataAt = -1;
        while (at + 8 <= b.size()) {
            const QByteArray id = b.mid(at, 4);
            const int size = static_cast<int>(u32(b, at + 4));
            order.push_back(id);
            const int body = at + 8;
            // Checked before the body is read, so a chunk size running past the end of the file
            // stops the test.
            ASSERT_LE(body + size, b.size()) << id.toStdString();
            if (id == "fmt ") {
                EXPECT_EQ(size, s.fmtSize);
                EXPECT_EQ(u16(b, body), 1u) << "PCM";
                EXPECT_EQ(u16(b, body + 2), 1u) << "mono";
                EXPECT_EQ(u32(b, body + 4), 11025u) << "sample rate";
                EXPECT_EQ(u32(b, body + 8), 11025u) << "bytes per second";
                EXPECT_EQ(u16(b, body + 12), 1u) << "block align";
                EXPECT_EQ(u16(b, body + 14), 8u) << "bits per sample";
                // Only the 18-byte form of the format chunk has this trailing count; in the
                // 16-byte form the next chunk starts here.
                if (size == 18) {
                    EXPECT_EQ(u16(b, body + 16), 0u) << "no extra format bytes";
                }
            } else if (id == "fact") {
                EXPECT_EQ(size, 4);
                EXPECT_EQ(u32(b, body), static_cast<std::uint32_t>(s.samples));
            } else if (id == "data") {
                // With one channel of one byte per sample, the chunk's byte count equals the
                // sample count.
                EXPECT_EQ(size, s.samples);
                dataAt = body;
            }
            // The size field leaves the pad byte out. Sound 11 has 2133 data bytes, so one more is
            // skipped and the walk ends at 12 + 26 + 12 + 2142 = 2192.
            at = body + size + (size & 1);  // chunks are padded to even sizes
        }
        // A missing pad byte fails here as well, since the walk would then end one past the file's
        // size.
        EXPECT_EQ(at, b.size()) << "no stray bytes after the last chunk";
        EXPECT_EQ(order, (std::vector<QByteArray>{"fmt ", "fact", "data"}));
        ASSERT_GE(dataAt, 0);
        // Starts and ends on silence, never touches either rail (no clipping).
        EXPECT_EQ(u8(b, dataAt), 128u);
        EXPECT_EQ(u8(b, dataAt + s.samples - 1), 128u);
        // Starting from the opposite extremes lets the first sample replace both, so `hi - lo`
        // below cannot wrap around.
        std::uint32_t lo = 255, hi = 0;
        for (int i = 0; i < s.samples; ++i) {
            lo = std::min(lo, u8(b, dataAt + i));
            hi = std::max(hi, u8(b, dataAt + i));
        }
        EXPECT_GT(lo, 0u);
        EXPECT_LT(hi, 255u);
        EXPECT_GT(hi - lo, 100u) << "loud enough to hear";
    }
}

TEST(AssetFormat, CollectionHoldsExactlyTheInventory) {
    std::set<QString> expected;
    for (const PictureFile& f : bitmapFiles()) expected.insert(f.path);
    for (const PictureFile& f : singleIconFiles()) expected.insert(f.path);
    expected.insert(QStringLiteral("icons/rank.ico"));
    // The window icon: the desktop icon's PNGs at the sizes a window manager asks for.
    for (const int side : {16, 32, 48, 64})
        expected.insert(QStringLiteral("hicolor/%1x%1/mirelo.png").arg(side));
    for (const SoundFile& s : soundFiles())
        expected.insert(QStringLiteral("sounds/sound%1.wav").arg(s.number));
    // If even this one file cannot be read, the test ends here instead of listing the whole
    // inventory as missing.
    ASSERT_FALSE(assetFileBytes(QStringLiteral("icons/app.ico")).isEmpty());
    std::set<QString> found;
    QDirIterator it(QStringLiteral(":/mirelo"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) found.insert(it.next().mid(QStringLiteral(":/mirelo/").size()));
    // Sets make the directory order irrelevant and compare both ways: a file missing from the
    // collection fails, and so does one that no table lists.
    EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace mirelo::tests
