// The sound layer's module: one stream on the sound server, fed every sound, the latest cutting
// off the one before; corked between sounds, so that the sound thread sleeps while the game is
// silent.
//
// It speaks the server's native protocol on its UNIX socket itself (platform/sound_protocol.*):
// the server's client library would bring in some forty libraries of codecs for six short PCM
// sounds. The thread polls the socket and a wake-up counter of its own and never waits on the
// server inside a call: a stalled or vanished server can hold up neither the game nor the
// player's destruction. It reads the socket only while it waits for an answer it needs: the
// server's other replies and notices are read with that answer, not each with a wake-up.
#include "platform/sound_engine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/sound_protocol.h"

namespace mirelo::platform {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;
using namespace std::chrono_literals;
namespace wire = pulse;

// How long the server gets to answer before the game stays silent.
constexpr auto kServerAnswerTime = 3s;
// How long a player waits before it tries the server again, on the next sound asked for: a server
// that is not there, or went away, may be back any moment (restarted, or the session's one
// starting late); one that stalled, flooded or spoke nonsense is left alone for longer. Nothing
// is tried while no sound is asked for.
constexpr auto kServerGoneRetryTime = 1s;
constexpr auto kServerFaultRetryTime = 10s;
// The server asks for more data each time this much has played. It gets none (each sound is
// written whole at once), but every request is a wake-up: as long as the longest sound of the
// game (half a second), so that a sound plays through without one.
constexpr auto kRequestSize = 500ms;
// The stream's buffer: with twice the request size, the server leaves the sink's own buffer as
// short as the sink can do, so that a new sound is heard at once.
constexpr auto kStreamBuffer = 2 * kRequestSize;
// The stream is asked where it is this long after the sound's last sample should have left the
// sink (the sink's latency as the server chose it), so that it has mostly played out by then.
constexpr auto kEndCheckDelay = 5ms;
// What is left to play below this counts as played: the stream is corked.
constexpr auto kEndSlack = 2ms;
// Replies left unread past which the socket is read anyway, so that they never pile up at the
// server (sounds cut off one after another are never asked about).
constexpr std::size_t kMaxUnread = 64;
// Bytes waiting for a server that does not read them, past which it is given up.
constexpr std::size_t kMaxUnsent = 4u << 20;
// What is read of the server's messages at each wake-up, and the longest one taken: its replies
// to a playback client are a few hundred bytes. What is held of them stays well under 1 MB.
constexpr std::size_t kReadSize = 16u << 10;
constexpr std::uint32_t kMaxMessage = 64u << 10;
// Messages that answer nothing asked (notices: more data wanted, the stream started or ran dry)
// come a few, at most some tens, a second. A server sending more, at length, floods the client:
// past this allowance (refilled at this rate, up to this much) it is given up as a stalled one.
constexpr std::size_t kNoticeBytesPerSecond = 64u << 10;
// The highest rate and channel count the server takes.
constexpr int kMaxRate = 384000;
constexpr int kMaxChannels = 32;

std::optional<wire::StreamFormat> formatOf(const PcmClip& clip) {
    if (clip.sampleRate <= 0 || clip.sampleRate > kMaxRate || clip.channels <= 0 ||
        clip.channels > kMaxChannels || (clip.bitsPerSample != 8 && clip.bitsPerSample != 16))
        return std::nullopt;
    // 8-bit sounds go widened to 16 bits: a stream that runs dry is filled with zero bytes,
    // silence in this format but full scale negative in unsigned 8-bit (a click on PipeWire).
    wire::StreamFormat stream;
    stream.format = wire::kS16LE;
    stream.rate = static_cast<std::uint32_t>(clip.sampleRate);
    stream.channels = static_cast<std::uint8_t>(clip.channels);
    return stream;
}

// Unsigned 8-bit samples as signed 16-bit little-endian ones of the same level.
wire::Bytes widened(std::span<const std::uint8_t> u8) {
    wire::Bytes s16;
    s16.reserve(2 * u8.size());
    for (const std::uint8_t x : u8) {
        const auto v = static_cast<std::uint16_t>((x - 128) * 256);
        s16.push_back(static_cast<std::uint8_t>(v & 0xFF));
        s16.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return s16;
}

std::uint32_t bytesFor(Clock::duration d, const wire::StreamFormat& stream) {
    const auto frames = std::chrono::duration_cast<microseconds>(d).count() * stream.rate / 1'000'000;
    return static_cast<std::uint32_t>(frames) * stream.frameSize();
}

microseconds timeOf(std::uint64_t bytes, const wire::StreamFormat& stream) {
    return microseconds(
        static_cast<std::int64_t>(bytes / stream.frameSize() * 1'000'000 / stream.rate));
}

// Where the server listens: the UNIX sockets $PULSE_SERVER names, else the user's own.
std::vector<std::string> serverSockets() {
    std::vector<std::string> paths;
    if (const char* named = std::getenv("PULSE_SERVER")) {
        // Addresses are separated by blanks. Split by hand: a string stream would bring up the
        // C++ library's whole locale machinery for one environment variable.
        const std::string list(named);
        const char* const blanks = " \t\n\v\f\r";
        for (std::size_t at = list.find_first_not_of(blanks); at != std::string::npos;
             at = list.find_first_not_of(blanks, at)) {
            const std::size_t end = list.find_first_of(blanks, at);
            std::string address = list.substr(at, end == std::string::npos ? end : end - at);
            at = end;
            if (address.front() == '{') {  // a machine it is meant for: taken to be this one
                const auto brace = address.find('}');
                address = brace == std::string::npos ? std::string() : address.substr(brace + 1);
            }
            if (address.rfind("unix:", 0) == 0) address.erase(0, 5);
            if (!address.empty() && address.front() == '/') paths.push_back(address);
        }
    }
    if (!paths.empty()) return paths;
    if (const char* runtime = std::getenv("PULSE_RUNTIME_PATH"); runtime && *runtime)
        paths.push_back(std::string(runtime) + "/native");
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        paths.push_back(std::string(runtime) + "/pulse/native");
    return paths;
}

// The cookie that proves we may play, or zeros for a server that lets anyone in or knows us by
// our credentials.
wire::Bytes cookie() {
    std::vector<std::string> files;
    if (const char* named = std::getenv("PULSE_COOKIE"); named && *named) files.push_back(named);
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        files.push_back(std::string(config) + "/pulse/cookie");
    if (const char* home = std::getenv("HOME"); home && *home) {
        files.push_back(std::string(home) + "/.config/pulse/cookie");
        files.push_back(std::string(home) + "/.pulse-cookie");
    }
    for (const auto& file : files) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        wire::Bytes bytes(wire::kCookieSize);
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        ::close(fd);
        if (got == bytes.size()) return bytes;
    }
    return wire::Bytes(wire::kCookieSize, 0);
}

// Why the server was given up.
enum class Fault { Gone, Misbehaved };

// What a reply answers.
enum class Asked { Auth, ClientName, Stream, Timing, Other };
// Replies that nothing waits for: the socket is not watched for them alone.
bool awaited(Asked asked) { return asked != Asked::Other; }

struct Pending {
    Asked asked = Asked::Other;
    unsigned stream = 0;      // the stream it was about
    unsigned generation = 0;  // the sound that was playing when it was asked
};

class Engine final : public SoundEngine {
public:
    Engine() : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~Engine() override {
        closeServer();
        if (wakeFd_ >= 0) ::close(wakeFd_);
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    void wake() override {
        if (wakeFd_ < 0) return;
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
    }

    void run(SoundRequests& requests) override {
        if (wakeFd_ < 0) return;
        connectServer();
        for (;;) {
            // What broke while the loop slept is let go of first: the sound that was waiting
            // for it is dropped, not one asked for since.
            if (broken_) closeServer();
            if (streamBroken_) {
                closeStream();
                wanted_.reset();
                haveWanted_ = false;
            }
            const SoundRequests::Request r = requests.take();
            if (r.quit) break;
            if (r.any) {
                wanted_ = r.clip;
                haveWanted_ = true;
            }
            serve();
            // Sleeps until the server or the player has something; no timer runs while silent.
            if (!waitForEvents()) break;
        }
        // Leaving the server ends the stream there at once, whatever it still held.
        closeServer();
    }

private:
    // Brings what plays in line with what was asked last, as far as the server allows now.
    void serve() {
        if (!haveWanted_) return;
        if (!wanted_) {
            silence();
            haveWanted_ = false;
            return;
        }
        if (!contextReady_) {
            if (socket_ < 0 && !connectServer()) wanted_.reset(), haveWanted_ = false;
            return;  // the sound waits for the connection, or is dropped when it fails
        }
        const auto format = formatOf(*wanted_);
        if (!format) {
            wanted_.reset();
            haveWanted_ = false;
            return;
        }
        if (!stream_ || format_ != *format) {
            openStream(*format);
            return;
        }
        if (!streamReady_) return;
        start(std::move(wanted_));
        haveWanted_ = false;
    }

    // Starts connecting; false when there is no server to try now.
    bool connectServer() {
        if (socket_ >= 0) return true;
        if (failedOnce_ && Clock::now() - failedAt_ < retryAfter_) return false;
        for (const std::string& path : serverSockets()) {
            sockaddr_un address{};
            if (path.size() >= sizeof address.sun_path) continue;
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd < 0) break;
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                socket_ = fd;
                break;
            }
            ::close(fd);
        }
        if (socket_ < 0) return fail(Fault::Gone), false;
        answerAt_ = Clock::now() + kServerAnswerTime;
        // A server that knows its own user gets our credentials from the kernel with the first
        // packet; one that does not, the cookie. The client's name follows at once, without
        // waiting for the answer.
        const std::uint32_t authTag = ask({Asked::Auth});
        send(wire::Packet(wire::kAuth, authTag).u32(wire::kVersion).arbitrary(cookie()).frame());
        const std::pair<std::string_view, std::string_view> name[] = {
            {"application.name", "Mirelo"}};
        send(wire::Packet(wire::kSetClientName, ask({Asked::ClientName})).proplist(name).frame());
        return true;
    }

