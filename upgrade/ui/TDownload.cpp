/*
 * Shows the running and the newest version with the changes between them, and turns the user's
 * choice into a bool. The constructor builds the layout once; setVersions replaces all the
 * variable text, so one dialog can be asked repeatedly or filled without being run.
 */
#include "upgrade/ui/TDownload.h"

#include "app/widgets/ScreenFit.h"
#include "upgrade/agent/UpdateList.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace fx::upgrade {

// Every widget gets the dialog as parent and is deleted with it, so the plain pointers need no
// cleanup.
TDownload::TDownload(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TDownload"));
    setWindowTitle(QStringLiteral("Fornixa"));
    auto* grid = new QGridLayout(this);
    // Returns the label so that it can be created, made bold and stored in one expression.
    auto bold = [this](QLabel* l) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    grid->addWidget(new QLabel(QStringLiteral("Versiunea dumneavoastra :"), this), 0, 0);
    verOld_ = bold(new QLabel(this));
    verOld_->setObjectName(QStringLiteral("VerOld"));
    grid->addWidget(verOld_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("A aparut versiunea"), this), 1, 0);
    verNou_ = bold(new QLabel(this));
    verNou_->setObjectName(QStringLiteral("VerNou"));
    grid->addWidget(verNou_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Modificari aduse programului:"), this), 2, 0, 1, 2);
    modiList_ = new QPlainTextEdit(this);
    modiList_->setObjectName(QStringLiteral("ModiList"));
    modiList_->setReadOnly(true);
    modiList_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    modiList_->setMinimumSize(420, 180);
    grid->addWidget(modiList_, 3, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    auto* yes = new QPushButton(QStringLiteral("&Actualizeaza programul"), this);
    yes->setObjectName(QStringLiteral("BitBtn1"));
    auto* no = new QPushButton(QStringLiteral("&Nu ma intereseaza"), this);
    no->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(no);
    grid->addLayout(buttons, 4, 0, 1, 2);
    // accept and reject end the exec() in ask and set its result.
    connect(yes, &QPushButton::clicked, this, &QDialog::accept);
    connect(no, &QPushButton::clicked, this, &QDialog::reject);
    yes->setDefault(true);
}

void TDownload::setVersions(qint64 running, qint64 newest, const QStringList& changes) {
    verOld_->setText(versionText(running));
    verNou_->setText(versionText(newest));
    // Set as plain text, so any markup in a change line appears literally.
    modiList_->setPlainText(changes.join(QLatin1Char('\n')));
}

// Blocks in a nested event loop until the dialog closes; any ending other than accept gives false.
bool TDownload::ask(qint64 running, qint64 newest, const QStringList& changes) {
    setVersions(running, newest, changes);
    // The size is settled after the texts are in and before centring, which depends on it.
    adjustSize();
    centreOnScreen(*this);
    return exec() == QDialog::Accepted;
}

} // namespace fx::upgrade
