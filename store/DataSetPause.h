#pragma once
// Every write to the data set of a folder held off for a moment, so that what is read meanwhile is
// the data set of one moment, as another computer sharing the folder left it:
//
//   {
//       DataSetPause pause(dataFolder);          // waits for the end of a change under way
//       ... copy the tables and files ...        // nobody writes meanwhile
//   }                                            // the others' writes go on
//
// It holds what every writer takes before it writes, shared among readers: the journal's lock
// (no change of several writes is under way nor begins), each table's write byte (no single
// append or update) and presence (no pack), and the settings file's lock (no counter or setting
// changes). The locks are taken all together or not at all, so that a writer which already holds
// one of them finishes first and nobody waits on anybody in a circle; a writer waits for the pause
// as it waits for another writer (seconds at most). A journal left by a program that died is
// undone first. Keep a pause to the reading: the others' writes wait for it.

#include <QString>

#include <memory>

namespace fx {

class DataSetPause {
public:
    static constexpr int kWaitMs = 8000; // less than a writer waits for its locks

    // Throws dbf::Error(InUse) when the moment does not come within waitMs (another program keeps
    // changing the data), or what undoing a dead program's journal throws.
    explicit DataSetPause(const QString& folder, int waitMs = kWaitMs);
    ~DataSetPause(); // the locks go; a journal file the pause had to make goes too
    DataSetPause(const DataSetPause&) = delete;
    DataSetPause& operator=(const DataSetPause&) = delete;

private:
    struct Held;
    std::unique_ptr<Held> held_;
};

} // namespace fx
