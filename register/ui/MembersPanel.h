#pragma once
// The panel "LISTA MEMBRILOR" of the add/modify window: the members of the application being
// edited, read-only, with "Adauga membru" (BitBtn3), "Modifica membru" (BitBtn4), "Sterge membru"
// (BitBtn5) and the check box Actualizare ("Actualizare in cerere"). Each change is written at
// once into the members table the panel shows (the scratch table while adding, Oameni.dbf while
// modifying) and then announced by membersChanged(), after which the window recounts.

#include "register/Members.h"

#include <QGroupBox>

#include <functional>

class QCheckBox;
class QPushButton;
class QTableWidget;

namespace fx {

class AppContext;
class TAddMembru;

class MembersPanel : public QGroupBox {
    Q_OBJECT
public:
    MembersPanel(AppContext& ctx, TAddMembru& dialog, QWidget* parent = nullptr);

    // The applicant's name and code as typed, for the proposals of "Adauga membru".
    std::function<std::pair<QString, QString>()> applicant;

    // Shows the members of nrcrt in table ("Oameni" or the scratch table's name).
    void showMembers(const QString& table, qint64 nrcrt);
    // Reads them again and selects the member nrom (the last row for -1, none for 0).
    void reread(qint64 nrom = 0);
    const QList<Member>& members() const { return members_; }
    const QString& table() const { return table_; }
    qint64 applicationNumber() const { return nrcrt_; }
    QCheckBox* actualizare() const { return actualizare_; }
    QTableWidget* grid() const { return grid_; }

Q_SIGNALS:
    void membersChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitColumns();
    void addClicked();
    void modifyClicked();
    void deleteClicked();
    void selectionMoved();
    const Member* selected() const;

    AppContext& ctx_;
    TAddMembru& dialog_;
    QString table_;
    qint64 nrcrt_ = 0;
    QList<Member> members_;
    QTableWidget* grid_;
    QCheckBox* actualizare_;
    QPushButton* add_;
    QPushButton* modify_;
    QPushButton* remove_;
};

} // namespace fx
