/*
 * Creates the confirm and cancel buttons for a selection dialog, pushed to the right in a row that
 * the caller puts into its own layout.
 */
#include "app/widgets/ChoiceButtons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace fx {

ChoiceButtons makeChoiceButtons(QDialog* dialog, const std::function<void()>& onChosen) {
    ChoiceButtons b;
    b.chosen = new QPushButton(QStringLiteral("&Am ales"), dialog);
    b.chosen->setObjectName(QStringLiteral("BitBtn1"));
    b.cancel = new QPushButton(QStringLiteral("&Renunt"), dialog);
    b.cancel->setObjectName(QStringLiteral("BitBtn2"));
    for (QPushButton* button : {b.chosen, b.cancel})
        button->setAutoDefault(false);
    // Only onChosen runs on a choice, so closing the dialog is up to it. The connection ends when
    // the dialog is destroyed.
    QObject::connect(b.chosen, &QPushButton::clicked, dialog, onChosen);
    QObject::connect(b.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    b.row = new QHBoxLayout;
    b.row->addStretch();
    b.row->addWidget(b.chosen);
    b.row->addWidget(b.cancel);
    return b;
}

} // namespace fx
