/*
 * Packs a folder's files into one save and reads such a save back, either unpacking it or only
 * checking it. Writing runs file by file through a deflater into a buffered scratch file, which
 * takes the target's name as the last step. Reading is one pass by a block-buffered parser that
 * takes bytes from a source (file or memory) and hands each entry to a sink (folder or nothing),
 * so unpacking and checking apply the same rules. Damage found in a save comes back in the
 * outcome, while trouble with writing files is thrown as SaveError.
 */
#include "backup/SaveArchive.h"

#include "backup/ParallelDeflate.h"

#include "base/Cp1250.h"
#include "base/Progress.h"
#include "platform/FileReplace.h"
#include "platform/SharedFile.h"
#include "platform/SystemReason.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <zlib.h>

#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

namespace fx {

namespace {

using platform::SharedFile;

// Size of the read buffers, of the inflate output and of the write buffer; whatever is larger
// passes through in pieces of this size.
constexpr qint64 kBlock = 256 * 1024;
// Sizes are stored as signed 32-bit integers, so 2147483647 bytes is the largest file an entry can
// describe.
constexpr qint64 kMaxSize = std::numeric_limits<qint32>::max();
constexpr qint64 kMaxNameLength = 255; // a name of one folder entry, one byte a letter
constexpr int kIndexFlagOffset = 28;
// A deflate stream cannot grow its input more than about 1032 times; a size beyond that for the
// bytes that are left is no size a writer could have stored.
constexpr qint64 kMaxRatio = 1040;
// An entry takes at least L, one name byte, S and the shortest zlib stream (8 bytes).
constexpr qint64 kMinEntryBytes = 4 + 1 + 4 + 8;

QString osError(const QString& path, const QString& what) {
    return QDir::toNativeSeparators(path) + QStringLiteral(": ") + clerkReason(what);
}

// Low byte first, whatever the machine's own order: 300 (0x12C) goes out as 2C 01 00 00. The
// shifts work on the unsigned value.
void putInt(QByteArray& out, qint32 v) {
    const quint32 u = quint32(v);
    for (int i = 0; i < 4; ++i)
        out.append(char((u >> (8 * i)) & 0xFF));
}

// Inverse of putInt. Each byte passes through quint8 first: a plain char of 0xFF could be widened
// as -1 and set the higher bits too. Four bytes FF give -1, so the callers must check for negative
// values.
qint32 getInt(const char* p) {
    quint32 u = 0;
    for (int i = 0; i < 4; ++i)
        u |= quint32(quint8(p[i])) << (8 * i);
    return qint32(u);
}

bool isDbf(const QString& name) {
    return QFileInfo(name).suffix().compare(QLatin1String("dbf"), Qt::CaseInsensitive) == 0;
}

// The scratch file beside the target that becomes the target once complete (its name bounded, so
// that any name a save can hold can be written); what a writer killed there before left goes first,
// unless the caller cleared the folder already.
SharedFile createBeside(const QString& target, QString* scratchPath, bool clearFirst = true) {
    if (clearFirst) platform::removeStaleScratch(QFileInfo(target).absolutePath());
    SharedFile f;
    // Up to 100 scratch paths are tried; SaveError goes out only when none of them opens, with the
    // error text of the last attempt.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = platform::scratchPathBeside(target);
        if (f.open(path, SharedFile::Access::ReadWrite, SharedFile::Create::New)) {
            f.tryLock(platform::kWritingLockOffset, 1, SharedFile::LockKind::Exclusive);
            *scratchPath = path;
            return f;
        }
    }
    throw SaveError(
        osError(target, QStringLiteral("nu pot crea fisierul (") + f.errorText() + QLatin1Char(')')));
}

// Writes sequentially into a SharedFile through a buffer.
class BufferedWriter {
public:
    // Keeps a reference to the file, which must outlive the writer; the path serves only for error
    // texts.
    BufferedWriter(SharedFile& file, const QString& shownPath) : file_(file), shown_(shownPath) {
        buffer_.reserve(kBlock);
    }
    // Keeps the bytes in order: what is buffered goes out before a piece that would not fit behind
    // it, and a piece of a whole block or more then skips the buffer. With 200 KB waiting and 100
    // KB arriving, the 200 KB are written and the 100 KB wait.
    void write(const char* data, qint64 n) {
        if (buffer_.size() + n > kBlock) flush();
        if (n >= kBlock) {
            put(data, n);
            return;
        }
        buffer_.append(data, n);
    }
    // Must be called before the file is synced or closed: the class has no destructor that writes
    // out what is still buffered.
    void flush() {
        if (buffer_.isEmpty()) return;
        put(buffer_.constData(), buffer_.size());
        buffer_.clear();
    }
    // Counts the bytes still in the buffer as well, so it is the logical length, not yet what has
    // reached the file.
    qint64 written() const { return offset_ + buffer_.size(); }

private:
    void put(const char* data, qint64 n) {
        if (!file_.writeAt(offset_, data, n)) throw SaveError(osError(shown_, file_.errorText()));
        offset_ += n;
    }
    SharedFile& file_;
    QString shown_;
    QByteArray buffer_;
    qint64 offset_ = 0;
};

} // namespace

