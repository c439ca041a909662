// WavePlay's sound layer: parses and copies the sound at once, plays it on a thread of its own.
//
// Everything that talks to the sound server (loading the sound module, connecting, the one
// stream every sound goes through) runs on the sound thread, so a slow or stalled server can
// never hold up the game tick: play() only parses, copies and hands the copy over. Requests that
// pile up while the thread is busy collapse into the latest one, which is the one that would be
// heard anyway. The server's side lives in the module mirelo-sound.so
// (shell/sound_engine.cpp), which the thread loads when it starts; without it the game is
// silent.
#include "shell/sound.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLibrary>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "shell/sound_engine.h"
#include "shell/wave.h"

namespace mirelo::shell {
namespace {

// The destructor waits this long for the sound thread to stop playback and leave the server.
// Should the thread be held for longer (by a module that hangs on loading, say), it keeps
// everything it can still touch, which then owns nothing of the caller's.
constexpr int kShutdownWaitMs = 500;

constexpr char kModuleFileName[] = "mirelo-sound.so";
// Names another sound module (tests); by default it lies beside the program.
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

// Where the sound module may be: the one the environment names, the one beside the program,
// and the one of the build this program came from (programs run from inside the build tree).
QStringList moduleCandidates() {
    QStringList paths;
    const QString named = qEnvironmentVariable(kModuleVariable);
    if (!named.isEmpty()) return {named};
    if (QCoreApplication::instance())
        paths << QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                     QLatin1String(kModuleFileName);
#ifdef MIRELO_SOUND_MODULE_DIR
    paths << QStringLiteral(MIRELO_SOUND_MODULE_DIR "/") + QLatin1String(kModuleFileName);
#endif
    return paths;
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

// Ends the process once exit handlers reach this, before the libraries' own teardown pulls
// things away from under a sound thread that is still running. Registered only when a sound
// thread has outlived its player.
void endWithoutSoundTeardown(int status, void*) {
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace

struct SoundPlayer::Impl final : SoundRequests {
    std::unique_ptr<QThread> thread;

    std::mutex mutex;  // guards everything below, held only briefly
    Request asked;
    SoundEngine* engine = nullptr;  // while the engine runs; woken on every request

    Request take() override {
        std::lock_guard lock(mutex);
        Request next;
        next.quit = asked.quit;  // a player that is going stays going
        return std::exchange(asked, std::move(next));
    }

    void request(std::shared_ptr<const PcmClip> clip) {
        std::lock_guard lock(mutex);
        asked.any = true;
        asked.clip = std::move(clip);
        if (engine) engine->wake();
    }

    void quit() {
        std::lock_guard lock(mutex);
        asked.any = true;
        asked.quit = true;
        asked.clip.reset();
        if (engine) engine->wake();
    }

    // The sound thread: loads the module and runs its engine until the player goes.
    void serve() {
        const std::unique_ptr<SoundEngine> made = loadEngine();
        if (!made) return;  // silent: requests are kept, and dropped with the player
        {
            std::lock_guard lock(mutex);
            engine = made.get();
        }
        made->run(*this);
        std::lock_guard lock(mutex);
        engine = nullptr;
    }
};

SoundPlayer::SoundPlayer() : impl_(std::make_unique<Impl>()) {
    Impl* impl = impl_.get();
    impl->thread.reset(QThread::create([impl] { impl->serve(); }));
    impl->thread->setObjectName(QStringLiteral("sound"));
    impl->thread->start();
}

SoundPlayer::~SoundPlayer() {
    Impl* impl = impl_.get();
    impl->quit();
    if (!impl->thread->wait(QDeadlineTimer(kShutdownWaitMs))) {
        // Hand everything the thread can still touch over to it rather than stall the window.
        (void)impl->thread.release();
        (void)impl_.release();
        static std::once_flag once;
        std::call_once(once, [] { on_exit(&endWithoutSoundTeardown, nullptr); });
    }
}

void SoundPlayer::play(const QByteArray& waveFile) { impl_->request(makeClip(waveFile)); }

void SoundPlayer::stop() { impl_->request(nullptr); }

}  // namespace mirelo::shell
