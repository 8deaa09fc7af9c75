#pragma once
// zlib streams (RFC 1950, level 9) compressed on every core, written in order:
//
//   ParallelDeflate z([&](const char* p, qint64 n) { out.write(p, n); });
//   z.raw(header, 8);                 // bytes that go out as they are, between the streams
//   z.begin(size);                    // a stream of size bytes follows
//   z.feed(data, n); ...              // its bytes, in pieces of any size
//   z.end();                          // the stream is closed
//   z.finish();                       // everything written; rethrows a failure of a worker
//
// A stream larger than kWholeStream is cut into blocks of kBlock bytes; each block is deflated on
// its own (level 9, the last 32 KiB before it as its dictionary, so it compresses nearly as one
// stream would), the blocks but the last ending on a byte boundary with an empty stored block;
// their deflate data follow each other as one deflate stream behind one zlib header, and the
// stream's Adler-32 is made from the blocks' own. Any inflate reads it as one stream. A stream up
// to kWholeStream is deflated whole by one worker: its bytes are those of any zlib at level 9;
// such streams are compressed side by side. The output callback is called on the caller's thread
// only, in order; the number of blocks under way is bounded (two per thread), so the memory is a
// few megabytes per thread whatever the sizes.

#include <QtGlobal>

#include <functional>
#include <memory>

namespace fx {

class ParallelDeflate {
public:
    static constexpr qint64 kBlock = 256 * 1024;
    static constexpr qint64 kWholeStream = 1024 * 1024;

    using Output = std::function<void(const char* data, qint64 n)>;

    // threads 0: as many as the program may run at once (its processor affinity); 1: all on the
    // calling thread.
    explicit ParallelDeflate(Output output, int threads = 0);
    ~ParallelDeflate(); // a failure: the workers stopped, nothing more written
    ParallelDeflate(const ParallelDeflate&) = delete;
    ParallelDeflate& operator=(const ParallelDeflate&) = delete;

    void raw(const char* data, qint64 n);
    void begin(qint64 size);
    void feed(const char* data, qint64 n);
    void end();
    void finish();

    int threads() const;

    // The threads of every ParallelDeflate made with threads 0 from now on (0: the processors'
    // count again); for the benchmarks and the tests that compare the two.
    static void setDefaultThreads(int threads);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace fx