QStringList dataSetFiles(const QString& folder) {
    QStringList out;
    // Hidden and system files are asked for explicitly, since QDir would otherwise leave them out
    // of the data set.
    const QFileInfoList list =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo& f : list)
        if (f.isFile() && f.size() > 0) out << f.fileName();
    return out;
}

QStringList savedNames(const QStringList& names, TablePreparation preparation) {
    if (preparation == TablePreparation::AsTheyAre) return names;
    // Collected in a first pass over all the names, so an .mdx listed before its .dbf is dropped
    // too. Cereri.dbf yields CERERI.MDX; an .mdx without a .dbf of the same base name stays in the
    // save.
    QStringList indexes; // the .mdx of each .dbf, by its name in capitals
    for (const QString& n : names)
        if (isDbf(n)) indexes << (QFileInfo(n).completeBaseName() + QStringLiteral(".MDX")).toUpper();
    QStringList out;
    for (const QString& n : names)
        if (!indexes.contains(n.toUpper())) out << n;
    return out;
}

SaveWriteResult writeSaveArchive(const QString& folder, const QStringList& names, const QString& target,
                                 TablePreparation preparation, Progress& progress) {
    SaveWriteResult result;
    // Settled before anything is written, because the entry count is the first field of the save
    // and must match the entries that follow.
    result.names = savedNames(names, preparation);
    progress.setMaximum(int(result.names.size()));
    progress.setPosition(0);

    QString scratch;
    SharedFile out = createBeside(target, &scratch);
    // Removes the scratch file on every exit by exception. The path is emptied once the file has
    // taken the target's name, which turns the destructor into a no-op.
    struct Cleanup {
        QString path;
        ~Cleanup() {
            if (!path.isEmpty()) QFile::remove(path);
        }
    } cleanup{scratch};

    BufferedWriter writer(out, target);
    // the files are read here, in order, and compressed on every core; what comes out is written
    // here too, in the same order
    ParallelDeflate deflate([&](const char* data, qint64 n) { writer.write(data, n); });
    QByteArray header;
    putInt(header, qint32(result.names.size()));
    deflate.raw(header.constData(), header.size());

    // Kept on the heap: 256 KB is a lot for the stack of a worker thread.
    auto input = std::make_unique<std::array<char, kBlock>>();
    for (int i = 0; i < result.names.size(); ++i) {
        const QString& name = result.names[i];
        progress.setPosition(i);
        const QString path = folder + QLatin1Char('/') + name;
        SharedFile in;
        if (!in.open(path, SharedFile::Access::Read)) throw SaveError(osError(path, in.errorText()));
        // Read once and stored ahead of the data, so exactly this many bytes must follow. A file
        // that grows meanwhile is saved up to this length; one that shrinks ends the save with an
        // error in the loop below.
        const qint64 size = in.size();
        if (size <= 0)
            throw SaveError(osError(path, QStringLiteral("fisierul a ramas gol in timpul salvarii")));
        if (size > kMaxSize) throw SaveError(osError(path, QStringLiteral("fisierul depaseste 2 GB")));
        bool lossless = true;
        // A name that Windows-1250 cannot hold, or one over 255 bytes, stops the whole save;
        // writing it altered would restore the file under another name.
        const QByteArray stored = cp1250::encode(name, &lossless);
        if (!lossless || stored.size() > kMaxNameLength)
            throw SaveError(osError(path, QStringLiteral("numele nu poate fi scris in salvare")));

        // For Cereri.dbf of 1000 bytes the header is 0A 00 00 00, the ten name bytes, then E8 03
        // 00 00. It goes out uncompressed, since a reader needs it before it starts inflating.
        header.clear();
        putInt(header, qint32(stored.size()));
        header.append(stored);
        putInt(header, qint32(size));
        deflate.raw(header.constData(), header.size());

        // Only the copy in memory is changed; the table itself is opened for reading alone.
        const bool clearFlag = preparation == TablePreparation::ClearIndexes && isDbf(name);
        deflate.begin(size);
        qint64 done = 0;
        while (done < size) {
            const qint64 want = qMin(kBlock, size - done);
            const qint64 got = in.readAt(done, input->data(), want);
            if (got < 0) throw SaveError(osError(path, in.errorText()));
            if (got == 0)
                throw SaveError(osError(path, QStringLiteral("fisierul s-a scurtat in timpul salvarii")));
            // A read may return less than was asked, so the flag byte is located by its file
            // offset and not assumed to be in the first piece. If the first read gave 20 bytes,
            // the second starts at done = 20 and the flag is at index 8.
            if (clearFlag && done <= kIndexFlagOffset && kIndexFlagOffset < done + got)
                (*input)[kIndexFlagOffset - done] = 0;
            done += got;
            deflate.feed(input->data(), got);
        }
        deflate.end();
        result.bytesIn += size;
        ++result.files;
    }
    // The order matters from here: finish lets the last compressed bytes reach the writer, flush
    // moves them into the file, sync puts them on the disk, and only then may the file take the
    // target's name. An earlier rename could replace a good save by an incomplete one.
    deflate.finish();
    writer.flush();
    result.bytesOut = writer.written();
    if (!out.sync()) throw SaveError(osError(target, out.errorText()));
    out.close();
    QString error;
    if (!SharedFile::replace(scratch, target, &error)) throw SaveError(osError(target, error));
    cleanup.path.clear();
    progress.setPosition(int(result.names.size()));
    return result;
}

