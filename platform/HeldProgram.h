#pragma once
// A downloaded program held from the check of its bytes until it is started, so that what runs is
// exactly what was checked: whoever can write the program folder may replace the file in between,
// and the replacement never runs.
//
//   std::unique_ptr<HeldProgram> p = HeldProgram::open(path);
//   if (p && signatureIsValid(p->bytes())) p->start({programPath}, programFolder);
//
// On Linux the file is read once into a sealed private copy in memory, which nobody can change,
// and the check reads that copy and the start runs it through its descriptor. On Windows the file
// itself is held open from the check until it is started, denying others to write, rename or
// delete it (or the folders above it), and the start runs it by the path that hold leads to; so
// the file cannot be deleted either while the HeldProgram lives: let it go first.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace fx::platform {

class HeldProgram {
public:
    // Reads the file once; nothing when it cannot be opened or read whole, or no private copy can
    // be made.
    static std::unique_ptr<HeldProgram> open(const QString& path);
    ~HeldProgram();
    HeldProgram(const HeldProgram&) = delete;
    HeldProgram& operator=(const HeldProgram&) = delete;

    // The file it was read from (the name the started program is given as its own).
    const QString& path() const { return path_; }
    // The bytes that start() runs; valid as long as this object lives.
    QByteArray bytes() const;

    // Starts the held bytes on their own (they outlive this program), with the arguments, in
    // workingFolder; false when they could not be started.
    bool start(const QStringList& arguments, const QString& workingFolder) const;

    struct Held; // what the operating system holds: the private copy, or the open file

private:
    explicit HeldProgram(QString path, std::unique_ptr<Held> held);

    QString path_;
    std::unique_ptr<Held> held_;
};

} // namespace fx::platform
