// The sound server's protocol as the sound module writes and reads it: values read back as
// written, and packets cut short or of the wrong types never read past their end.
#include "platform/sound_protocol.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace mirelo::test {
namespace {

namespace wire = platform::pulse;

// The packet's values, without its frame descriptor.
wire::Bytes bodyOf(const wire::Packet& p) {
    const wire::Bytes frame = p.frame();
    return wire::Bytes(frame.begin() + wire::kDescriptorSize, frame.end());
}

TEST(Protocol, FrameDescriptorGivesTheLengthOnThePacketChannel) {
    const wire::Bytes frame = wire::Packet(wire::kAuth, 7).u32(wire::kVersion).frame();
    ASSERT_GE(frame.size(), wire::kDescriptorSize);
    const auto d =
        wire::readDescriptor(std::span<const std::uint8_t, wire::kDescriptorSize>(frame.data(),
                                                                                wire::kDescriptorSize));
    EXPECT_EQ(d.length, frame.size() - wire::kDescriptorSize);
    EXPECT_EQ(d.channel, wire::kPacketChannel);
    EXPECT_EQ(d.flags, 0U);
}

TEST(Protocol, ValuesReadBackAsWritten) {
    wire::Packet p(wire::kCreatePlaybackStream, 0xABCDEF01u);
    p.boolean(true)
        .boolean(false)
        .string("sink")
        .nullString()
        .streamFormat({wire::kS16LE, 2, 44100})
        .channelMap(2)
        .timeval(1, 2)
        .u32(0xFFFFFFFFu);
    const wire::Bytes body = bodyOf(p);
    wire::Reader r(body);
    EXPECT_EQ(r.u32(), wire::kCreatePlaybackStream);
    EXPECT_EQ(r.u32(), 0xABCDEF01u);
    EXPECT_TRUE(r.boolean());
    EXPECT_FALSE(r.boolean());
    r.string();
    r.string();
    r.streamFormat();
    r.channelMap();
    r.timeval();
    EXPECT_EQ(r.u32(), 0xFFFFFFFFu);
    EXPECT_TRUE(r.ok());
    // Past the end: nothing more to read.
    EXPECT_EQ(r.u32(), 0U);
    EXPECT_FALSE(r.ok());
}

// Big-endian 64-bit values, as the server sends times and stream positions.
TEST(Protocol, SixtyFourBitValuesAreBigEndianAndSigned) {
    const wire::Bytes body = {'U', 0, 0, 0, 0, 0, 0x01, 0x02, 0x03,
                              'r', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE};
    wire::Reader r(body);
    EXPECT_EQ(r.usec(), 0x010203U);
    EXPECT_EQ(r.s64(), -2);
    EXPECT_TRUE(r.ok());
}

struct Cut {
    std::string name;
    wire::Bytes body;
    std::function<void(wire::Reader&)> read;
};

void PrintTo(const Cut& c, std::ostream* os) { *os << c.name; }

class BrokenPacket : public testing::TestWithParam<Cut> {};

// A value cut off by the packet's end, or of another type than asked, fails the reader for good;
// what is read after it is zero and nothing past the end is touched (the sanitizer build would
// see it).
TEST_P(BrokenPacket, FailsWithoutReadingPastItsEnd) {
    const Cut& c = GetParam();
    // A copy of exactly the packet's size, so that a read past it is a read past the buffer.
    const std::vector<std::uint8_t> exact(c.body.begin(), c.body.end());
    wire::Reader r(exact);
    c.read(r);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.u32(), 0U);
    EXPECT_FALSE(r.boolean());
    EXPECT_FALSE(r.ok());
}

std::vector<Cut> brokenPackets() {
    const auto u32 = [](wire::Reader& r) { r.u32(); };
    return {
        {"Empty", {}, u32},
        {"U32CutShort", {'L', 0, 0, 1}, u32},
        {"WrongTag", {'B', 5}, u32},
        {"UsecCutShort", {'U', 0, 0, 0, 0, 0, 0, 0}, [](wire::Reader& r) { r.usec(); }},
        {"S64ForUsec", {'r', 0, 0, 0, 0, 0, 0, 0, 1}, [](wire::Reader& r) { r.usec(); }},
        {"BooleanWrongTag", {'L'}, [](wire::Reader& r) { r.boolean(); }},
        {"StringWithoutItsEnd", {'t', 'a', 'b'}, [](wire::Reader& r) { r.string(); }},
        {"StringTagOnly", {'t'}, [](wire::Reader& r) { r.string(); }},
        {"TimevalCutShort", {'T', 0, 0, 0, 1, 0, 0}, [](wire::Reader& r) { r.timeval(); }},
        {"StreamFormatCutShort", {'a', 3, 2, 0, 0}, [](wire::Reader& r) { r.streamFormat(); }},
        {"ChannelMapLongerThanThePacket", {'m', 200, 1, 2}, [](wire::Reader& r) { r.channelMap(); }},
        {"ChannelMapWithoutCount", {'m'}, [](wire::Reader& r) { r.channelMap(); }},
        {"SecondValueCut", {'L', 0, 0, 0, 1, 'L', 0}, [](wire::Reader& r) {
             EXPECT_EQ(r.u32(), 1U);
             r.u32();
         }},
    };
}

INSTANTIATE_TEST_SUITE_P(Table, BrokenPacket, testing::ValuesIn(brokenPackets()),
                         [](const auto& info) { return info.param.name; });

// Samples go in frames the server's memory pool takes, each on the stream's channel, with
// nothing lost or added.
TEST(Protocol, SamplesAreSplitIntoFramesOfTheStream) {
    for (const std::size_t size : {std::size_t{1}, wire::kMaxDataFrame, wire::kMaxDataFrame + 1,
                                   3 * wire::kMaxDataFrame + 17}) {
        SCOPED_TRACE(size);
        std::vector<std::uint8_t> samples(size);
        for (std::size_t i = 0; i < size; ++i) samples[i] = static_cast<std::uint8_t>(i * 7);
        wire::Bytes out;
        wire::appendSamples(out, 5, samples);
        std::vector<std::uint8_t> carried;
        std::size_t at = 0;
        while (at < out.size()) {
            ASSERT_GE(out.size() - at, wire::kDescriptorSize);
            const auto d = wire::readDescriptor(
                std::span<const std::uint8_t, wire::kDescriptorSize>(out.data() + at,
                                                                     wire::kDescriptorSize));
            EXPECT_EQ(d.channel, 5U);
            EXPECT_EQ(d.flags, 0U);  // after what the stream holds
            EXPECT_GT(d.length, 0U);
            EXPECT_LE(d.length, wire::kMaxDataFrame);
            at += wire::kDescriptorSize;
            ASSERT_LE(d.length, out.size() - at);
            carried.insert(carried.end(), out.begin() + static_cast<std::ptrdiff_t>(at),
                           out.begin() + static_cast<std::ptrdiff_t>(at + d.length));
            at += d.length;
        }
        EXPECT_EQ(carried, samples);
    }
}

}  // namespace
}  // namespace mirelo::test