// The tests run in order and the first that applies gives the text. An unpacked file is created
// under this name in the target folder, so a test dropped here widens what a save can write.
QString storedNameProblem(const QString& name) {
    if (name.isEmpty()) return QStringLiteral("empty name");
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QStringLiteral("name with a folder part");
    if (name.contains(QLatin1Char(':'))) return QStringLiteral("name with a drive");
    // Refused anywhere in the name, so "a..dbf" fails as well, not only a name that is ".."
    // itself.
    if (name.contains(QStringLiteral(".."))) return QStringLiteral("name with \"..\"");
    for (const QChar c : name) {
        // Refuses the control characters below 0x20 and from 0x7F to 0x9F, then the punctuation
        // Windows does not allow in file names.
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0) ||
            QStringView(u"<>\"|?*").contains(c))
            return QStringLiteral("character a file name cannot hold");
    }
    // Measured in the system's file name encoding, which can be longer than the stored bytes: 200
    // accented letters take 200 bytes in Windows-1250 but 400 in UTF-8.
    if (QFile::encodeName(name).size() > kMaxNameLength)
        return QStringLiteral("name too long for a folder entry");
    if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')) ||
        name.startsWith(QLatin1Char(' ')))
        return QStringLiteral("name ending in a dot or a blank");
    // the devices every Windows folder has, whatever the extension
    static const QStringList devices = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                        QStringLiteral("NUL")};
    // Cut at the first dot, because Windows takes the device whatever follows: "con.x.dbf" gives
    // CON and is refused.
    const QString stem = name.section(QLatin1Char('.'), 0, 0).toUpper();
    // The exact length of four keeps ordinary names usable: "com1.dbf" is refused, "COM10.dbf" and
    // "Company.dbf" pass.
    if (devices.contains(stem) ||
        ((stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT"))) &&
         stem.size() == 4 && stem[3] >= QLatin1Char('1') && stem[3] <= QLatin1Char('9')))
        return QStringLiteral("name of a device");
    return {};
}

