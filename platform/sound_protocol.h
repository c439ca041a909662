// The sound server's native protocol as far as the sound module speaks it: the frames on its UNIX
// socket, the tagged values its packets are made of, and the commands the module sends and reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace mirelo::platform::pulse {

using Bytes = std::vector<std::uint8_t>;

// Every frame starts with five big-endian words: length, channel, offset (two words), flags.
inline constexpr std::size_t kDescriptorSize = 20;
// Packets (commands and replies) travel on this channel; samples on the stream's own.
inline constexpr std::uint32_t kPacketChannel = 0xFFFFFFFFu;
// A frame longer than this is taken for a broken server, as the server does for its clients.
inline constexpr std::uint32_t kMaxFrame = 16u << 20;
// Samples go in frames of at most this much, as the server's memory pool takes them.
inline constexpr std::size_t kMaxDataFrame = 64u << 10;
inline constexpr std::size_t kCookieSize = 256;
// The protocol version spoken here; servers older than kOldestServer are not used (they predate
// property lists and the server choosing the latency).
inline constexpr std::uint32_t kVersion = 32;
inline constexpr std::uint32_t kOldestServer = 13;
inline constexpr std::uint32_t kVersionMask = 0xFFFFu;
inline constexpr std::uint32_t kInvalidIndex = 0xFFFFFFFFu;
inline constexpr std::uint32_t kVolumeNorm = 0x10000u;

enum Command : std::uint32_t {
    kError = 0,
    kReply = 2,
    kCreatePlaybackStream = 3,
    kDeletePlaybackStream = 4,
    kAuth = 8,
    kSetClientName = 9,
    kGetPlaybackLatency = 14,
    kCorkPlaybackStream = 41,
    kFlushPlaybackStream = 42,
    kPlaybackStreamKilled = 64,
};

enum SampleFormat : std::uint8_t { kU8 = 0, kS16LE = 3 };

struct StreamFormat {
    std::uint8_t format = kU8;
    std::uint8_t channels = 0;
    std::uint32_t rate = 0;
    std::uint32_t frameSize() const { return channels * (format == kU8 ? 1u : 2u); }
    bool operator==(const StreamFormat&) const = default;
};

// One packet being built: the command and its tag, then the values in order.
class Packet {
public:
    Packet(std::uint32_t command, std::uint32_t tag);
    Packet& u8(std::uint8_t v);
    Packet& u32(std::uint32_t v);
    Packet& boolean(bool v);
    Packet& string(std::string_view s);
    Packet& nullString();
    Packet& arbitrary(std::span<const std::uint8_t> data);
    Packet& timeval(std::uint32_t seconds, std::uint32_t micros);
    Packet& streamFormat(const StreamFormat& stream);
    // The usual positions: mono, left and right, or auxiliary channels past two.
    Packet& channelMap(std::uint8_t channels);
    Packet& cvolume(std::uint8_t channels, std::uint32_t volume);
    Packet& proplist(std::span<const std::pair<std::string_view, std::string_view>> entries);
    // The whole frame, descriptor first.
    Bytes frame() const;

private:
    void word(std::uint32_t v);
    Bytes body_;
};

// Appends data frames carrying `samples` to `out`, to be played after what the stream holds.
void appendSamples(Bytes& out, std::uint32_t channel, std::span<const std::uint8_t> samples);

struct Descriptor {
    std::uint32_t length = 0;
    std::uint32_t channel = 0;
    std::uint32_t flags = 0;
};
Descriptor readDescriptor(std::span<const std::uint8_t, kDescriptorSize> bytes);

// Reads a packet's values in order. A value of another type, or one cut off by the packet's end,
// makes ok() false for good, and every read from then on gives zero.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> body) : body_(body) {}
    std::uint32_t u32();
    std::int64_t s64();
    std::uint64_t usec();
    bool boolean();
    // Values read past, for what is not needed of a reply.
    void timeval();
    void string();
    void streamFormat();
    void channelMap();
    bool ok() const { return ok_; }

private:
    bool tag(char expected, std::size_t size);
    std::uint64_t bigEndian(std::size_t size);
    std::span<const std::uint8_t> body_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

}  // namespace mirelo::platform::pulse