    void openStream(const wire::StreamFormat& format) {
        closeStream();
        stream_ = ++streamSerial_;
        format_ = format;
        corked_ = true;
        const std::uint32_t v = version_;
        const std::pair<std::string_view, std::string_view> name[] = {{"media.name", "Mirelo"}};
        wire::Packet p(wire::kCreatePlaybackStream, ask({Asked::Stream, stream_}));
        p.streamFormat(format)
            .channelMap(format.channels)
            .u32(wire::kInvalidIndex)  // the default sink
            .nullString()
            .u32(0xFFFFFFFFu)  // the longest queue the server allows
            .boolean(true)     // corked: playback is started and stopped by hand
            .u32(bytesFor(kStreamBuffer, format))
            .u32(0)  // no prebuffering, for the same reason
            .u32(bytesFor(kRequestSize, format))
            .u32(stream_)  // a sync group of its own
            .cvolume(format.channels, wire::kVolumeNorm);
        // No channel remapping, remixing, fixed format, rate or channels, moves or variable rate.
        for (int i = 0; i < 7; ++i) p.boolean(false);
        p.boolean(false)  // not muted
            .boolean(true)  // the server fits the sink's latency to the buffer asked for
            .proplist(name);
        if (v >= 14) p.boolean(false).boolean(false);  // no volume given, no early requests
        // Mute left alone, the sink's suspending left alone, no failure on suspend.
        if (v >= 15) p.boolean(false).boolean(false).boolean(false);
        if (v >= 17) p.boolean(false);  // the volume is not relative
        if (v >= 18) p.boolean(false);  // not passed through
        if (v >= 21) p.u8(0);           // no formats other than the sample stream
        send(p.frame());
    }