namespace {

// Where the bytes of a save come from.
class Source {
public:
    virtual ~Source() = default;
    virtual qint64 read(char* into, qint64 max) = 0; // 0 at the end, -1 on a failure
    virtual qint64 size() const = 0;
};

// Borrows the open file, which must stay open while the reader runs. The size is taken once, at
// construction, so the reader's plausibility checks rest on one fixed figure.
class FileSource final : public Source {
public:
    explicit FileSource(SharedFile& f) : f_(f), size_(f.size()) {}
    qint64 read(char* into, qint64 max) override {
        const qint64 n = f_.readAt(pos_, into, max);
        // The position moves only by what was really read; an end (0) or a failure (-1) leaves it
        // in place.
        if (n > 0) pos_ += n;
        return n;
    }
    qint64 size() const override { return size_; }

private:
    SharedFile& f_;
    qint64 size_;
    qint64 pos_ = 0;
};

// Refers to the caller's bytes without copying them, so they must outlive the reader.
class MemorySource final : public Source {
public:
    explicit MemorySource(const QByteArray& b) : b_(b) {}
    qint64 read(char* into, qint64 max) override {
        // Once everything has been handed out this is 0, which the reader takes as the end.
        const qint64 n = qMin(max, qint64(b_.size()) - pos_);
        std::memcpy(into, b_.constData() + pos_, size_t(n));
        pos_ += n;
        return n;
    }
    qint64 size() const override { return b_.size(); }

private:
    const QByteArray& b_;
    qint64 pos_ = 0;
};

// Where an entry's bytes go: into a file of the target folder, or nowhere.
class Sink {
public:
    virtual ~Sink() = default;
    // Calls come in a fixed order: begin, any number of writes, then commit or abandon. An entry
    // whose name is refused never reaches the sink.
    virtual void begin(const QString& name) = 0;
    virtual void write(const char* data, qint64 n) = 0;
    virtual void commit() = 0;  // the entry is complete and sound
    virtual void abandon() = 0; // it is not
};

class NullSink final : public Sink {
public:
    void begin(const QString&) override {}
    void write(const char*, qint64) override {}
    void commit() override {}
    void abandon() override {}
};

// Each entry is written to a scratch file of the target folder and renamed to its name when
// complete; the rename replaces a file (or a link) of that name instead of writing through it.
class FolderSink final : public Sink {
public:
    // Leftover scratch files are cleared once for the folder here, so begin asks createBeside not
    // to repeat it for each entry.
    FolderSink(const QString& folder, UnpackInto into)
        : folder_(folder), durable_(into == UnpackInto::Folder) {
        platform::removeStaleScratch(folder);
    }
    // Covers an exception thrown in the middle of an entry: the half-written scratch file is
    // removed. After a commit the scratch path is empty and nothing is deleted.
    ~FolderSink() override { abandon(); }
    void begin(const QString& name) override {
        name_ = name;
        // The file must be in place before the writer is made, because the writer keeps a
        // reference to this member.
        file_ = createBeside(folder_ + QLatin1Char('/') + name, &scratch_, false);
        writer_ = std::make_unique<BufferedWriter>(file_, scratch_);
    }
    void write(const char* data, qint64 n) override { writer_->write(data, n); }
    // The buffer is emptied before the sync, and the file is synced and closed before the rename,
    // so the final name never stands for a file still being filled. If a step throws, the scratch
    // path is still set and abandon can remove it.
    void commit() override {
        writer_->flush();
        writer_.reset();
        if (durable_ && !file_.sync()) throw SaveError(osError(scratch_, file_.errorText()));
        file_.close();
        QString error;
        const QString target = folder_ + QLatin1Char('/') + name_;
        // The durable way supplies an error text; the faster one gives only success or failure,
        // hence the fallback text below.
        const bool placed = durable_ ? SharedFile::replace(scratch_, target, &error)
                                     : platform::replaceFile(scratch_, target);
        if (!placed)
            throw SaveError(osError(target, error.isEmpty() ? QStringLiteral("rename failed") : error));
        // Emptied only after the rename succeeded, so that a later abandon has nothing to delete;
        // the name joins the list of written files for the same reason at this point.
        scratch_.clear();
        written << name_;
    }
    // The writer is dropped without a flush, since its bytes are not wanted, and the file is
    // closed before it is removed. The destructor calls this too, so it must cope with no entry
    // being open.
    void abandon() override {
        writer_.reset();
        file_.close();
        if (!scratch_.isEmpty()) QFile::remove(scratch_);
        scratch_.clear();
    }
    QStringList written;

private:
    QString folder_;
    bool durable_;
    QString name_;
    QString scratch_;
    SharedFile file_;
    std::unique_ptr<BufferedWriter> writer_;
};

// Parses a save in one forward pass. The unread input is the part of buffer_ from pos_ to len_,
// shared by the header reads and the inflating, so both leave pos_ exactly at the first byte they
// did not use. An object serves one run: neither the counters nor the names seen are reset.
class Reader {
public:
    Reader(Source& source, Sink& sink, Progress& progress, bool goOn)
        : source_(source), sink_(sink), progress_(progress), goOn_(goOn), buffer_(new char[kBlock]),
          out_(new char[kBlock]) {}

