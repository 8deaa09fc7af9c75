#pragma once
// The folder a monthly report fills, made inside the folder the clerk chose ("GAZ_FURNIZORI",
// "Gaz_Trezorerie", "EON_GAZ_RAPORT", "GAZ_AJPIS"). An existing one is replaced only when the
// clerk agreed; one that still holds an open file, or that holds the data set or the program
// itself, is never replaced, and one where no destination may be (inside the restore's staging of
// the data folder, or named like a file of the data set) is never made. One that is a symbolic
// link is replaced by a folder of its own: the link goes, what it leads to stays. A report that
// fails half-way takes away the folder it had begun.
//
//   ReportFolder folder(chosen, QStringLiteral("GAZ_FURNIZORI"), ctx.folders);
//   if (folder.exists() && !replace) return refused(question);     // the window asks first
//   if (!folder.make()) return refused(cannotReplace);             // still there: files open
//   ... write into folder.path() ...
//   folder.keep();                                                 // otherwise removed again

#include "reports/DocumentOutcome.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace fx {

class AppContext;
struct Folders;

class ReportFolder {
public:
    ReportFolder(const QString& chosen, const QString& name, const Folders& folders);
    ~ReportFolder();
    ReportFolder(const ReportFolder&) = delete;
    ReportFolder& operator=(const ReportFolder&) = delete;

    // chosen + "/" + name, with the separators of this system.
    const QString& path() const { return path_; }
    // The path as the clerk reads it in the messages.
    QString shownPath() const;
    bool exists() const;

    // Deletes an existing folder with everything in it, then creates it empty. False, with nothing
    // deleted, when a file in it is open in another program, it holds the data or program folder,
    // or the place is refused (refusal()); false also when the folder cannot be created.
    bool make();
    // make()'s refusal as the clerk reads it: refusal() for a place refused, replaceText(shownPath())
    // for a folder that was there and could not be replaced, "Directorul <path> nu poate fi creat!"
    // for one that never was (a place that takes no new folder: there are no open files to close).
    // replaceText is called only for a folder that was there.
    QString notMadeText(const std::function<QString(const QString&)>& replaceText) const;
    // The rule of every destination for the report's folder: its refusal's text, empty when fine.
    const QString& refusal() const { return refusal_; }
    // Whether the folder was there at the last make().
    bool wasThere() const { return wasThere_; }
    // The report is done: the folder stays.
    void keep() { keep_ = true; }

    // What every monthly report checks before it makes its folder: the settings check, then a
    // place refused (refusal()), then a folder that exists and is not to be replaced (the refusal carries
    // existsText(shownPath()) and existed); nothing when the report may go on.
    std::optional<DocumentOutcome>
    refusalBefore(const AppContext& ctx, bool replace, const QString& title,
                  const std::function<QString(const QString&)>& existsText) const;
    // The outcome of a report made in the folder: keeps it, with the number of files or rows.
    DocumentOutcome done(const QString& title, int records);

private:
    QString path_;
    QStringList guarded_; // the data and program folders, which the report folder may not hold
    QString refusal_;
    bool made_ = false;
    bool wasThere_ = false; // at the last make()
    bool keep_ = false;
};

} // namespace fx