    // Replaces whatever the stream holds with the whole of `clip` and lets it play. The flush
    // also brings the stream's end back to where the sink reads: a stream that ran dry before
    // it was corked has read past it, and would skip the start of the next sound.
    void start(std::shared_ptr<const PcmClip> clip) {
        send(wire::Packet(wire::kFlushPlaybackStream, ask({})).u32(channel_).frame());
        const std::span pcm(reinterpret_cast<const std::uint8_t*>(clip->pcm.constData()),
                            static_cast<std::size_t>(clip->pcm.size()));
        wire::Bytes data;
        if (clip->bitsPerSample == 8)
            wire::appendSamples(data, channel_, widened(pcm));
        else
            wire::appendSamples(data, channel_, pcm);
        send(data);
        const std::uint64_t bytes = clip->bitsPerSample == 8 ? 2 * pcm.size() : pcm.size();
        if (corked_) {
            sendCork(false);
            corked_ = false;
        }
        ++generation_;
        endAt_ = Clock::now() + timeOf(bytes, format_) + sinkLatency_ + kEndCheckDelay;
        endCorks_ = false;
    }

    // Drops what the stream holds and stops it; the server hears nothing more.
    void silence() {
        endAt_.reset();
        if (!stream_ || !streamReady_) return;
        send(wire::Packet(wire::kFlushPlaybackStream, ask({})).u32(channel_).frame());
        cork();
    }