    SaveReadOutcome run() {
        SaveReadOutcome r;
        char four[4];
        if (!readExact(four, 4)) return fail(r, QStringLiteral("the save is shorter than its entry count"));
        const qint32 count = getInt(four);
        // Recorded before the checks, so the caller can see the declared count even when it is
        // refused.
        r.declared = count;
        if (count < 0) return fail(r, QStringLiteral("negative entry count ") + QString::number(count));
        // a save of nothing restores nothing: it is refused like a damaged one
        if (count == 0) return fail(r, QStringLiteral("the save holds no file"));
        // Stops an absurd count before the loop and the progress bar use it. A save of 100 bytes
        // has 96 after the count, room for at most 5 entries of 17 bytes (85); a count of 6 needs
        // 102 and is refused.
        if (qint64(count) * kMinEntryBytes > source_.size() - 4)
            return fail(r, QStringLiteral("entry count %1 beyond what the file can hold").arg(count));
        progress_.setMaximum(count);
        for (qint32 i = 1; i <= count; ++i) {
            progress_.setPosition(i);
            SaveEntryReport entry;
            // Two separate answers: entry.problem says whether the entry is sound, followed
            // whether the next one can be located. A bad name with an intact stream has a problem
            // and is still followed.
            const bool followed = readEntry(entry);
            r.entries << entry;
            if (!entry.problem.isEmpty()) {
                // Only the first failure becomes the save's problem text; later ones stay readable
                // in their own entry reports.
                if (!r.failed)
                    r.problem = QStringLiteral("entry %1 (%2): %3").arg(i).arg(entry.name, entry.problem);
                r.failed = true;
                if (!followed || !goOn_) return r;
            }
        }
        // Bytes may be left in the buffer or still in the source, so both are looked at. Any
        // surplus marks the save as failed, though the entries before it were already committed.
        if (pos_ < len_ || source_.read(buffer_.get(), 1) > 0) {
            if (!r.failed) r.problem = QStringLiteral("bytes after the last entry");
            r.failed = true;
        }
        return r;
    }

private:
    SaveReadOutcome& fail(SaveReadOutcome& r, const QString& problem) {
        r.failed = true;
        r.problem = problem;
        return r;
    }

    // Overwrites the buffer, so it may be called only when pos_ has reached len_. The end of the
    // input and a read failure both give false, and callers report either as a cut.
    bool fill() {
        pos_ = 0;
        len_ = source_.read(buffer_.get(), kBlock);
        if (len_ < 0) {
            len_ = 0;
            return false;
        }
        consumed_ += len_;
        return len_ > 0;
    }
    // What the source has not delivered yet plus what is unread in the buffer. For a save of 1000
    // bytes, all loaded and 300 used, that is 1000 - 1000 + 700 = 700.
    qint64 remaining() const { return source_.size() - consumed_ + (len_ - pos_); }

