// The sound layer's module: one PulseAudio stream, fed every sound, the latest cutting off the one
// before; corked between sounds, so that the sound thread sleeps while the game is silent.
//
// The thread runs a PulseAudio main loop of its own and never waits on the server inside a call:
// a stalled or vanished server can hold up neither the game nor the player's destruction.
#include "platform/sound_engine.h"

#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>
#include <pulse/timeval.h>

#include <chrono>
#include <cstdint>

namespace mirelo::shell {
namespace {

using Clock = std::chrono::steady_clock;

// How long the server gets to answer before the game stays silent.
constexpr pa_usec_t kServerAnswerTime = 3 * PA_USEC_PER_SEC;
// How long a player without a server waits before it tries again, on the next sound asked for.
constexpr auto kServerRetryTime = std::chrono::seconds(10);
// The server asks for more data each time this much has played. It gets none (each sound is
// written whole at once), but every request is a wake-up: as long as the longest sound of the
// game (half a second), so that a sound plays through without one.
constexpr pa_usec_t kRequestSize = 500 * PA_USEC_PER_MSEC;
// The stream's buffer: with twice the request size, the server leaves the sink's own buffer as
// short as the sink can do, so that a new sound is heard at once.
constexpr pa_usec_t kStreamBuffer = 2 * kRequestSize;
// The stream is asked where it is when the server says it has run dry, or this long after the
// sound's last sample should have left the sink, whichever comes first.
constexpr pa_usec_t kEndCheckDelay = 200 * PA_USEC_PER_MSEC;
// What is left to play below this counts as played: the stream is corked.
constexpr pa_usec_t kEndSlack = 2 * PA_USEC_PER_MSEC;

pa_sample_spec formatOf(const PcmClip& clip) {
    pa_sample_spec sample{};
    sample.format = clip.bitsPerSample == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
    sample.rate = static_cast<std::uint32_t>(clip.sampleRate);
    sample.channels = static_cast<std::uint8_t>(clip.channels);
    return sample;
}

bool sameFormat(const pa_sample_spec& a, const pa_sample_spec& b) {
    return a.format == b.format && a.rate == b.rate && a.channels == b.channels;
}

void drop(pa_operation* op) {
    if (op) pa_operation_unref(op);
}

class Engine final : public SoundEngine {
public:
    Engine() : loop_(pa_mainloop_new()) {}
    ~Engine() override {
        closeServer();
        if (loop_) pa_mainloop_free(loop_);
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    void wake() override {
        if (loop_) pa_mainloop_wakeup(loop_);
    }

    void run(SoundRequests& requests) override {
        if (!loop_) return;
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
            if (pa_mainloop_iterate(loop_, 1, nullptr) < 0) break;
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
            if (!context_ && !connectServer()) wanted_.reset(), haveWanted_ = false;
            return;  // the sound waits for the connection, or is dropped when it fails
        }
        if (!stream_ || !sameFormat(format_, formatOf(*wanted_))) {
            openStream(formatOf(*wanted_));
            return;
        }
        if (!streamReady_) return;
        start(std::move(wanted_));
        haveWanted_ = false;
    }

    // Starts connecting; false when there is no server to try now.
    bool connectServer() {
        if (context_) return true;
        if (failedOnce_ && Clock::now() - failedAt_ < kServerRetryTime) return false;
        context_ = pa_context_new(pa_mainloop_get_api(loop_), "Mirelo");
        if (!context_) return fail(), false;
        pa_context_set_state_callback(context_, &Engine::onContextState, this);
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0)
            return fail(), false;
        arm(answerTimer_, kServerAnswerTime, &Engine::onAnswerTimeout);
        return true;
    }

