// The sound server's native protocol: frames and tagged values, written and read.
#include "platform/sound_protocol.h"

#include <algorithm>

namespace mirelo::platform::pulse {
namespace {

// The type tags that precede each value.
constexpr char kTagU8 = 'B';
constexpr char kTagU32 = 'L';
constexpr char kTagS64 = 'r';
constexpr char kTagUsec = 'U';
constexpr char kTagTrue = '1';
constexpr char kTagFalse = '0';
constexpr char kTagString = 't';
constexpr char kTagNullString = 'N';
constexpr char kTagArbitrary = 'x';
constexpr char kTagTimeval = 'T';
constexpr char kTagStreamFormat = 'a';
constexpr char kTagChannelMap = 'm';
constexpr char kTagCvolume = 'v';
constexpr char kTagProplist = 'P';

constexpr std::uint8_t kPositionMono = 0;
constexpr std::uint8_t kPositionLeft = 1;
constexpr std::uint8_t kPositionRight = 2;
constexpr std::uint8_t kPositionAux0 = 12;

// Sends the most significant byte first, whatever the machine's own byte order: 44100 (0x0000AC44)
// goes out as 00 00 AC 44.
void putWord(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Writes five untagged words, 20 bytes. The length counts only what follows the descriptor, never
// the descriptor itself.
void putDescriptor(Bytes& out, std::uint32_t length, std::uint32_t channel) {
    putWord(out, length);
    putWord(out, channel);
    putWord(out, 0);  // offset: none, the data follows what the stream holds
    putWord(out, 0);
    putWord(out, 0);  // flags: for data, seek relative to the end of what was written
}

}  // namespace

// The command and tag are ordinary tagged values, so they take the first ten bytes of the body,
// and arguments must be chained on in the order the command expects.
Packet::Packet(std::uint32_t command, std::uint32_t tag) {
    u32(command);
    u32(tag);
}

void Packet::word(std::uint32_t v) { putWord(body_, v); }

Packet& Packet::u8(std::uint8_t v) {
    body_.push_back(kTagU8);
    body_.push_back(v);
    return *this;
}

Packet& Packet::u32(std::uint32_t v) {
    body_.push_back(kTagU32);
    word(v);
    return *this;
}

// The tag is itself the value; no byte follows it.
Packet& Packet::boolean(bool v) {
    body_.push_back(v ? kTagTrue : kTagFalse);
    return *this;
}

// The text has no length in front, so a zero byte inside it would end it early for whoever reads
// it.
Packet& Packet::string(std::string_view s) {
    body_.push_back(kTagString);
    body_.insert(body_.end(), s.begin(), s.end());
    body_.push_back(0);
    return *this;
}

Packet& Packet::nullString() {
    body_.push_back(kTagNullString);
    return *this;
}

Packet& Packet::arbitrary(std::span<const std::uint8_t> data) {
    body_.push_back(kTagArbitrary);
    word(static_cast<std::uint32_t>(data.size()));
    body_.insert(body_.end(), data.begin(), data.end());
    return *this;
}

Packet& Packet::timeval(std::uint32_t seconds, std::uint32_t micros) {
    body_.push_back(kTagTimeval);
    word(seconds);
    word(micros);
    return *this;
}

Packet& Packet::streamFormat(const StreamFormat& stream) {
    body_.push_back(kTagStreamFormat);
    body_.push_back(stream.format);
    body_.push_back(stream.channels);
    word(stream.rate);
    return *this;
}

// One channel is mono and two are left and right; any other count gets consecutive auxiliary
// positions, so four channels give 12, 13, 14, 15.
Packet& Packet::channelMap(std::uint8_t channels) {
    body_.push_back(kTagChannelMap);
    body_.push_back(channels);
    for (std::uint8_t i = 0; i < channels; ++i) {
        if (channels == 1)
            body_.push_back(kPositionMono);
        else if (channels == 2)
            body_.push_back(i == 0 ? kPositionLeft : kPositionRight);
        else
            body_.push_back(static_cast<std::uint8_t>(kPositionAux0 + i));
    }
    return *this;
}

Packet& Packet::cvolume(std::uint8_t channels, std::uint32_t volume) {
    body_.push_back(kTagCvolume);
    body_.push_back(channels);
    for (std::uint8_t i = 0; i < channels; ++i) word(volume);
    return *this;
}

// Each value goes with its ending zero, as the server keeps strings in a property list.
Packet& Packet::proplist(std::span<const std::pair<std::string_view, std::string_view>> entries) {
    body_.push_back(kTagProplist);
    for (const auto& [key, value] : entries) {
        string(key);
        // The size is sent twice, as a tagged number and again inside the arbitrary value, and
        // both must count the added zero: "abc" gives 4 and 4.
        Bytes text(value.begin(), value.end());
        text.push_back(0);
        u32(static_cast<std::uint32_t>(text.size()));
        arbitrary(text);
    }
    // A null string where the next key would stand ends the list, so an empty list is just the two
    // tags.
    return nullString();
}

// Builds a fresh copy and leaves the body as it was, so the length is taken only when all values
// are in.
Bytes Packet::frame() const {
    Bytes out;
    out.reserve(kDescriptorSize + body_.size());
    putWord(out, static_cast<std::uint32_t>(body_.size()));
    putWord(out, kPacketChannel);
    putWord(out, 0);
    putWord(out, 0);
    putWord(out, 0);
    out.insert(out.end(), body_.begin(), body_.end());
    return out;
}

// Adds to what out already holds. Each piece of at most kMaxDataFrame bytes gets its own
// descriptor; an empty span adds nothing.
void appendSamples(Bytes& out, std::uint32_t channel, std::span<const std::uint8_t> samples) {
    while (!samples.empty()) {
        const auto part = samples.first(std::min(samples.size(), kMaxDataFrame));
        putDescriptor(out, static_cast<std::uint32_t>(part.size()), channel);
        out.insert(out.end(), part.begin(), part.end());
        samples = samples.subspan(part.size());
    }
}

Descriptor readDescriptor(std::span<const std::uint8_t, kDescriptorSize> bytes) {
    const auto word = [&](std::size_t i) {
        // Each byte is widened to unsigned before the shift, since a top byte of 128 or more would
        // not fit a signed int.
        return std::uint32_t{bytes[4 * i]} << 24 | std::uint32_t{bytes[4 * i + 1]} << 16 |
               std::uint32_t{bytes[4 * i + 2]} << 8 | std::uint32_t{bytes[4 * i + 3]};
    };
    // Words 2 and 3, the offset, are passed over.
    return {word(0), word(1), word(4)};
}

// Every read passes through here first. It checks the tag and that size bytes follow it, then
// steps past the tag only. A failure is sticky: ok_ stays false and all later reads fail too. With
// 4 bytes left, a u32 fails, as only 3 follow its tag.
bool Reader::tag(char expected, std::size_t size) {
    if (!ok_ || at_ >= body_.size() || body_[at_] != static_cast<std::uint8_t>(expected) ||
        body_.size() - at_ - 1 < size)
        return ok_ = false;
    ++at_;
    return true;
}

// Checks no bounds itself; call it only after tag() has succeeded with the same size.
std::uint64_t Reader::bigEndian(std::size_t size) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < size; ++i) v = v << 8 | body_[at_ + i];
    at_ += size;
    return v;
}

