#include "backup/ParallelDeflate.h"

#include "backup/SaveArchive.h"

#include <QByteArray>
#include <QThread>

#include <zlib.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace fx {

namespace {

constexpr qint64 kDictionary = 32 * 1024;         // deflate's window: all a block can refer back to
constexpr char kZlibHeader[2] = {'\x78', '\xDA'}; // deflate, 32 KiB window, level 9

// 0 stands for no default: the constructor then uses QThread::idealThreadCount().
std::atomic<int> defaultThreads{0};

// One piece of the output. With workers, the one that took a job has it to itself until done is
// set; done is set under the mutex, which also makes the output bytes visible to the writing
// thread.
struct Job {
    enum class Kind { Raw, Whole, Block };
    Kind kind = Kind::Raw;
    QByteArray input; // Raw: the bytes to write; otherwise the dictionary, then the bytes to compress
    qint64 dictionary = 0;
    bool first = false; // Block: the stream's first (its zlib header goes before it)
    bool last = false;  // Block: the stream's last (Z_FINISH, and the trailer after it)
    QByteArray output;
    uLong adler = 1; // Block: the Adler-32 of its bytes alone
    bool done = false;
    std::exception_ptr failure;
};

// A worker's compressors, made once and reset for every job.
class Compressor {
public:
    Compressor() {
        std::memset(&raw_, 0, sizeof raw_);
        std::memset(&whole_, 0, sizeof whole_);
    }
    ~Compressor() {
        if (rawReady_) deflateEnd(&raw_);
        if (wholeReady_) deflateEnd(&whole_);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    void run(Job& job) {
        const auto* in = reinterpret_cast<const Bytef*>(job.input.constData());
        const qint64 n = job.input.size() - job.dictionary;
        // Negative window bits give bare deflate data: a block must carry no header or trailer of
        // its own, since write() adds one of each for the stream. A Whole job gets both from zlib.
        z_stream& z = job.kind == Job::Kind::Whole ? ready(whole_, wholeReady_, MAX_WBITS)
                                                   : ready(raw_, rawReady_, -MAX_WBITS);
        if (job.kind == Job::Kind::Block) {
            if (job.dictionary > 0 && deflateSetDictionary(&z, in, uInt(job.dictionary)) != Z_OK)
                throw SaveError(QStringLiteral("zlib: deflateSetDictionary"));
            job.adler = adler32(1, in + job.dictionary, uInt(n));
        }
        // A sync flush ends the block on a byte boundary without marking the end of the stream, so
        // the next block's bytes can follow directly. Only the last block may be finished, or a
        // reader would stop early.
        const int flush = job.kind == Job::Kind::Block && !job.last ? Z_SYNC_FLUSH : Z_FINISH;
        job.output.resize(qsizetype(deflateBound(&z, uLong(n)) + 16));
        z.next_in = const_cast<Bytef*>(in + job.dictionary);
        z.avail_in = uInt(n);
        qint64 produced = 0;
        for (;;) {
            z.next_out = reinterpret_cast<Bytef*>(job.output.data() + produced);
            z.avail_out = uInt(job.output.size() - produced);
            const int rc = deflate(&z, flush);
            produced = job.output.size() - z.avail_out;
            if (rc == Z_STREAM_ERROR) throw SaveError(QStringLiteral("zlib: deflate"));
            // Z_FINISH is complete at Z_STREAM_END. A sync flush is complete when all input is
            // taken and output room is left, since a full buffer may mean that bytes are still
            // held back.
            if (flush == Z_FINISH ? rc == Z_STREAM_END : (z.avail_in == 0 && z.avail_out != 0)) break;
            job.output.resize(job.output.size() * 2); // never with the bound above; safe all the same
        }
        job.output.resize(produced);
    }

private:
    z_stream& ready(z_stream& z, bool& made, int windowBits) {
        if (made) {
            // A reset keeps the memory and the level but forgets the dictionary, so run() sets it
            // again for each block that has one.
            deflateReset(&z);
            return z;
        }
        if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw SaveError(QStringLiteral("zlib: deflateInit"));
        made = true;
        return z;
    }

    z_stream raw_;
    z_stream whole_;
    bool rawReady_ = false;
    bool wholeReady_ = false;
};

void putBigEndian(char* out, uLong v) {
    for (int i = 0; i < 4; ++i)
        out[i] = char((v >> (24 - 8 * i)) & 0xFF);
}

} // namespace

struct ParallelDeflate::Impl {
    Output output;
    int threads = 1;
    size_t most = 4; // jobs under way at once

