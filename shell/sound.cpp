// WavePlay's sound layer: parses and copies the sound at once, plays it on a thread of its own.
//
// Everything that talks to the sound server (connecting, opening a stream, stopping it) runs on
// the sound thread, so a slow or stalled server can never hold up the game tick: play() only
// parses, copies and hands the copy over. Requests that pile up while the thread is busy collapse
// into the latest one, which is the one that would be heard anyway.
//
// Before Qt Multimedia first meets the server, a connection of our own with a time limit checks
// that the server answers. Qt waits for it without one, holding a lock that its exit handlers
// take too: a stalled server would hang the program at exit, not only the sound thread.
#include "shell/sound.h"

#include <pulse/context.h>
#include <pulse/mainloop.h>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "shell/wave.h"

namespace mirelo::shell {
namespace {

// A stream whose data has run out still holds up to a buffer of sound, and the device behind
// the server adds its own delay; closing it any sooner cuts the end off the sound.
constexpr int kDrainMarginMs = 250;
// The destructor waits this long for the sound thread to stop playback and close the stream.
// A server stalled for longer keeps the thread, which then owns nothing of the caller's.
constexpr int kShutdownWaitMs = 500;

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

// A private copy of one sound, ready for the sink.
struct Clip {
    QAudioFormat format;
    QByteArray pcm;
};

std::shared_ptr<const Clip> makeClip(const QByteArray& waveFile) {
    const auto image = parseWave(
        std::as_bytes(std::span(waveFile.constData(), static_cast<std::size_t>(waveFile.size()))));
    if (!image.ok() || image.samples.empty()) return nullptr;
    auto clip = std::make_shared<Clip>();
    clip->format.setSampleRate(static_cast<int>(image.format.sampleRate));
    clip->format.setChannelCount(image.format.channels);
    clip->format.setSampleFormat(image.format.bitsPerSample == 8 ? QAudioFormat::UInt8
                                                                 : QAudioFormat::Int16);
    // A deep copy: the caller's array may be raw data over a buffer it is about to release.
    clip->pcm = QByteArray(reinterpret_cast<const char*>(image.samples.data()),
                           static_cast<qsizetype>(image.samples.size()));
    return clip;
}

// Lives on the sound thread and is only ever touched there.
class Engine {
  public:
    Engine() {
        drain_.setSingleShot(true);
        QObject::connect(&drain_, &QTimer::timeout, &drain_, [this] {
            if (source_ && !source_->atEnd()) return;  // an underrun mid-sound, not the end
            release();
        });
    }
    ~Engine() { release(); }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Connects to the sound server ahead of the first sound, so that it starts sooner.
    void warmUp() {
        if (haveServer()) (void)QMediaDevices::defaultAudioOutput();
    }

    // Cuts off what is playing and starts `clip`; a null clip leaves silence.
    void play(const std::shared_ptr<const Clip>& clip) {
        release();
        if (!clip || !haveServer()) return;
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) return;

        source_ = std::make_unique<QBuffer>();
        source_->setData(clip->pcm);
        source_->open(QIODevice::ReadOnly);
        sink_ = std::make_unique<QAudioSink>(device, clip->format);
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

    // Stops playback before the data it reads goes away.
    void release() {
        // Taken out first, so that the state changes stop() reports are no longer this sound's.
        const std::unique_ptr<QAudioSink> sink = std::move(sink_);
        if (sink) sink->stop();
        source_.reset();
        drain_.stop();
    }

  private:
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

// Ends the process once exit handlers reach this, before Qt Multimedia's own teardown: that
// frees the sound connection under a thread still stuck inside it, which aborts the program.
// Registered only when a stalled server has kept a sound thread.
void endWithoutSoundTeardown(int status, void*) {
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace

struct SoundPlayer::Impl {
    QThread thread;
    QObject* context = nullptr;      // lives on the sound thread; queued calls run there
    std::unique_ptr<Engine> engine;  // sound thread only

    std::mutex mutex;  // guards the two below, held only for a pointer swap
    std::shared_ptr<const Clip> pending;
    bool wakePosted = false;

    void request(std::shared_ptr<const Clip> clip) {
        bool post = false;
        {
            std::lock_guard lock(mutex);
            pending = std::move(clip);
            post = !wakePosted;
            wakePosted = true;
        }
        if (post)
            QMetaObject::invokeMethod(
                context, [this] { serve(); }, Qt::QueuedConnection);
    }

    void serve() {
        std::shared_ptr<const Clip> clip;
        {
            std::lock_guard lock(mutex);
            clip = std::move(pending);
            wakePosted = false;
        }
        engine->play(clip);
    }
};

SoundPlayer::SoundPlayer() : impl_(std::make_unique<Impl>()) {
    Impl* impl = impl_.get();
    impl->thread.setObjectName(QStringLiteral("sound"));
    impl->context = new QObject;
    impl->context->moveToThread(&impl->thread);
    QMetaObject::invokeMethod(
        impl->context,
        [impl] {
            impl->engine = std::make_unique<Engine>();
            impl->engine->warmUp();
        },
        Qt::QueuedConnection);
    impl->thread.start();
}

SoundPlayer::~SoundPlayer() {
    Impl* impl = impl_.get();
    {
        std::lock_guard lock(impl->mutex);
        impl->pending.reset();
    }
    QMetaObject::invokeMethod(
        impl->context,
        [impl] {
            impl->engine.reset();  // stops the stream, then frees what it was reading
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    if (!impl->thread.wait(QDeadlineTimer(kShutdownWaitMs))) {
        // The sound server holds the thread inside a call. Everything the thread can still touch
        // is its own copy, so hand it all over to it rather than stall the window.
        (void)impl_.release();
        static std::once_flag once;
        std::call_once(once, [] { on_exit(&endWithoutSoundTeardown, nullptr); });
        return;
    }
    delete impl->context;
}

void SoundPlayer::play(const QByteArray& waveFile) {
    impl_->request(makeClip(waveFile));
}

void SoundPlayer::stop() {
    impl_->request(nullptr);
}

}  // namespace mirelo::shell
