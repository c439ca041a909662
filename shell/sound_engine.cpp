// The sound layer's module: plays one clip at a time through Qt Multimedia, the latest winning.
//
// Before Qt Multimedia first meets the server, a connection of our own with a time limit checks
// that the server answers. Qt waits for it without one, holding a lock that its exit handlers
// take too: a stalled server would hang the program at exit, not only the sound thread.
#include "shell/sound_engine.h"

#include <pulse/context.h>
#include <pulse/mainloop.h>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QTimer>
#include <chrono>

namespace mirelo::shell {
namespace {

// A stream whose data has run out still holds up to a buffer of sound, and the device behind
// the server adds its own delay; closing it any sooner cuts the end off the sound.
constexpr int kDrainMarginMs = 250;
// How long the server gets to answer our own connection before the game stays silent.
constexpr auto kServerAnswerTime = std::chrono::seconds(3);
// How often a player without a server looks again, on the next sound asked for.
constexpr auto kServerRetryTime = std::chrono::seconds(10);

// Connects to the sound server the environment names and waits, within `timeout`, until it
// answers. Autospawn follows the user's client configuration, as it does for Qt.
bool serverAnswers(std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    pa_mainloop* loop = pa_mainloop_new();
    if (!loop) return false;
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Mirelo");
    bool ready = false;
    if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) >= 0) {
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(context);
            if (state == PA_CONTEXT_READY) ready = true;
            if (ready || !PA_CONTEXT_IS_GOOD(state)) break;
            const auto left =
                std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
            if (left.count() <= 0) break;
            if (pa_mainloop_prepare(loop, static_cast<int>(left.count())) < 0 ||
                pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0)
                break;
        }
        pa_context_disconnect(context);
    }
    if (context) pa_context_unref(context);
    pa_mainloop_free(loop);
    return ready;
}

class Engine final : public SoundEngine {
public:
    Engine() {
        drain_.setSingleShot(true);
        QObject::connect(&drain_, &QTimer::timeout, &drain_, [this] {
            if (source_ && !source_->atEnd()) return;  // an underrun mid-sound, not the end
            release();
        });
    }
    ~Engine() override { release(); }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    void warmUp() override {
        if (haveServer()) (void)QMediaDevices::defaultAudioOutput();
    }

    void play(const std::shared_ptr<const PcmClip>& clip) override {
        release();
        if (!clip || !haveServer()) return;
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) return;

        QAudioFormat format;
        format.setSampleRate(clip->sampleRate);
        format.setChannelCount(clip->channels);
        format.setSampleFormat(clip->bitsPerSample == 8 ? QAudioFormat::UInt8
                                                        : QAudioFormat::Int16);
        source_ = std::make_unique<QBuffer>();
        source_->setData(clip->pcm);
        source_->open(QIODevice::ReadOnly);
        sink_ = std::make_unique<QAudioSink>(device, format);
        QAudioSink* sink = sink_.get();
        QObject::connect(sink, &QAudioSink::stateChanged, &drain_, [this, sink](QAudio::State s) {
            if (sink != sink_.get()) return;
            if (s == QAudio::ActiveState) {
                drain_.stop();  // data flows again after an underrun
            } else if (s == QAudio::IdleState) {
                // The source is used up: let what the stream holds play out, then close it.
                const auto bufferedMs = sink->format().durationForBytes(sink->bufferSize()) / 1000;
                drain_.start(static_cast<int>(bufferedMs) + kDrainMarginMs);
            } else if (s == QAudio::StoppedState && sink->error() != QAudio::NoError) {
                drain_.start(0);  // the server went away; close from the event loop, not here
            }
        });
        sink->start(source_.get());
        if (sink->state() == QAudio::StoppedState) release();
    }

private:
    // Stops playback before the data it reads goes away.
    void release() {
        // Taken out first, so that the state changes stop() reports are no longer this sound's.
        const std::unique_ptr<QAudioSink> sink = std::move(sink_);
        if (sink) sink->stop();
        source_.reset();
        drain_.stop();
    }

    // Whether Qt may talk to the server: once it answered, for good (Qt keeps one connection for
    // the process); until then, checked again now and then.
    bool haveServer() {
        using Clock = std::chrono::steady_clock;
        if (serverChecked_ && !serverFound_ && Clock::now() - lastCheck_ < kServerRetryTime)
            return false;
        if (!serverFound_) {
            serverFound_ = serverAnswers(kServerAnswerTime);
            serverChecked_ = true;
            lastCheck_ = Clock::now();
        }
        return serverFound_;
    }

    bool serverChecked_ = false;
    bool serverFound_ = false;
    std::chrono::steady_clock::time_point lastCheck_;
    QTimer drain_;
    std::unique_ptr<QAudioSink> sink_;
    std::unique_ptr<QBuffer> source_;
};

}  // namespace
}  // namespace mirelo::shell

extern "C" __attribute__((visibility("default"))) mirelo::shell::SoundEngine*
mirelo_sound_engine_create() {
    return new mirelo::shell::Engine;
}
