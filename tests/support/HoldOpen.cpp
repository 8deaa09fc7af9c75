// hold-open FILE SECONDS: another program that has the file open, as a word processor has the
// document it shows: opened for reading as any program opens it, held for the time given, then let
// go. A test of "in use" starts it and kills it when done.

#include <QFile>
#include <QThread>

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    QFile held(QString::fromLocal8Bit(argv[1]));
    if (!held.open(QIODevice::ReadOnly)) return 1;
    QThread::sleep(static_cast<unsigned long>(std::atoi(argv[2])));
    return 0;
}