    void cork() {
        if (corked_ || !stream_) return;
        sendCork(true);
        corked_ = true;
    }

    void sendCork(bool corked) {
        send(wire::Packet(wire::kCorkPlaybackStream, ask({})).u32(channel_).boolean(corked).frame());
    }

    // The last sample may have played: asks the server, and corks once it has.
    void checkEnd() {
        endAt_.reset();
        if (!stream_ || !streamReady_ || corked_) return;
        timeval now{};
        ::gettimeofday(&now, nullptr);
        send(wire::Packet(wire::kGetPlaybackLatency,
                          ask({Asked::Timing, stream_, generation_}))
                 .u32(channel_)
                 .timeval(static_cast<std::uint32_t>(now.tv_sec),
                          static_cast<std::uint32_t>(now.tv_usec))
                 .frame());
    }

    // The server's answer on where the stream is. `r` is null when it could not say.
    void onTiming(wire::Reader* r) {
        // The end of what was written, less what the sink has played: what is still to come.
        // Once the stream has run dry the read index is past the end and the difference is
        // negative; the sink's own delay still holds the last of it.
        microseconds left{0};
        if (r) {
            const std::uint64_t sinkUsec = r->usec();
            r->usec();     // the source's delay: none for playback
            r->boolean();  // playing
            r->timeval();  // when we asked
            r->timeval();  // when the server answered
            const std::int64_t written = r->s64();
            const std::int64_t read = r->s64();
            if (r->ok()) {
                const std::int64_t queued = written - read;
                const auto magnitude =
                    timeOf(static_cast<std::uint64_t>(queued < 0 ? -queued : queued), format_);
                const auto us = microseconds(static_cast<std::int64_t>(sinkUsec)) +
                                (queued < 0 ? -magnitude : magnitude);
                left = us > microseconds(0) ? us : microseconds(0);
            }
        }
        if (left > kEndSlack) {
            endAt_ = Clock::now() + left + kEndSlack;
            endCorks_ = true;
        } else {
            cork();
        }
    }

    // The time the server gave for the last sample has passed: the stream is corked without
    // asking it again.
    void onEndReached() {
        endAt_.reset();
        if (!stream_ || !streamReady_ || corked_) return;
        cork();
    }