    // Joins pieces across block borders, so a header may straddle two fills. On false some bytes
    // may already be used up, so the caller has to give up on the save.
    bool readExact(char* into, qint64 n) {
        while (n > 0) {
            if (pos_ == len_ && !fill()) return false;
            const qint64 k = qMin(n, len_ - pos_);
            std::memcpy(into, buffer_.get() + pos_, size_t(k));
            pos_ += k;
            into += k;
            n -= k;
        }
        return true;
    }

    // Reads one entry; false when the reading cannot go on to the next one.
    bool readEntry(SaveEntryReport& e) {
        char four[4];
        if (!readExact(four, 4)) {
            e.problem = QStringLiteral("cut before the name length");
            return false;
        }
        const qint32 length = getInt(four);
        // Checked before the name buffer is allocated. A wrong length also hides where the size
        // field begins, so the reading cannot continue.
        if (length <= 0 || length > kMaxNameLength) {
            e.problem = QStringLiteral("name length %1").arg(length);
            return false;
        }
        QByteArray raw(length, Qt::Uninitialized);
        if (!readExact(raw.data(), length)) {
            e.problem = QStringLiteral("cut inside the name");
            return false;
        }
        e.name = cp1250::decode(raw);
        if (!readExact(four, 4)) {
            e.problem = QStringLiteral("cut before the size");
            return false;
        }
        const qint32 size = getInt(four);
        e.size = size;
        if (size <= 0) {
            e.problem = QStringLiteral("size %1").arg(size);
            return false;
        }
        // Refuses an impossible size before a file is created for it: with 100 bytes left, at most
        // 104000 are accepted.
        if (qint64(size) > remaining() * kMaxRatio) {
            e.problem = QStringLiteral("size %1 beyond what the rest of the save can hold").arg(size);
            return false;
        }
        QString nameProblem = storedNameProblem(e.name);
        // a data folder lies on a share that ignores letter case: Cereri.dbf and CERERI.DBF are one
        if (nameProblem.isEmpty() && seen_.contains(e.name.toUpper()))
            nameProblem = QStringLiteral("the name comes twice");
        // Refused names are remembered as well; the comparison is in capitals, so the second
        // spelling of a name is the one reported.
        seen_ << e.name.toUpper();
        const bool keep = nameProblem.isEmpty();
        if (keep) sink_.begin(e.name);
        QString streamProblem;
        // Inflated even when the name was refused, because the end of the stream is the only sign
        // of where the next entry starts.
        const bool followed = inflateEntry(size, keep, streamProblem);
        // A name problem outranks a stream problem, being the reason nothing was kept.
        e.problem = !nameProblem.isEmpty() ? nameProblem : streamProblem;
        // Closes the begin above: a sound entry gets its name, a damaged one loses its scratch
        // file.
        if (keep) {
            if (e.problem.isEmpty())
                sink_.commit();
            else
                sink_.abandon();
        }
        return followed;
    }

