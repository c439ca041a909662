// WavePlay's sound layer: parses and copies the sound at once, plays it on a thread of its own.
//
// Everything that talks to the sound server (loading the sound module, connecting, opening a
// stream, stopping it) runs on the sound thread, so a slow or stalled server can never hold up
// the game tick: play() only parses, copies and hands the copy over. Requests that pile up while
// the thread is busy collapse into the latest one, which is the one that would be heard anyway.
// The server's side lives in the module mirelo-sound.so (shell/sound_engine.cpp), which the
// thread loads when it starts; without it the game is silent.
#include "shell/sound.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLibrary>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "shell/paths.h"
#include "shell/sound_engine.h"
#include "shell/wave.h"

namespace mirelo::shell {
namespace {

// The destructor waits this long for the sound thread to stop playback and close the stream.
// A server stalled for longer keeps the thread, which then owns nothing of the caller's.
constexpr int kShutdownWaitMs = 500;

// Names another sound module (tests); by default the installed or the built one.
constexpr char kModuleVariable[] = "MIRELO_SOUND_MODULE";

std::shared_ptr<const PcmClip> makeClip(const QByteArray& waveFile) {
    const auto image = parseWave(
        std::as_bytes(std::span(waveFile.constData(), static_cast<std::size_t>(waveFile.size()))));
    if (!image.ok() || image.samples.empty()) return nullptr;
    auto clip = std::make_shared<PcmClip>();
    clip->sampleRate = static_cast<int>(image.format.sampleRate);
    clip->channels = image.format.channels;
    clip->bitsPerSample = image.format.bitsPerSample;
    // A deep copy: the caller's array may be raw data over a buffer it is about to release.
    clip->pcm = QByteArray(reinterpret_cast<const char*>(image.samples.data()),
                           static_cast<qsizetype>(image.samples.size()));
    return clip;
}

// Where the sound module may be: the one the environment names, else the one the program's
// files locate.
QStringList moduleCandidates() {
    const QString named = qEnvironmentVariable(kModuleVariable);
    if (!named.isEmpty()) return {named};
    if (!QCoreApplication::instance()) return {};
    return {ProgramFiles::running().soundModule()};
}

// Loads the module and makes its engine; null, and the game silent, when there is none. The
// module stays loaded for the rest of the run.
std::unique_ptr<SoundEngine> loadEngine() {
    for (const QString& path : moduleCandidates()) {
        if (!QFileInfo::exists(path)) continue;
        QLibrary module(path);
        auto create = reinterpret_cast<SoundEngineFactory>(module.resolve(kSoundEngineEntry));
        if (create) return std::unique_ptr<SoundEngine>(create());
    }
    return nullptr;
}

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
    QObject* context = nullptr;           // lives on the sound thread; queued calls run there
    std::unique_ptr<SoundEngine> engine;  // sound thread only; null without the module

    std::mutex mutex;  // guards the two below, held only for a pointer swap
    std::shared_ptr<const PcmClip> pending;
    bool wakePosted = false;

    void request(std::shared_ptr<const PcmClip> clip) {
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
        std::shared_ptr<const PcmClip> clip;
        {
            std::lock_guard lock(mutex);
            clip = std::move(pending);
            wakePosted = false;
        }
        if (engine) engine->play(clip);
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
            impl->engine = loadEngine();
            if (impl->engine) impl->engine->warmUp();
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

void SoundPlayer::play(const QByteArray& waveFile) { impl_->request(makeClip(waveFile)); }

void SoundPlayer::stop() { impl_->request(nullptr); }

}  // namespace mirelo::shell