    // Sleeps until the socket, the player or a timer has something, then deals with it.
    bool waitForEvents() {
        // A server that goes away shows as a hang-up on the socket, watched or not.
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {socket_, 0, 0}};
        if (awaiting_ > 0 || pending_.size() > kMaxUnread) fds[1].events |= POLLIN;
        if (!unsent_.empty()) fds[1].events |= POLLOUT;
        const nfds_t count = socket_ >= 0 ? 2 : 1;
        std::optional<Clock::time_point> due = answerAt_;
        if (endAt_ && (!due || *endAt_ < *due)) due = endAt_;
        timespec wait{};
        if (due) {
            const auto ns = std::max<std::int64_t>(
                0, std::chrono::duration_cast<std::chrono::nanoseconds>(*due - Clock::now())
                       .count());
            wait.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
            wait.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        }
        if (::ppoll(fds, count, due ? &wait : nullptr, nullptr) < 0) return errno == EINTR;
        if (fds[0].revents & POLLIN) {
            std::uint64_t woken = 0;
            [[maybe_unused]] const auto got = ::read(wakeFd_, &woken, sizeof woken);
        }
        if (count == 2 && fds[1].revents) {
            if (fds[1].revents & POLLOUT) flush();
            if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) receive();
        }
        const auto now = Clock::now();
        if (answerAt_ && now >= *answerAt_) {
            answerAt_.reset();
            if (!contextReady_) fail(Fault::Misbehaved);
        }
        if (endAt_ && now >= *endAt_) endCorks_ ? onEndReached() : checkEnd();
        return true;
    }

    // A tag for a command whose reply says `what`.
    std::uint32_t ask(Pending what) {
        const std::uint32_t tag = nextTag_++;
        pending_[tag] = what;
        if (awaited(what.asked)) ++awaiting_;
        return tag;
    }

    void send(const wire::Bytes& frame) {
        if (socket_ < 0 || broken_) return;
        unsent_.insert(unsent_.end(), frame.begin(), frame.end());
        if (unsent_.size() > kMaxUnsent) return fail(Fault::Misbehaved);
        flush();
    }

    void flush() {
        while (socket_ >= 0 && !unsent_.empty()) {
            const ssize_t n =
                ::send(socket_, unsent_.data(), unsent_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0) {
                if (errno == EINTR) continue;
                if (errno != EAGAIN) fail(Fault::Gone);
                return;
            }
            unsent_.erase(unsent_.begin(), unsent_.begin() + n);
        }
    }

    // Reads one helping of what the server sent, and deals with every whole message in it; what
    // is left waits for the next wake-up, so that a server that sends without end can neither
    // keep the thread busy nor fill its memory.
    void receive() {
        std::uint8_t buffer[kReadSize];
        for (;;) {
            const ssize_t n = ::recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0) return fail(Fault::Gone);  // the server went away
            if (n < 0) {
                if (errno == EINTR) continue;
                if (errno != EAGAIN) fail(Fault::Gone);
                break;
            }
            received_.insert(received_.end(), buffer, buffer + n);
            break;
        }
        std::size_t at = 0;
        while (!broken_ && received_.size() - at >= wire::kDescriptorSize) {
            const auto d = wire::readDescriptor(
                std::span<const std::uint8_t, wire::kDescriptorSize>(received_.data() + at,
                                                                     wire::kDescriptorSize));
            if (d.length > kMaxMessage) return fail(Fault::Misbehaved);
            if (received_.size() - at - wire::kDescriptorSize < d.length) break;
            const std::span body(received_.data() + at + wire::kDescriptorSize, d.length);
            // Only packets come to a playback client; anything else is passed over, as a notice.
            if (d.channel == wire::kPacketChannel && d.length > 0)
                onPacket(body);
            else
                onNotice(wire::kDescriptorSize + d.length);
            at += wire::kDescriptorSize + d.length;
        }
        received_.erase(received_.begin(), received_.begin() + static_cast<std::ptrdiff_t>(at));
    }

    void onPacket(std::span<const std::uint8_t> body) {
        wire::Reader r(body);
        const std::uint32_t command = r.u32();
        const std::uint32_t tag = r.u32();
        if (!r.ok()) return fail(Fault::Misbehaved);
        switch (command) {
        case wire::kReply:
        case wire::kError: {
            const auto it = pending_.find(tag);
            if (it == pending_.end()) return onNotice(wire::kDescriptorSize + body.size());
            const Pending asked = it->second;
            pending_.erase(it);
            if (awaited(asked.asked)) --awaiting_;
            onReply(asked, command == wire::kReply, r);
            return;
        }
        case wire::kPlaybackStreamKilled:
            if (streamReady_ && r.u32() == channel_ && r.ok()) streamBroken_ = true;
            return onNotice(wire::kDescriptorSize + body.size());
        default:
            // Requests for more data (each sound is written whole), the stream running dry (read
            // late, so that its time has passed), notices.
            return onNotice(wire::kDescriptorSize + body.size());
        }
    }

    // A message that answers nothing asked, of `bytes`: taken from the allowance.
    void onNotice(std::size_t bytes) {
        const auto now = Clock::now();
        const double seconds = std::chrono::duration<double>(now - noticesAt_).count();
        noticesAt_ = now;
        noticeAllowance_ = std::min<double>(
            kNoticeBytesPerSecond, noticeAllowance_ + seconds * kNoticeBytesPerSecond);
        noticeAllowance_ -= static_cast<double>(bytes);
        if (noticeAllowance_ < 0) fail(Fault::Misbehaved);
    }

    void onReply(const Pending& asked, bool ok, wire::Reader& r) {
        switch (asked.asked) {
        case Asked::Auth: {
            const std::uint32_t version = r.u32() & wire::kVersionMask;
            if (!ok || !r.ok() || version < wire::kOldestServer) return fail(Fault::Misbehaved);
            version_ = std::min(version, wire::kVersion);
            return;
        }
        case Asked::ClientName:
            if (!ok) return fail(Fault::Misbehaved);
            contextReady_ = true;
            answerAt_.reset();
            return;
        case Asked::Stream: {
            const std::uint32_t channel = r.u32();
            if (asked.stream != stream_) {
                // A stream given up before the server made it: it goes at once.
                if (ok && r.ok()) deleteStream(channel);
                return;
            }
            // A format the server refuses: that sound stays silent.
            if (!ok || !r.ok()) {
                streamBroken_ = true;
                return;
            }
            channel_ = channel;
            streamReady_ = true;
            sinkLatency_ = sinkLatencyOf(r);
            return;
        }
        case Asked::Timing:
            if (asked.stream != stream_ || asked.generation != generation_ || corked_) return;
            onTiming(ok ? &r : nullptr);
            return;
        case Asked::Other:
            return;
        }
    }

    // The rest of a new stream's reply: the sink's latency as the server chose it, or none when
    // the reply does not say.
    static microseconds sinkLatencyOf(wire::Reader& r) {
        r.u32();  // the stream's index among the sink's inputs
        r.u32();  // bytes the server asks for
        for (int i = 0; i < 4; ++i) r.u32();  // the buffer's sizes as the server set them
        r.streamFormat();
        r.channelMap();
        r.u32();     // the sink
        r.string();  // its name
        r.boolean();  // suspended
        const std::uint64_t latency = r.usec();
        return r.ok() ? microseconds(static_cast<std::int64_t>(latency)) : microseconds(0);
    }

    void deleteStream(std::uint32_t channel) {
        send(wire::Packet(wire::kDeletePlaybackStream, ask({})).u32(channel).frame());
    }

    // Gives the server up until the retry time has passed; the sound waiting for it is dropped.
    // A server that misbehaved stays given up for the longer time whatever follows.
    void fail(Fault fault) {
        broken_ = true;
        if (fault == Fault::Misbehaved) faulted_ = true;
    }

    void closeStream() {
        endAt_.reset();
        streamBroken_ = false;
        if (!stream_) return;
        if (streamReady_) deleteStream(channel_);
        stream_ = 0;
        streamReady_ = false;
        corked_ = true;
    }

    void closeServer() {
        const bool failed = broken_;
        broken_ = true;  // nothing more is sent
        closeStream();
        broken_ = false;
        answerAt_.reset();
        if (socket_ >= 0) ::close(socket_);
        socket_ = -1;
        unsent_.clear();
        received_.clear();
        pending_.clear();
        awaiting_ = 0;
        contextReady_ = false;
        noticeAllowance_ = kNoticeBytesPerSecond;
        noticesAt_ = Clock::now();
        const bool faulted = std::exchange(faulted_, false);
        if (failed) {
            failedOnce_ = true;
            failedAt_ = Clock::now();
            retryAfter_ = faulted ? kServerFaultRetryTime : kServerGoneRetryTime;
            wanted_.reset();
            haveWanted_ = false;
        }
    }

    const int wakeFd_;
    int socket_ = -1;
    std::uint32_t version_ = wire::kOldestServer;
    bool contextReady_ = false;
    bool broken_ = false;
    bool faulted_ = false;  // what broke was the server's doing: stalled, flooded, nonsense
    bool failedOnce_ = false;
    Clock::time_point failedAt_;
    Clock::duration retryAfter_ = kServerGoneRetryTime;
    double noticeAllowance_ = kNoticeBytesPerSecond;  // bytes of notices the server may still send
    Clock::time_point noticesAt_ = Clock::now();
    std::optional<Clock::time_point> answerAt_;
    wire::Bytes unsent_;
    wire::Bytes received_;
    std::uint32_t nextTag_ = 0;
    std::map<std::uint32_t, Pending> pending_;
    int awaiting_ = 0;  // pending replies that something waits for

    unsigned stream_ = 0;  // the stream asked for, by serial; 0 for none
    unsigned streamSerial_ = 0;
    std::uint32_t channel_ = 0;  // the server's name for it, once ready
    wire::StreamFormat format_{};
    microseconds sinkLatency_{0};
    bool streamReady_ = false;
    bool streamBroken_ = false;
    bool corked_ = true;
    std::optional<Clock::time_point> endAt_;
    bool endCorks_ = false;  // at endAt_, cork rather than ask the server where it is
    unsigned generation_ = 0;

    std::shared_ptr<const PcmClip> wanted_;
    bool haveWanted_ = false;
};

}  // namespace
}  // namespace mirelo::platform

extern "C" __attribute__((visibility("default"))) mirelo::platform::SoundEngine*
mirelo_sound_engine_create() {
    return new mirelo::platform::Engine;
}
