/*
 * Drives the modal password dialog as a clerk would and checks its look and what ask() answers. A
 * test hands askWhile a lambda; the helper queues it, enters the dialog's modal loop through
 * ask(), and the lambda then types and closes the dialog from inside that loop. An accepted dialog
 * yields an optional holding the typed text, even when that is empty, while a cancelled one yields
 * an optional without a value. Because ask() blocks, the clerk's steps have to be queued before
 * the call.
 */
#include "app/TForm5.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace fx;

namespace {

// Runs the clerk's part once the dialog is showing, then asks.
std::optional<QString> askWhile(TForm5& dialog, std::function<void(QLineEdit*)> clerk) {
    // A zero timer fires only when an event loop runs, here the one inside ask(), so the clerk's
    // part finds the dialog already showing.
    QTimer::singleShot(0, &dialog, [&dialog, clerk] {
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("Edit1"));
        QVERIFY(edit);
        QVERIFY(dialog.isVisible());
        clerk(edit);
        // a step of the clerk that did not close the dialog would hang the test
        if (dialog.isVisible()) dialog.done(-1);
    });
    return dialog.ask();
}

} // namespace

class TForm5Test : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void looksAsTheClerkKnowsIt() {
        TForm5 dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Autentificare"));
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("Edit1"));
        QVERIFY(edit);
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QCOMPARE(edit->maxLength(), 32);
        // Three characters must show as three asterisks, so the mask character is checked too, not
        // just the echo mode.
        edit->setText(QStringLiteral("ab1"));
        QCOMPARE(edit->displayText(), QStringLiteral("***"));
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("CheckBut"))->text(),
                 QStringLiteral("&Verifica"));
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("CloseBut"))->text(),
                 QStringLiteral("&Inchide"));
        bool labelFound = false;
        for (auto* label : dialog.findChildren<QLabel*>())
            labelFound |= label->text() == QLatin1String("Introduceti parola");
        QVERIFY(labelFound);
    }

    void answers_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("closeBy"); // "enter", "verifica", "escape", "inchide"
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("answer");
        QTest::newRow("Enter") << "Parola 1"
                               << "enter" << true << "Parola 1";
        QTest::newRow("Verifica") << "x"
                                  << "verifica" << true << "x";
        // Enter on an empty field still counts as an answer: the optional holds an empty string,
        // unlike Escape, which leaves it without a value.
        QTest::newRow("nothing typed") << ""
                                       << "enter" << true << "";
        // 40 characters are typed, the field's limit of 32 drops the last 8, and 32 come back.
        QTest::newRow("cut at 32 characters")
            << QString(40, QLatin1Char('a')) << "enter" << true << QString(32, QLatin1Char('a'));
        QTest::newRow("Escape") << "Parola 1"
                                << "escape" << false << "";
        QTest::newRow("Inchide") << "Parola 1"
                                 << "inchide" << false << "";
    }
    void answers() {
        QFETCH(QString, typed);
        QFETCH(QString, closeBy);
        QFETCH(bool, accepted);
        QFETCH(QString, answer);
        TForm5 dialog;
        const auto got = askWhile(dialog, [&](QLineEdit* edit) {
            QTest::keyClicks(edit, typed);
            if (closeBy == QLatin1String("enter"))
                QTest::keyClick(edit, Qt::Key_Return);
            else if (closeBy == QLatin1String("escape"))
                QTest::keyClick(edit, Qt::Key_Escape);
            else
                QTest::mouseClick(dialog.findChild<QPushButton*>(closeBy == QLatin1String("verifica")
                                                                     ? QStringLiteral("CheckBut")
                                                                     : QStringLiteral("CloseBut")),
                                  Qt::LeftButton);
        });
        QCOMPARE(got.has_value(), accepted);
        if (accepted) QCOMPARE(*got, answer);
    }

    // One dialog object is opened twice, so text typed and then cancelled the first time must not
    // survive into the second opening.
    void fieldIsEmptyAtEveryOpening() {
        TForm5 dialog;
        askWhile(dialog, [](QLineEdit* edit) {
            QTest::keyClicks(edit, QStringLiteral("secret"));
            QTest::keyClick(edit, Qt::Key_Escape);
        });
        // Starts as a text that is not empty, so a clerk's part that never ran fails the
        // comparison below.
        QString seen = QStringLiteral("not opened");
        const auto got = askWhile(dialog, [&](QLineEdit* edit) {
            seen = edit->text();
            QCOMPARE(QApplication::focusWidget(), edit);
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QCOMPARE(seen, QString());
        QCOMPARE(got, std::optional<QString>(QString()));
    }
};

QTEST_MAIN(TForm5Test)
#include "TForm5Test.moc"