    // Inflates the stream that follows into the sink (when keep); a problem when it is damaged or
    // does not give exactly size bytes. False when its end could not be found.
    bool inflateEntry(qint64 size, bool keep, QString& problem) {
        z_stream z;
        // Zeroed allocator fields make zlib use its own memory functions, and inflateInit also
        // expects the input fields to be set.
        std::memset(&z, 0, sizeof z);
        if (inflateInit(&z) != Z_OK) {
            problem = QStringLiteral("zlib: inflateInit");
            return false;
        }
        // Frees zlib's state on every way out, including a SaveError thrown by the sink's write.
        struct End {
            z_stream& z;
            ~End() { inflateEnd(&z); }
        } end{z};
        qint64 produced = 0;
        for (;;) {
            if (pos_ == len_ && !fill()) {
                problem = QStringLiteral("stream cut short after %1 of %2 bytes").arg(produced).arg(size);
                return false;
            }
            z.next_in = reinterpret_cast<Bytef*>(buffer_.get() + pos_);
            z.avail_in = uInt(len_ - pos_);
            z.next_out = reinterpret_cast<Bytef*>(out_.get());
            z.avail_out = uInt(kBlock);
            const int rc = inflate(&z, Z_NO_FLUSH);
            // Gives back what zlib did not use. With len_ = 1000 and 200 bytes left in avail_in,
            // pos_ becomes 800, which at the end of a stream is where the next entry's header
            // begins.
            pos_ = len_ - z.avail_in;
            const qint64 got = kBlock - z.avail_out;
            if (got > 0) {
                // Caps what is written at the declared size. With size 100, 90 produced and 30
                // more arriving, room is 10: ten bytes are written, produced becomes 120 and the
                // entry is marked too long. Later turns write nothing but go on to the stream's
                // end.
                const qint64 room = qMax<qint64>(0, size - produced);
                if (keep && problem.isEmpty()) sink_.write(out_.get(), qMin(got, room));
                produced += got;
                if (produced > size && problem.isEmpty())
                    problem = QStringLiteral("stream longer than its size %1").arg(size);
            }
            if (rc == Z_STREAM_END) break;
            // Z_BUF_ERROR with no input left only means that more is needed, and the next turn
            // refills the buffer. Any other code ends the entry, and without a stream end the next
            // one cannot be found.
            if (rc == Z_OK || (rc == Z_BUF_ERROR && z.avail_in == 0)) continue;
            problem = QStringLiteral("damaged stream (%1)").arg(QString::fromLatin1(z.msg ? z.msg : "zlib"));
            return false;
        }
        // True is returned even for a short or overlong stream: its end was found, so the next
        // entry can still be read.
        if (produced < size && problem.isEmpty())
            problem = QStringLiteral("stream gives %1 bytes for the size %2").arg(produced).arg(size);
        return true;
    }

    Source& source_;
    Sink& sink_;
    Progress& progress_;
    bool goOn_;
    std::unique_ptr<char[]> buffer_;
    std::unique_ptr<char[]> out_;
    qint64 pos_ = 0;
    qint64 len_ = 0;
    qint64 consumed_ = 0;
    // Names of the entries so far, in capitals, for finding duplicates.
    QSet<QString> seen_;
};

// A save that cannot be opened is reported in the outcome like a damaged one, with declared still
// -1, so callers have one place to look.
SaveReadOutcome readFile(const QString& savePath, Sink& sink, Progress& progress, bool goOn) {
    SharedFile f;
    if (!f.open(savePath, SharedFile::Access::Read)) {
        SaveReadOutcome r;
        r.failed = true;
        r.problem = osError(savePath, f.errorText());
        return r;
    }
    FileSource source(f);
    return Reader(source, sink, progress, goOn).run();
}

} // namespace

SaveReadOutcome unpackSave(const QString& savePath, const QString& targetFolder, Progress& progress,
                           UnpackInto into) {
    if (!QDir().mkpath(targetFolder))
        throw SaveError(osError(targetFolder, QStringLiteral("nu pot crea directorul")));
    // The folder is made absolute so that later paths do not depend on the current directory. The
    // sink's constructor already removes stale scratch files there, before the save is even
    // opened.
    FolderSink sink(QFileInfo(targetFolder).absoluteFilePath(), into);
    SaveReadOutcome r = readFile(savePath, sink, progress, false);
    // Copied on failure as well, so the caller learns which files were completed before the
    // reading stopped.
    r.written = sink.written;
    return r;
}

SaveReadOutcome verifySave(const QString& savePath, Progress& progress) {
    // The sink discards everything, yet each stream is still inflated in full, so its length and
    // zlib's checksum are tested as in an unpacking.
    NullSink sink;
    return readFile(savePath, sink, progress, true);
}

SaveReadOutcome verifySaveBytes(const QByteArray& save) {
    NullSink sink;
    NullProgress progress;
    MemorySource source(save);
    return Reader(source, sink, progress, true).run();
}

} // namespace fx