    void openStream(const pa_sample_spec& format) {
        closeStream();
        if (!pa_sample_spec_valid(&format)) {
            wanted_.reset();
            haveWanted_ = false;
            return;
        }
        stream_ = pa_stream_new(context_, "Mirelo", &format, nullptr);
        if (!stream_) return fail();
        format_ = format;
        pa_stream_set_state_callback(stream_, &Engine::onStreamState, this);
        pa_stream_set_underflow_callback(stream_, &Engine::onRunDry, this);
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(kStreamBuffer, &format));
        attr.prebuf = 0;  // playback is started and stopped by hand, by corking
        attr.minreq = static_cast<std::uint32_t>(pa_usec_to_bytes(kRequestSize, &format));
        attr.fragsize = static_cast<std::uint32_t>(-1);
        const auto flags =
            static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
        corked_ = true;
        if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0)
            fail();
    }

    // Replaces whatever the stream holds with the whole of `clip` and lets it play.
    void start(std::shared_ptr<const PcmClip> clip) {
        if (!played_) drop(pa_stream_flush(stream_, nullptr, nullptr));
        played_ = false;
        if (pa_stream_write(stream_, clip->pcm.constData(), static_cast<size_t>(clip->pcm.size()),
                            nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return fail();
        if (corked_) {
            drop(pa_stream_cork(stream_, 0, nullptr, nullptr));
            corked_ = false;
        }
        ++generation_;
        const pa_usec_t length =
            pa_bytes_to_usec(static_cast<std::uint64_t>(clip->pcm.size()), &format_);
        disarm(endTimer_);
        arm(endTimer_, length + kEndCheckDelay, &Engine::onEndCheck);
    }

    // Drops what the stream holds and stops it; the server hears nothing more.
    void silence() {
        disarm(endTimer_);
        if (!stream_ || !streamReady_) return;
        drop(pa_stream_flush(stream_, nullptr, nullptr));
        cork();
    }

    void cork() {
        if (corked_ || !stream_) return;
        drop(pa_stream_cork(stream_, 1, nullptr, nullptr));
        corked_ = true;
    }

    // The last sample may have played: asks the server, and corks once it has.
    void checkEnd() {
        disarm(endTimer_);
        if (!stream_ || !streamReady_ || corked_) return;
        pendingCheck_ = generation_;
        drop(pa_stream_update_timing_info(stream_, &Engine::onTiming, this));
    }

    static void onEndCheck(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
        static_cast<Engine*>(self)->checkEnd();
    }

    // The time the server gave for the last sample has passed: the stream is corked without
    // asking it again.
    static void onEndReached(pa_mainloop_api*, pa_time_event*, const struct timeval*,
                             void* self) {
        auto* e = static_cast<Engine*>(self);
        e->disarm(e->endTimer_);
        if (!e->stream_ || !e->streamReady_ || e->corked_) return;
        e->cork();
        e->played_ = true;
    }

    // The sink has taken everything written; its own buffer still holds the end of the sound.
    static void onRunDry(pa_stream* s, void* self) {
        auto* e = static_cast<Engine*>(self);
        if (s == e->stream_) e->checkEnd();
    }

    static void onTiming(pa_stream* s, int success, void* self) {
        auto* e = static_cast<Engine*>(self);
        if (s != e->stream_ || e->pendingCheck_ != e->generation_ || e->corked_) return;
        const pa_timing_info* t = success ? pa_stream_get_timing_info(s) : nullptr;
        // The end of what was written, less what the sink has played: what is still to come.
        // Once the stream has run dry the read index is past the end and the difference is
        // negative; the sink's own delay still holds the last of it.
        pa_usec_t left = 0;
        if (t) {
            const std::int64_t queued = t->write_index - t->read_index;
            const auto magnitude = pa_bytes_to_usec(
                static_cast<std::uint64_t>(queued < 0 ? -queued : queued), &e->format_);
            const std::int64_t us = static_cast<std::int64_t>(t->sink_usec) +
                                    (queued < 0 ? -1 : 1) * static_cast<std::int64_t>(magnitude);
            left = us > 0 ? static_cast<pa_usec_t>(us) : 0;
        }
        if (left > kEndSlack) {
            e->disarm(e->endTimer_);
            e->arm(e->endTimer_, left + kEndSlack, &Engine::onEndReached);
        } else {
            e->cork();
            e->played_ = true;  // nothing is left in the stream to flush
        }
    }

    static void onContextState(pa_context* c, void* self) {
        auto* e = static_cast<Engine*>(self);
        if (c != e->context_) return;
        const pa_context_state_t state = pa_context_get_state(c);
        if (state == PA_CONTEXT_READY) {
            e->contextReady_ = true;
            e->disarm(e->answerTimer_);
        } else if (!PA_CONTEXT_IS_GOOD(state)) {
            e->broken_ = true;  // let go of it from the loop, not from inside its callback
        }
    }

    static void onStreamState(pa_stream* s, void* self) {
        auto* e = static_cast<Engine*>(self);
        if (s != e->stream_) return;
        const pa_stream_state_t state = pa_stream_get_state(s);
        if (state == PA_STREAM_READY)
            e->streamReady_ = true;
        else if (!PA_STREAM_IS_GOOD(state))
            e->streamBroken_ = true;  // a format the server refuses: that sound stays silent
    }

    static void onAnswerTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*,
                                void* self) {
        auto* e = static_cast<Engine*>(self);
        e->disarm(e->answerTimer_);
        if (!e->contextReady_) e->broken_ = true;
    }

    // Gives the server up until the retry time has passed; the sound waiting for it is dropped.
    void fail() { broken_ = true; }

    void closeStream() {
        disarm(endTimer_);
        streamBroken_ = false;
        if (!stream_) return;
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
        streamReady_ = false;
        corked_ = true;
        played_ = false;
    }

    void closeServer() {
        const bool failed = broken_;
        broken_ = false;
        closeStream();
        disarm(answerTimer_);
        if (context_) {
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
            context_ = nullptr;
        }
        contextReady_ = false;
        if (failed) {
            failedOnce_ = true;
            failedAt_ = Clock::now();
            wanted_.reset();
            haveWanted_ = false;
        }
    }

    using TimeCallback = void (*)(pa_mainloop_api*, pa_time_event*, const struct timeval*, void*);

    void arm(pa_time_event*& event, pa_usec_t after, TimeCallback callback) {
        timeval when{};
        pa_timeval_add(pa_gettimeofday(&when), after);
        pa_mainloop_api* api = pa_mainloop_get_api(loop_);
        if (event)
            api->time_restart(event, &when);
        else
            event = api->time_new(api, &when, callback, this);
    }

    void disarm(pa_time_event*& event) {
        if (!event) return;
        pa_mainloop_get_api(loop_)->time_free(event);
        event = nullptr;
    }

    pa_mainloop* loop_;
    pa_context* context_ = nullptr;
    bool contextReady_ = false;
    bool broken_ = false;
    bool failedOnce_ = false;
    Clock::time_point failedAt_;
    pa_time_event* answerTimer_ = nullptr;

    pa_stream* stream_ = nullptr;
    pa_sample_spec format_{};
    bool streamReady_ = false;
    bool streamBroken_ = false;
    bool corked_ = true;
    bool played_ = false;  // corked with the whole of the last sound played
    pa_time_event* endTimer_ = nullptr;
    unsigned generation_ = 0;
    unsigned pendingCheck_ = 0;

    std::shared_ptr<const PcmClip> wanted_;
    bool haveWanted_ = false;
};

}  // namespace
}  // namespace mirelo::shell

extern "C" __attribute__((visibility("default"))) mirelo::shell::SoundEngine*
mirelo_sound_engine_create() {
    return new mirelo::shell::Engine;
}
