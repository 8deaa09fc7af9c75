/*
 * Types short key scripts into the numeric edit and the CNP edit and compares the text that
 * remains, then fills drop-down lists from plain values and from a database table. The table rows
 * give a start text, a script and the result; typeInto() turns the script into key events, so the
 * edits' own key handling is what gets tested. For the numeric edit the refused signals are
 * counted as well. The clipboard is filled once before all tests, and the paste rows of both edits
 * depend on it.
 */
#include "app/widgets/ComboLists.h"
#include "app/widgets/TCNPEdit.h"
#include "app/widgets/TNumericF.h"

#include "store/sql/Database.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace fx;

namespace {

// Types a key script into an edit: characters are typed as they are, except
//   <  Backspace   >  Delete   {  Home   }  End   [  Left   ]  Right   *  select all
//   #  the keypad's 5   ^  the keypad's separator key giving ","   V  Ctrl+V (paste)
void typeInto(QLineEdit* edit, const QString& keys) {
    for (QChar k : keys) {
        switch (k.unicode()) {
        case '<':
            QTest::keyClick(edit, Qt::Key_Backspace);
            break;
        case '>':
            QTest::keyClick(edit, Qt::Key_Delete);
            break;
        case '{':
            QTest::keyClick(edit, Qt::Key_Home);
            break;
        case '}':
            QTest::keyClick(edit, Qt::Key_End);
            break;
        case '[':
            QTest::keyClick(edit, Qt::Key_Left);
            break;
        case ']':
            QTest::keyClick(edit, Qt::Key_Right);
            break;
        case '*':
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            break;
        case '#':
            QTest::keyClick(edit, Qt::Key_5, Qt::KeypadModifier);
            break;
        case '^':
            // Key and text are given separately so that the edit receives a comma marked as coming
            // from the keypad, which it must turn into its own separator.
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_Comma, QStringLiteral(","), Qt::KeypadModifier);
            break;
        case 'V':
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            break;
        default:
            // The character is narrowed to char, so scripts have to stay within ASCII.
            QTest::keyClick(edit, char(k.unicode()));
        }
    }
}

} // namespace

class EditsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Digits are used on purpose: they would fit the masks if typed, so a paste that changes
    // nothing was refused for being a paste and not for its content.
    void initTestCase() { QGuiApplication::clipboard()->setText(QStringLiteral("999")); }

    // The size of maskInt is the number of whole digits and a negative one also allows the minus;
    // maskZec is the number of decimals. With 0 / 0 the minus is allowed, a separator is not, and
    // only the text length limits the digits.
    void numericTyping_data() {
        QTest::addColumn<int>("maskInt");
        QTest::addColumn<int>("maskZec");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("result");
        // Counts the refused signals. It is not always the number of keys without effect: some
        // keys are ignored silently, and a Backspace that ends in a forced 0 changes the text and
        // is counted too.
        QTest::addColumn<int>("beeps");
        // masks 4 / 0
        QTest::newRow("digits replace the lone 0") << 4 << 0 << "0"
                                                   << "12"
                                                   << "12" << 0;
        // 1 replaces the lone 0, 2 to 4 fill the mask, and the 5 is refused with one signal.
        QTest::newRow("fifth digit refused") << 4 << 0 << "0"
                                             << "12345"
                                             << "1234" << 1;
        QTest::newRow("separator refused") << 4 << 0 << "12"
                                           << "."
                                           << "12" << 1;
        QTest::newRow("minus refused") << 4 << 0 << "0"
                                       << "-"
                                       << "0" << 1;
        QTest::newRow("letters, blank, comma refused") << 4 << 0 << "12"
                                                       << "a ,"
                                                       << "12" << 3;
        QTest::newRow("keypad digit") << 4 << 0 << "0"
                                      << "1#"
                                      << "15" << 0;
        // The caret stands after the 2 at first and moves one to the left, so the 9 lands between
        // the digits.
        QTest::newRow("digit at the caret") << 4 << 0 << "12"
                                            << "[9"
                                            << "192" << 0;
        // minus sign
        QTest::newRow("-6: minus after a lone 0") << -6 << 0 << "0"
                                                  << "-12"
                                                  << "-12" << 0;
        QTest::newRow("-6: minus at the start") << -6 << 0 << "12"
                                                << "{-"
                                                << "-12" << 0;
        // setText leaves the caret at the end, where a minus is refused.
        QTest::newRow("-6: minus only at the start") << -6 << 0 << "12"
                                                     << "-"
                                                     << "12" << 1;
        QTest::newRow("-6: one minus") << -6 << 0 << "-12"
                                       << "{]-"
                                       << "-12" << 1;
        // The sign does not count towards the mask: six digits fit after it and the 7 is refused.
        QTest::newRow("-6: six digits without the sign") << -6 << 0 << "0"
                                                         << "-1234567"
                                                         << "-123456" << 1;
        QTest::newRow("nothing in front of a leading minus") << -6 << 0 << "-12"
                                                             << "{5"
                                                             << "-12" << 1;
        QTest::newRow("0 / 0: minus allowed") << 0 << 0 << "0"
                                              << "-5"
                                              << "-5" << 0;
        // decimals
        QTest::newRow("4 / 2: two decimals") << 4 << 2 << "0"
                                             << "1.234"
                                             << "1.23" << 1;
        QTest::newRow("4 / 2: one separator") << 4 << 2 << "0"
                                              << "1.2."
                                              << "1.2" << 1;
        // Only the fifth whole digit is refused; the separator and the decimal after it are still
        // taken, giving 1234.5.
        QTest::newRow("4 / 2: four whole digits") << 4 << 2 << "0"
                                                  << "12345.5"
                                                  << "1234.5" << 1;
        // A start of "*" keeps the new edit's own 0 and selects it, so the separator replaces it
        // and becomes the first character.
        QTest::newRow("4 / 2: separator first") << 4 << 2 << "*"
                                                << ".5"
                                                << ".5" << 0;
        // A separator after the 1 would make 1.234, three decimals where the mask allows two.
        QTest::newRow("separator may not push decimals past the mask") << 4 << 2 << "1234"
                                                                       << "{]."
                                                                       << "1234" << 1;
        // Only the separator is refused, so the 5 typed after it joins the whole digits.
        QTest::newRow("0 / 0: no separator") << 0 << 0 << "0"
                                             << "-12.5"
                                             << "-125" << 1;
        QTest::newRow("keypad separator key") << 4 << 2 << "1"
                                              << "^5"
                                              << "1.5" << 0;
        // leading zeros
        QTest::newRow("0 in front of a digit") << 4 << 0 << "5"
                                               << "{0"
                                               << "5" << 1;
        QTest::newRow("0 after the minus, in front of a digit") << -6 << 0 << "-5"
                                                                << "{]0"
                                                                << "-5" << 1;
        // Accepting the key would give 00.5.
        QTest::newRow("00 refused") << 4 << 2 << "0.5"
                                    << "{0"
                                    << "0.5" << 1;
        QTest::newRow("0 then decimals") << 4 << 2 << "0"
                                         << "0.05"
                                         << "0.05" << 0;
        // Here the typed 0 takes the place of the lone 0, so nothing is refused and the text stays
        // the same.
        QTest::newRow("0 typed on the lone 0") << 4 << 0 << "0"
                                               << "00"
                                               << "0" << 0;
        // Backspace and Delete
        QTest::newRow("Backspace deletes") << 4 << 0 << "123"
                                           << "<"
                                           << "12" << 0;
        // The edit never stays empty after a Backspace: the last digit gives way to a 0, and this
        // is signalled although the text changed.
        QTest::newRow("Backspace to 0") << 4 << 0 << "7"
                                        << "<"
                                        << "0" << 1;
        QTest::newRow("Backspace of a lone minus") << -6 << 0 << "-"
                                                   << "<"
                                                   << "0" << 1;
        // Without the 1 the text would be 00, so the deletion is refused as a whole.
        QTest::newRow("Backspace would leave 00") << 4 << 0 << "100"
                                                  << "{]<"
                                                  << "100" << 1;
        // The caret stands right after the separator. Deleting it would join the digits to 15, two
        // whole digits where the mask allows one.
        QTest::newRow("Backspace would join past the mask") << 1 << 1 << "1.5"
                                                            << "[<"
                                                            << "1.5" << 1;
        // With nothing in front of the caret the key is ignored without a signal, unlike a refused
        // deletion.
        QTest::newRow("Backspace at the start") << 4 << 0 << "12"
                                                << "{<"
                                                << "12" << 0;
        QTest::newRow("Delete does nothing") << 4 << 0 << "123"
                                             << "{>}>"
                                             << "123" << 0;
        // selections
        QTest::newRow("typing replaces the selection") << 4 << 0 << "1234"
                                                       << "*5"
                                                       << "5" << 0;
        QTest::newRow("Backspace on everything leaves 0") << 4 << 0 << "1234"
                                                          << "*<"
                                                          << "0" << 1;
        // Had the refused letter dropped the selection, the 5 would have been a fifth digit and
        // refused too.
        QTest::newRow("refused key keeps the selection") << 4 << 0 << "1234"
                                                         << "*a5"
                                                         << "5" << 1;
        // length and paste
        QTest::newRow("at most 10 characters") << 0 << 0 << "0"
                                               << "12345678901"
                                               << "1234567890" << 1;
        QTest::newRow("paste refused") << 4 << 0 << "1"
                                       << "V"
                                       << "1" << 1;
    }
    void numericTyping() {
        QFETCH(int, maskInt);
        QFETCH(int, maskZec);
        QFETCH(QString, start);
        QFETCH(QString, keys);
        QFETCH(QString, result);
        QFETCH(int, beeps);
        TNumericF edit;
        edit.setMaskInt(maskInt);
        edit.setMaskZec(maskZec);
        if (start == QLatin1String("*"))
            edit.selectAll();
        else
            edit.setText(start);
        // Connected only after the start text is set, so that just the typed keys are counted.
        QSignalSpy refused(&edit, &TNumericF::refused);
        typeInto(&edit, keys);
        QCOMPARE(edit.text(), result);
        QCOMPARE(refused.count(), beeps);
    }

    void numericNewAndValue() {
        TNumericF edit;
        QCOMPARE(edit.text(), QStringLiteral("0"));
        QCOMPARE(edit.maxLength(), 10);
        QCOMPARE(edit.property("MaskInt").toInt(), 0);
        QCOMPARE(edit.property("MaskZec").toInt(), 0);
        QVERIFY(edit.alignment() & Qt::AlignRight);
        edit.setMaskInt(-6);
        edit.setMaskZec(2);
        // The 0 of a new edit is selected so that the typed text replaces it.
        edit.selectAll();
        typeInto(&edit, QStringLiteral("-.5"));
        QCOMPARE(edit.text(), QStringLiteral("-.5"));
        // A text without a digit before the separator still has to be read as a number.
        QCOMPARE(edit.value(), -0.5);
        edit.setValue(1386.5);
        // setValue writes no padding zeros: the mask allows two decimals, but 1386.5 keeps one and
        // 250 none.
        QCOMPARE(edit.text(), QStringLiteral("1386.5"));
        edit.setValue(250);
        QCOMPARE(edit.text(), QStringLiteral("250"));
    }

    void enteringTheNumericFieldSelectsItAll() {
        QWidget w;
        auto* l = new QVBoxLayout(&w);
        auto* other = new QLineEdit(&w);
        auto* edit = new TNumericF(&w);
        l->addWidget(other);
        l->addWidget(edit);
        edit->setText(QStringLiteral("1234"));
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        other->setFocus();
        edit->setFocus(Qt::OtherFocusReason);
        QCOMPARE(edit->selectedText(), QStringLiteral("1234"));
        other->setFocus();
        // A click normally sets the caret and drops the selection. The edit has to select
        // everything again, perhaps only after the mouse events are done, hence the repeated
        // check.
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 5, edit->height() / 2));
        QTRY_COMPARE(edit->selectedText(), QStringLiteral("1234"));
        typeInto(edit, QStringLiteral("7"));
        QCOMPARE(edit->text(), QStringLiteral("7"));
    }

    // Unlike the numeric table this one counts no signals: a key that does not fit is simply
    // expected to leave the text alone.
    void cnpTyping_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("result");
        QTest::newRow("digits") << ""
                                << "1800229400012"
                                << "1800229400012";
        QTest::newRow("a 14th digit does nothing") << ""
                                                   << "18002294000123"
                                                   << "1800229400012";
        // Letter, minus, blank, comma, point and paste all leave no trace, so only the 1 and the 8
        // remain.
        QTest::newRow("other keys ignored") << ""
                                            << "1a-8 ,.V"
                                            << "18";
        QTest::newRow("keypad digit") << ""
                                      << "1#"
                                      << "15";
        QTest::newRow("a lone 0 is emptied") << "0"
                                             << "5"
                                             << "5";
        QTest::newRow("inserted at the caret") << "123"
                                               << "{]9"
                                               << "1923";
        QTest::newRow("Backspace") << "123"
                                   << "<"
                                   << "12";
        QTest::newRow("Backspace before the caret") << "123"
                                                    << "[<"
                                                    << "13";
        QTest::newRow("Backspace at the start") << "123"
                                                << "{<"
                                                << "123";
        // Delete works in this edit, while the numeric one ignores it.
        QTest::newRow("Delete after the caret") << "123"
                                                << "{>"
                                                << "23";
        QTest::newRow("Delete at the end") << "123"
                                           << ">"
                                           << "123";
        QTest::newRow("Backspace on a selection") << "12345"
                                                  << "*<"
                                                  << "";
        QTest::newRow("Delete on a selection") << "12345"
                                               << "*>"
                                               << "";
        // All 13 places are taken, so the digit fits only because the selection is removed before
        // the length is checked.
        QTest::newRow("a digit replaces the selection, even when full") << "1800229400012"
                                                                        << "*5"
                                                                        << "5";
    }
    void cnpTyping() {
        QFETCH(QString, start);
        QFETCH(QString, keys);
        QFETCH(QString, result);
        TCNPEdit edit;
        edit.setText(start);
        typeInto(&edit, keys);
        QCOMPARE(edit.text(), result);
    }

    void cnpProperties() {
        TCNPEdit edit;
        QCOMPARE(edit.maxLength(), 13);
        QVERIFY(!edit.property("Corect").toBool());
        // An empty field counts as correct only when AcceptGol allows it.
        edit.setProperty("AcceptGol", true);
        QVERIFY(edit.property("Corect").toBool());
        QCOMPARE(edit.property("Sex").toString(), QStringLiteral("masculin"));
        QVERIFY(!edit.property("NascutLa").toDate().isValid());
        // Twelve digits are not yet a correct CNP, but the birth date can already be read: the
        // leading 6 stands for a woman born from 2000 on, followed by 05, 03 and 15.
        typeInto(&edit, QStringLiteral("605031540001"));
        QVERIFY(!edit.corect());
        QCOMPARE(edit.nascutLa(), QDate(2005, 3, 15));
        // The last digit is the check digit. The first twelve, weighted with 279146358279, add up
        // to 119, and 119 modulo 11 is 9.
        typeInto(&edit, QStringLiteral("9"));
        QVERIFY(edit.corect());
        QCOMPARE(edit.sex(), QStringLiteral("feminin"));
        // Replaces the check digit 9 by 8; the length still fits, so only the check sum can reject
        // it.
        typeInto(&edit, QStringLiteral("<8"));
        QVERIFY(!edit.corect());
    }

    void dropDowns() {
        QComboBox combo;
        combo.addItem(QStringLiteral("(toate)"));
        // Items already in the list stay. Of the five values the blank ones and the second "Bacau"
        // are left out, so two are added and the first item is selected.
        fillWithDistinct(&combo, {QStringLiteral("Bacau"), QStringLiteral("  "), QString(),
                                  QStringLiteral("Onesti"), QStringLiteral("Bacau")});
        QCOMPARE(combo.count(), 3);
        QCOMPARE(combo.itemText(1), QStringLiteral("Bacau"));
        QCOMPARE(combo.itemText(2), QStringLiteral("Onesti"));
        QCOMPARE(combo.currentIndex(), 0);
        selectByText(&combo, QStringLiteral("Onesti"));
        QCOMPARE(combo.currentIndex(), 2);
        // Letter case counts in the search, and a text that is not found clears the selection
        // instead of keeping the old one.
        selectByText(&combo, QStringLiteral("onesti"));
        QCOMPARE(combo.currentIndex(), -1);
        QComboBox empty;
        fillWithDistinct(&empty, {QStringLiteral(" ")});
        QCOMPARE(empty.currentIndex(), -1);
    }

    void dropDownFromATable() {
        sql::Database db;
        db.exec(QStringLiteral("CREATE TABLE Cereri (LOCALIT TEXT, LUNACRT INTEGER)"));
        // The rows for month 1 hold a duplicate, an empty text, a NULL and blanks, each of which
        // must be left out of the list.
        const QList<QVariantList> rows = {{"Onesti", 1},   {"Bacau", 1}, {"Bacau", 1}, {"", 1},
                                          {QVariant(), 1}, {"  ", 1},    {"Zemes", 2}, {"O'Neill", 3}};
        for (const QVariantList& r : rows)
            db.exec(QStringLiteral("INSERT INTO Cereri VALUES (?, ?)"), r);

        QComboBox combo;
        fillWithDistinct(&combo, db, QStringLiteral("Cereri"), QStringLiteral("LUNACRT = ?"),
                         QStringLiteral("LOCALIT"), {1});
        QCOMPARE(combo.count(), 2);
        // "Onesti" was inserted first, so this order shows that the values come sorted.
        QCOMPARE(combo.itemText(0), QStringLiteral("Bacau"));
        QCOMPARE(combo.itemText(1), QStringLiteral("Onesti"));
        QCOMPARE(combo.currentIndex(), 0);

        combo.clear();
        // A condition of blanks only means all rows: the towns of months 2 and 3 join the two of
        // month 1, which makes four.
        fillWithDistinct(&combo, db, QStringLiteral("Cereri"), QStringLiteral("  "),
                         QStringLiteral("LOCALIT"));
        QCOMPARE(combo.count(), 4);
        QCOMPARE(combo.itemText(3), QStringLiteral("Zemes"));

        // a value from the clerk travels bound; a name that is not a plain name never reaches SQL
        combo.clear();
        // Pasted into the statement as text, the apostrophe would end the string early; as a bound
        // value it finds its row.
        fillWithDistinct(&combo, db, QStringLiteral("Cereri"), QStringLiteral("LOCALIT = ?"),
                         QStringLiteral("LOCALIT"), {QStringLiteral("O'Neill")});
        QCOMPARE(combo.count(), 1);
        combo.clear();
        fillWithDistinct(&combo, db, QStringLiteral("Cereri; DROP TABLE Cereri"), QString(),
                         QStringLiteral("LOCALIT"));
        QCOMPARE(combo.count(), 0);
        // The unchanged row count shows that the table still exists and kept its rows.
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM Cereri")).toInt(), int(rows.size()));
    }
};

QTEST_MAIN(EditsTest)
#include "EditsTest.moc"