    std::mutex m;
    std::condition_variable work;             // a job to do, or the end
    std::condition_variable done;             // a job done
    std::deque<std::shared_ptr<Job>> pending; // in the output's order
    // Plain pointers: a job stays alive because pending holds it until done is set.
    std::deque<Job*> todo;
    bool stopping = false;
    std::vector<std::thread> workers;
    Compressor inline_; // with one thread

    // the stream being fed
    bool whole = true;
    bool firstBlock = true;
    QByteArray current; // Block: dictionary, then the bytes of the block being filled
    qint64 dictionary = 0;
    uLong streamAdler = 1;

    void workerLoop() {
        Compressor z;
        for (;;) {
            Job* job = nullptr;
            {
                std::unique_lock lock(m);
                work.wait(lock, [&] { return stopping || !todo.empty(); });
                if (stopping) return;
                job = todo.front();
                todo.pop_front();
            }
            std::exception_ptr failure;
            // An exception leaving a thread's function would end the program, so it is kept in the
            // job and rethrown by drain() on the calling thread.
            try {
                z.run(*job);
            } catch (...) {
                failure = std::current_exception();
            }
            {
                std::lock_guard lock(m);
                job->failure = failure;
                job->done = true;
            }
            done.notify_all();
        }
    }

    // With one thread the job is compressed and written before this returns, and its error is
    // thrown at once. Otherwise it is queued, and the error of an earlier job may surface here
    // through drain().
    void submit(std::shared_ptr<Job> job) {
        if (threads <= 1) {
            if (job->kind != Job::Kind::Raw) inline_.run(*job);
            job->done = true;
            pending.push_back(std::move(job));
            drain(0);
            return;
        }
        {
            std::lock_guard lock(m);
            if (job->kind == Job::Kind::Raw)
                job->done = true;
            else
                todo.push_back(job.get());
            pending.push_back(std::move(job));
        }
        work.notify_one();
        drain(most);
    }

    // Writes the jobs done at the front; waits for the oldest while more than `keep` are under way.
    void drain(size_t keep) {
        for (;;) {
            std::shared_ptr<Job> front;
            {
                std::unique_lock lock(m);
                if (pending.empty()) return;
                // With 4 threads most is 8, so a ninth job makes the caller wait for the oldest,
                // which bounds the memory held. drain(0) waits for all of them.
                if (pending.size() > keep)
                    done.wait(lock, [&] { return pending.front()->done; });
                else if (!pending.front()->done)
                    return;
                front = std::move(pending.front());
                pending.pop_front();
            }
            if (front->failure) std::rethrow_exception(front->failure);
            // Written outside the lock, so a slow output does not hold up the workers.
            write(*front);
        }
    }

    void write(const Job& job) {
        if (job.kind != Job::Kind::Block) {
            const QByteArray& bytes = job.kind == Job::Kind::Raw ? job.input : job.output;
            output(bytes.constData(), bytes.size());
            return;
        }
        if (job.first) {
            output(kZlibHeader, 2);
            streamAdler = 1;
        }
        output(job.output.constData(), job.output.size());
        // Joins the checksum so far with the block's own. The length leaves out the dictionary,
        // whose bytes were already counted with the block before.
        streamAdler = adler32_combine(streamAdler, job.adler, z_off_t(job.input.size() - job.dictionary));
        if (job.last) {
            char trailer[4];
            putBigEndian(trailer, streamAdler);
            output(trailer, 4);
        }
    }

