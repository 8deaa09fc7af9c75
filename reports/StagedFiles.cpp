#include "reports/StagedFiles.h"

#include "platform/FileReplace.h"
#include "platform/SystemReason.h"
#include "reports/ExportError.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace fx {

namespace {

QString cannotWrite(const QString& target, const QString& why) {
    return QStringLiteral("Fisierul %1 nu poate fi scris: %2").arg(target, clerkReason(why));
}

// Makes the scratch file beside target and opens it for writing; the failure's text, or "".
QString createScratch(QFile& file, const QString& target, QString* scratch) {
    // a new file, never an existing one, its name bounded whatever the target's
    for (int attempt = 0;; ++attempt) {
        file.setFileName(platform::scratchPathBeside(target));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) break;
        if (attempt == 20 || !QFileInfo(QFileInfo(target).absolutePath()).isDir())
            return cannotWrite(target, file.errorString());
    }
    platform::markWriting(int(file.handle()));
    // names and personal codes: readable by the owner and the group only, whatever the umask
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    *scratch = file.fileName();
    return {};
}

// What writers killed in a folder left there goes before the first file of this writer does.
void clearFolderOnce(QStringList& cleared, const QString& target) {
    const QString folder = QFileInfo(target).absolutePath();
    if (cleared.contains(folder)) return;
    cleared << folder;
    platform::removeStaleScratch(folder);
}

QString writeAll(QFile& file, QByteArrayView bytes, const QString& target) {
    // unbuffered: a write the disk refuses fails here; after a short write the next attempt
    // writes nothing and so carries the system's reason (a full disk, a size limit)
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.data() + done, bytes.size() - done);
        if (n <= 0) return cannotWrite(target, file.errorString());
        done += n;
    }
    return {};
}

QString syncAndClose(QFile& file, const QString& target) {
    // on the disk before it takes the place of a file, so that a power cut leaves one of the two;
    // a refused write leaves the scratch file to the destructor
    if (!platform::syncFile(int(file.handle())))
        return cannotWrite(target, QStringLiteral("discul nu a primit tot fisierul"));
    file.close();
    if (file.error() != QFileDevice::NoError) return cannotWrite(target, file.errorString());
    return {};
}

void throwIfFailed(const QString& failure) {
    if (!failure.isEmpty()) throw ExportError(failure);
}

} // namespace

struct StagedFiles::Staged {
    QString target;
    QString scratch;   // once made
    QByteArray bytes;  // a file written whole, until it is written
    QString failure;   // why it could not be written
    bool done = false; // written (or failed), for a file written whole
};

// The threads that write the files written whole, a few files at a time.
class StagedFiles::Writers {
public:
    ~Writers() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }
    void add(Staged* s) {
        std::unique_lock lock(mutex_);
        // a few files ahead at most, so that a long request does not sit in memory as a whole
        room_.wait(lock, [&] { return queue_.size() < 2 * kThreads; });
        queue_.push_back(s);
        ++pending_;
        if (threads_.size() < kThreads) threads_.emplace_back([this] { run(); });
        wake_.notify_one();
    }
    void waitForAll() {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return pending_ == 0; });
    }
    // under the lock, as the threads write there
    template <typename F> auto locked(F f) {
        const std::lock_guard lock(mutex_);
        return f();
    }

private:
    static constexpr size_t kThreads = 6;
    void run() {
        for (;;) {
            Staged* s = nullptr;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
                if (stopping_) return;
                s = queue_.front();
                queue_.pop_front();
            }
            room_.notify_all();
            QFile file;
            QString scratch;
            QString failure = createScratch(file, s->target, &scratch);
            if (failure.isEmpty()) failure = writeAll(file, s->bytes, s->target);
            if (failure.isEmpty()) failure = syncAndClose(file, s->target);
            {
                const std::lock_guard lock(mutex_);
                s->scratch = scratch;
                s->failure = failure;
                s->bytes.clear();
                s->done = true;
                --pending_;
            }
            room_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, room_;
    std::deque<Staged*> queue_;
    size_t pending_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

StagedFiles::StagedFiles() = default;

StagedFiles::~StagedFiles() {
    writers_.reset(); // the files being written are finished first
    current_.reset();
    for (size_t i = size_t(placed_); i < staged_.size(); ++i)
        if (!staged_[i]->scratch.isEmpty()) QFile::remove(staged_[i]->scratch);
}

void StagedFiles::failIfAnyFailed() {
    if (!writers_) return;
    const QString failure = writers_->locked([&] {
        for (const auto& s : staged_)
            if (!s->failure.isEmpty()) return s->failure;
        return QString();
    });
    throwIfFailed(failure);
}

void StagedFiles::open(const QString& target) {
    if (current_) close();
    failIfAnyFailed();
    auto file = std::make_unique<QFile>();
    auto staged = std::make_unique<Staged>();
    staged->target = target;
    clearFolderOnce(cleared_, target);
    const QString failure = createScratch(*file, target, &staged->scratch);
    staged->done = true;
    if (writers_)
        writers_->locked([&] { staged_.push_back(std::move(staged)); });
    else
        staged_.push_back(std::move(staged));
    targets_.append(target);
    throwIfFailed(failure);
    current_ = std::move(file);
}

void StagedFiles::append(QByteArrayView bytes) {
    throwIfFailed(writeAll(*current_, bytes, targets_.last()));
}

void StagedFiles::close() {
    if (!current_) return;
    const std::unique_ptr<QFile> file = std::move(current_);
    throwIfFailed(syncAndClose(*file, targets_.last()));
}

void StagedFiles::write(const QString& target, QByteArrayView bytes) {
    close();
    failIfAnyFailed();
    if (!writers_) writers_ = std::make_unique<Writers>();
    clearFolderOnce(cleared_, target);
    auto staged = std::make_unique<Staged>();
    staged->target = target;
    staged->bytes = bytes.toByteArray();
    Staged* s = staged.get();
    writers_->locked([&] { staged_.push_back(std::move(staged)); });
    targets_.append(target);
    writers_->add(s);
}

void StagedFiles::commit() {
    close();
    if (writers_) writers_->waitForAll();
    failIfAnyFailed();
    for (; placed_ < qsizetype(staged_.size()); ++placed_) {
        const Staged& s = *staged_[size_t(placed_)];
        if (!platform::replaceFile(s.scratch, s.target))
            throw ExportError(
                cannotWrite(s.target, QStringLiteral("nu poate lua locul fisierului existent")));
    }
}

} // namespace fx