// Zero is also a valid value, so only ok_ tells a failed read from a real zero.
std::uint32_t Reader::u32() {
    return tag(kTagU32, 4) ? static_cast<std::uint32_t>(bigEndian(4)) : 0;
}

std::int64_t Reader::s64() { return tag(kTagS64, 8) ? static_cast<std::int64_t>(bigEndian(8)) : 0; }

std::uint64_t Reader::usec() { return tag(kTagUsec, 8) ? bigEndian(8) : 0; }

bool Reader::boolean() {
    // Looks before calling tag(), because a mismatch there would mark the whole reader as failed.
    // Anything that is neither true nor false does fail, and reads as false.
    if (ok_ && at_ < body_.size() && body_[at_] == kTagTrue) return tag(kTagTrue, 0);
    tag(kTagFalse, 0);
    return false;
}

void Reader::timeval() {
    if (tag(kTagTimeval, 8)) at_ += 8;
}

void Reader::string() {
    if (ok_ && at_ < body_.size() && body_[at_] == kTagNullString) {
        tag(kTagNullString, 0);
        return;
    }
    // Even an empty string needs one byte after its tag, the ending zero.
    if (!tag(kTagString, 1)) return;
    while (at_ < body_.size() && body_[at_] != 0) ++at_;
    if (at_ == body_.size())
        ok_ = false;  // no ending zero
    else
        ++at_;
}

void Reader::streamFormat() {
    // One byte of format, one of channels and four of rate, as Packet::streamFormat writes them.
    if (tag(kTagStreamFormat, 6)) at_ += 6;
}

void Reader::channelMap() {
    if (!tag(kTagChannelMap, 1)) return;
    // tag() vouched only for this count byte, so the positions it announces are checked separately
    // before being skipped.
    const std::size_t channels = body_[at_++];
    if (body_.size() - at_ < channels)
        ok_ = false;
    else
        at_ += channels;
}

}  // namespace mirelo::platform::pulse