    void submitBlock(QByteArray bytes, qint64 dict, bool last) {
        auto job = std::make_shared<Job>();
        job->kind = Job::Kind::Block;
        job->input = std::move(bytes);
        job->dictionary = dict;
        job->first = firstBlock;
        job->last = last;
        firstBlock = false;
        submit(std::move(job));
    }

    // Sends the full blocks of `current` away, keeping each one's last 32 KiB as the next one's
    // dictionary.
    void cutBlocks() {
        // Strictly greater, so at least one byte beyond the dictionary remains for end() to send
        // as the last block. With the dictionary at 0, kBlock + 1 bytes send one block and leave
        // keep + 1 bytes.
        while (current.size() - dictionary > kBlock) {
            const qint64 end = dictionary + kBlock;
            const qint64 keep = qMin(kDictionary, kBlock);
            QByteArray next;
            next.reserve(qsizetype(keep + kBlock));
            next.append(current.constData() + end - keep, qsizetype(keep));
            next.append(current.constData() + end, qsizetype(current.size() - end));
            current.resize(qsizetype(end));
            submitBlock(std::move(current), dictionary, false);
            current = std::move(next);
            dictionary = keep;
        }
    }

    void stop() {
        {
            std::lock_guard lock(m);
            stopping = true;
        }
        work.notify_all();
        for (std::thread& t : workers)
            t.join();
        workers.clear();
    }
};

ParallelDeflate::ParallelDeflate(Output output, int threads) : d(std::make_unique<Impl>()) {
    d->output = std::move(output);
    if (threads <= 0) threads = defaultThreads.load();
    if (threads <= 0) threads = QThread::idealThreadCount();
    d->threads = qMax(1, threads);
    d->most = size_t(2 * d->threads);
    if (d->threads > 1) {
        d->workers.reserve(size_t(d->threads));
        for (int i = 0; i < d->threads; ++i)
            d->workers.emplace_back([this] { d->workerLoop(); });
    }
}

// Jobs still pending are dropped unwritten, so finish() has to come first for a complete output.
// The workers are joined before Impl goes, as they use its mutex and queues.
ParallelDeflate::~ParallelDeflate() {
    d->stop();
}

void ParallelDeflate::raw(const char* data, qint64 n) {
    auto job = std::make_shared<Job>();
    job->input = QByteArray(data, qsizetype(n));
    d->submit(std::move(job));
}

// The announced size decides between one job and blocks; it is not checked against what feed()
// brings.
void ParallelDeflate::begin(qint64 size) {
    d->whole = size <= kWholeStream;
    d->firstBlock = true;
    d->current.clear();
    d->current.reserve(qsizetype(d->whole ? size : kDictionary + 2 * kBlock));
    d->dictionary = 0;
}

void ParallelDeflate::feed(const char* data, qint64 n) {
    d->current.append(data, qsizetype(n));
    if (!d->whole) d->cutBlocks();
}

void ParallelDeflate::end() {
    if (d->whole) {
        auto job = std::make_shared<Job>();
        job->kind = Job::Kind::Whole;
        job->input = std::move(d->current);
        d->submit(std::move(job));
    } else {
        // A stream that never filled a block is both first and last here, and gets its header and
        // trailer around this one block.
        d->submitBlock(std::move(d->current), d->dictionary, true);
    }
    d->current = QByteArray();
    d->dictionary = 0;
}

void ParallelDeflate::finish() {
    d->drain(0);
}

int ParallelDeflate::threads() const {
    return d->threads;
}

void ParallelDeflate::setDefaultThreads(int threads) {
    defaultThreads.store(qMax(0, threads));
}

} // namespace fx
