/*
 * Pins down the results of small helpers for month codes, text clean-up, rounding, decimal text,
 * system error messages and the checks of phone numbers, e-mail addresses, fiscal codes and
 * personal codes (CNP). Most checks come in pairs: a function ending in _data fills a table of
 * named inputs with expected results, and the slot of the same name runs once per row. The rows
 * share no state, so they can be reordered or extended freely. Edge rows record deliberate
 * choices, such as which bad input gives zero, an empty text or an invalid date, so a changed
 * expectation means changed behaviour for the callers.
 */
#include "base/Months.h"
#include "base/TextTools.h"
#include "platform/SystemReason.h"
#include "register/InputChecks.h"

#include <QTest>

#include <cerrno>
#include <cstring>

using namespace fx;

// Qt Test finds the private slots by name through the meta-object, so a slot and its _data partner
// must be renamed together. The text and type in each addColumn must match the QFETCH that reads
// it; a mismatch shows up when the test runs, not when it is compiled.
class HelpersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A month code is year * 12 + (month - 1), so neighbouring months differ by one even across a
    // year: 01.2024 is 24288 and 12.2023 is 24287. Text that is not a month and a year gives 0.
    void monthCodeOfText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        QTest::newRow("january") << "01.2024" << 2024 * 12;
        QTest::newRow("december before it") << "12.2023" << 2024 * 12 - 1;
        QTest::newRow("one-digit month") << "3.2024" << 2024 * 12 + 2;
        QTest::newRow("year alone") << "2024" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("no year") << "01." << 0;
        QTest::newRow("letters") << "ab.2024" << 0;
        QTest::newRow("letters in the year") << "01.20x4" << 0;
        // Without a range check the sum would slide into another year: 13.2024 would give 24300,
        // the code of 01.2025, and 00.2024 would give 24287, the code of 12.2023.
        QTest::newRow("month 13 is no month") << "13.2024" << 0;
        QTest::newRow("month 00 is no month") << "00.2024" << 0;
        QTest::newRow("negative month") << "-1.2024" << 0;
    }
    void monthCodeOfText() {
        QFETCH(QString, text);
        QFETCH(int, code);
        QCOMPARE(monthCode(text), code);
    }

    // The way back divides by 12: 2021 * 12 + 9 is 24261, which leaves year 2021 and remainder 9,
    // so month 10. January and December stand at the two ends of the remainder, where an error of
    // one would show.
    void monthTextOfCode_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("january") << 2024 * 12 << "01.2024";
        QTest::newRow("december") << 2024 * 12 - 1 << "12.2023";
        QTest::newRow("october") << 2021 * 12 + 9 << "10.2021";
    }
    void monthTextOfCode() {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(monthText(code), text);
        // The round trip holds from code to text and back. From text it need not: "3.2024" is
        // read, but months are written with two digits.
        QCOMPARE(monthCode(text), code);
    }

    // Months count from 1 here, unlike the remainder inside a month code. Numbers just outside 1
    // to 12 give an empty text.
    void monthNames() {
        QCOMPARE(monthName(1), QStringLiteral("ianuarie"));
        QCOMPARE(monthName(2), QStringLiteral("februarie"));
        QCOMPARE(monthName(8), QStringLiteral("august"));
        QCOMPARE(monthName(12), QStringLiteral("decembrie"));
        QCOMPARE(monthName(0), QString());
        QCOMPARE(monthName(13), QString());
    }

    void textCleanup_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("clean");
        QTest::newRow("blanks and a quoted word") << "  Ion   \"Pop\"  "
                                                  << "Ion Pop";
        // A quote counts as a blank and is not simply dropped, otherwise the words would run
        // together as "SCGazSA".
        QTest::newRow("quote between words") << "SC\"Gaz\"SA"
                                             << "SC Gaz SA";
        // The blank made from a quote joins the blanks beside it, so quotes have to be turned into
        // blanks before runs of blanks are shortened to one.
        QTest::newRow("quote next to a blank") << "Str. \" Lunga\""
                                               << "Str. Lunga";
        QTest::newRow("only quotes and blanks") << " \"\" "
                                                << "";
        QTest::newRow("tab at the end") << "Bacau\t"
                                        << "Bacau";
        QTest::newRow("letters kept") << "Răcăciuni  Ştefan"
                                      << "Răcăciuni Ştefan";
        QTest::newRow("empty") << ""
                               << "";
    }
    void textCleanup() {
        QFETCH(QString, text);
        QFETCH(QString, clean);
        QCOMPARE(cleanText(text), clean);
    }

    void replacing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("searched");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("result");
        QTest::newRow("at sign") << "ion.pop@mail.ro"
                                 << "@"
                                 << "%40"
                                 << "ion.pop%40mail.ro";
        QTest::newRow("every occurrence") << "a b c"
                                          << " "
                                          << "%20"
                                          << "a%20b%20c";
        QTest::newRow("not there") << "abc"
                                   << "x"
                                   << "y"
                                   << "abc";
        // An empty text matches at every position, so it needs a case of its own: the input comes
        // back unchanged.
        QTest::newRow("empty searched text") << "abc"
                                             << ""
                                             << "y"
                                             << "abc";
        QTest::newRow("to nothing") << "1.234.567"
                                    << "."
                                    << ""
                                    << "1234567";
        // a replacement holding the searched text must not be searched again (it would never end)
        QTest::newRow("replacement holds it") << "1.2.3"
                                              << "."
                                              << ".."
                                              << "1..2..3";
        // the search starts again from the beginning: what a replacement makes with its
        // neighbours is replaced too
        QTest::newRow("made by a replacement") << "aab"
                                               << "ab"
                                               << "b"
                                               << "b";
        // Each removal brings a new pair together: "xxxyyy" becomes "xxyy", then "xy", then
        // nothing. A single pass from left to right would stop at "xxyy".
        QTest::newRow("made again and again") << "xxxyyy"
                                              << "xy"
                                              << ""
                                              << "";
        // Here the replacement holds the searched text by being equal to it, so searching again
        // after each change would find the same "a" for ever.
        QTest::newRow("replacement is it") << "aXa"
                                           << "a"
                                           << "a"
                                           << "aXa";
    }
    void replacing() {
        QFETCH(QString, text);
        QFETCH(QString, searched);
        QFETCH(QString, replacement);
        QFETCH(QString, result);
        QCOMPARE(replaceAll(text, searched, replacement), result);
    }

    // Halves go towards plus infinity, not away from zero: 2.5 gives 3 but -2.5 gives -2. This
    // differs from std::round, which would give -3.
    void rounding_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("rounded");
        QTest::newRow("half goes up") << 2.5 << 3.0;
        QTest::newRow("below half") << 2.4999 << 2.0;
        QTest::newRow("amount") << 123.5 << 124.0;
        QTest::newRow("whole") << 250.0 << 250.0;
        QTest::newRow("zero") << 0.0 << 0.0;
        // This is the largest double below 0.5. Adding 0.5 to it rounds to exactly 1.0, so a plain
        // floor(value + 0.5) would wrongly give 1.
        QTest::newRow("just below half") << 0.49999999999999994 << 0.0;
        QTest::newRow("negative half") << -2.5 << -2.0;
        QTest::newRow("negative") << -2.7 << -3.0;
    }
    void rounding() {
        QFETCH(double, value);
        QFETCH(double, rounded);
        QCOMPARE(roundHalfUp(value), rounded);
    }

    // Text that is not a number as a whole gives 0, with no partial reading: "1.2.3" is 0 and not
    // 1.2. A caller cannot tell such text from a real zero by the result.
    void numericText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("decimal") << "12.25" << 12.25;
        QTest::newRow("leading separator") << ".5" << 0.5;
        QTest::newRow("minus and separator") << "-.5" << -0.5;
        QTest::newRow("negative") << "-7" << -7.0;
        QTest::newRow("trailing separator") << "5." << 5.0;
        QTest::newRow("minus alone") << "-" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("comma is no separator") << "2,5" << 0.0;
        QTest::newRow("two separators") << "1.2.3" << 0.0;
        QTest::newRow("letters") << "abc" << 0.0;
    }
    void numericText() {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(decimalValue(text), value);
    }

    // The system's English reasons, as Qt's files and our own engine word them, in the clerk's words;
    // a reason the table does not know is kept.
    void systemReasons_data() {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("shown");
        // The message is taken from the C library at run time, so the rows follow the wording of
        // the system the test runs on and not a copy typed in here.
        const auto text = [](int n) { return QString::fromLocal8Bit(std::strerror(n)); };
        QTest::newRow("QFile, disk full")
            << text(ENOSPC) << "discul este plin; faceti loc pe el sau alegeti alt disc";
        // The engine puts the name of the failed call before the reason, so the reason must be
        // recognised behind such a prefix, and the prefix does not reach the clerk.
        QTest::newRow("engine, refused")
            << "open: " + text(EACCES)
            << "nu aveti dreptul sa scrieti acolo; alegeti alt dosar sau cereti acest drept";
        QTest::newRow("read-only disk")
            << text(EROFS) << "discul nu primeste fisiere (este protejat la scriere)";
        QTest::newRow("nothing there") << text(ENOENT) << "fisierul sau dosarul nu exista";
        QTest::newRow("unknown kept") << "Unknown error 9999"
                                      << "Unknown error 9999";
        // Text already put into the clerk's words passes through unchanged, so a message may go
        // through the translation a second time.
        QTest::newRow("already Romanian") << "discul nu a primit tot fisierul"
                                          << "discul nu a primit tot fisierul";
    }
    void systemReasons() {
        QFETCH(QString, system);
        QFETCH(QString, shown);
        QCOMPARE(fx::clerkReason(system), shown);
    }

    // Hyphens, blanks, points and brackets are ignored, then ten digits must remain: "(021)
    // 123.45.67" becomes 0211234567. The accepted rows begin with 01, 02, 03 or 07.
    void phone_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("mobile with hyphens") << "0722-123-456" << true;
        QTest::newRow("mobile") << "0722123456" << true;
        QTest::newRow("fixed 03") << "0234 123 456" << true;
        QTest::newRow("fixed 02") << "(021) 123.45.67" << true;
        QTest::newRow("fixed 01") << "0112345678" << true;
        QTest::newRow("country prefix") << "+40 722 123 456" << false;
        QTest::newRow("country prefix, 12 digits") << "400722123456" << false;
        // It has the right ten digits, so the second digit alone makes it fail.
        QTest::newRow("04") << "0412345678" << false;
        QTest::newRow("nine digits") << "072212345" << false;
        QTest::newRow("eleven digits") << "07221234567" << false;
        QTest::newRow("empty") << "" << false;
    }
    void phone() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QCOMPARE(isPhoneNumber(text), ok);
    }

    // The rule is narrower than real addresses: at least three characters before the at sign, and
    // an ending of two or three letters.
    void email_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("three before, two-letter end") << "abc@mail.ro" << true;
        QTest::newRow("three-letter end") << "primaria@gmail.com" << true;
        QTest::newRow("all allowed characters") << "a.b_c-9@x-y.com" << true;
        QTest::newRow("two before") << "ab@mail.ro" << false;
        QTest::newRow("nothing before") << "@mail.ro" << false;
        // The ending is what follows the first point after the at sign, here "judet.ro", which is
        // too long. Points before the at sign do not matter, as "a.b_c-9@x-y.com" shows.
        QTest::newRow("two points, long after the first") << "abc@primaria.judet.ro" << false;
        QTest::newRow("four-letter end") << "abc@mail.info" << false;
        QTest::newRow("no point after the at sign") << "abc@localhost" << false;
        // The ending "ro" is fine here; the address fails because "m.ro" is too short as a whole.
        QTest::newRow("four after the at sign") << "abc@m.ro" << false;
        QTest::newRow("one-letter end") << "abc@mail.r" << false;
        QTest::newRow("no at sign") << "abc.mail.ro" << false;
        QTest::newRow("second at sign") << "abc@@mail.ro" << false;
        QTest::newRow("blank") << "ab c@mail.ro" << false;
        QTest::newRow("letter outside A-Z") << "ăbc@mail.ro" << false;
        QTest::newRow("empty") << "" << false;
    }
    void email() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QCOMPARE(isEmailAddress(text), ok);
    }

    void fiscalCode_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        // The last digit is a control digit. For 13548146 the digits 1354814 are weighted 3, 2, 1,
        // 7, 5, 3, 2 and give 93; 930 modulo 11 is 6, the last digit.
        for (const char* c : {"13548146", "10004", "10012", "10020", "10039", "12345674", "1234567897"})
            QTest::newRow(c) << QString::fromLatin1(c) << true;
        QTest::newRow("RO prefix") << "RO13548146" << true;
        QTest::newRow("small letters and blanks") << " ro 1354 8146 " << true;
        QTest::newRow("RO, blank, seven digits") << "RO 1234565" << true;
        QTest::newRow("wrong control digit") << "13548147" << false;
        QTest::newRow("seven digits, wrong control") << "RO 1234566" << false;
        QTest::newRow("two digits") << "12" << false;
        QTest::newRow("RO and two digits") << "RO12" << false;
        QTest::newRow("letter inside") << "1354A146" << false;
        QTest::newRow("eleven digits") << "12345678901" << false;
        QTest::newRow("letters only") << "ROABC" << false;
        QTest::newRow("empty") << "" << false;
    }
    void fiscalCode() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QCOMPARE(isFiscalCode(text), ok);
    }

    void cnpCorrect_data() {
        QTest::addColumn<QString>("cnp");
        QTest::addColumn<bool>("ok");
        // The control digit comes from the first twelve digits, weighted 2, 7, 9, 1, 4, 6, 3, 5,
        // 8, 2, 7, 9 and summed, modulo 11.
        for (const char* c : {"1070504429315", "2700116065277", "1920822296090", "1790917411179",
                              "2850315120013", "6010224700019", "5010101701235", "1851231400018"})
            QTest::newRow(c) << QString::fromLatin1(c) << true;
        QTest::newRow("wrong control digit") << "2701116065271" << false;
        QTest::newRow("29.02.1986 does not exist") << "2860229400101" << false;
        QTest::newRow("29.02.1980 exists") << "1800229400012" << true;
        // The control digit is right here (the sum 143 leaves 0), so the row fails through the
        // date alone and proves that the calendar is checked too.
        QTest::newRow("29.02.1981 does not") << "1810229400010" << false;
        QTest::newRow("S = 3, control right") << "3800229400016" << false;
        QTest::newRow("S = 4, control right") << "4800229400018" << false;
        // The weighted sum is 65, which leaves 10 modulo 11. One digit cannot hold 10, so 1 stands
        // for it, and the next row makes sure that 0 is refused.
        QTest::newRow("remainder 10 gives 1") << "1800101000001" << true;
        QTest::newRow("remainder 10 is not 0") << "1800101000000" << false;
        QTest::newRow("12 digits") << "180022940001" << false;
        QTest::newRow("14 digits") << "18002294000120" << false;
        QTest::newRow("letter") << "18002294000A2" << false;
    }
    void cnpCorrect() {
        QFETCH(QString, cnp);
        QFETCH(bool, ok);
        QCOMPARE(isCnpCorrect(cnp), ok);
        // The second argument may change the answer for an empty text but must not loosen the
        // check of anything else. An empty row therefore does not belong in this table.
        QCOMPARE(isCnpCorrect(cnp, true), ok);
    }

    void emptyCnpIsWhatTheFieldAccepts() {
        QVERIFY(!isCnpCorrect(QString(), false));
        QVERIFY(isCnpCorrect(QString(), true));
    }

    // Birth date and sex are read without the control digit, from the first seven characters, so a
    // code still being typed already gives both.
    void birthDateAndSex_data() {
        QTest::addColumn<QString>("cnp");
        QTest::addColumn<QDate>("born");
        QTest::addColumn<QString>("sex");
        QTest::newRow("6: from 2000") << "6050315400019" << QDate(2005, 3, 15) << "feminin";
        QTest::newRow("5: from 2000") << "5010101701235" << QDate(2001, 1, 1) << "masculin";
        QTest::newRow("1: from 1900") << "1070504429315" << QDate(1907, 5, 4) << "masculin";
        QTest::newRow("2") << "2850315120013" << QDate(1985, 3, 15) << "feminin";
        QTest::newRow("7: from 1900") << "7991231" << QDate(1999, 12, 31) << "masculin";
        QTest::newRow("8") << "8800229" << QDate(1980, 2, 29) << "feminin";
        QTest::newRow("9") << "9000101" << QDate(1900, 1, 1) << "masculin";
        // Six digits that form no real date give 1 January 1900, while a text too short or with
        // letters in the date gives an invalid QDate. The first result equals a genuine birth
        // date, as in the row above.
        QTest::newRow("no real date") << "1991340" << QDate(1900, 1, 1) << "masculin";
        QTest::newRow("29.02.1981") << "2810229" << QDate(1900, 1, 1) << "feminin";
        QTest::newRow("date not digits") << "19a0101" << QDate() << "masculin";
        QTest::newRow("six characters") << "280101" << QDate() << "feminin";
        // Sex does not simply follow odd and even: 3 is feminin although 1, 5, 7 and 9 are
        // masculin. A first digit of 3 is read here even though isCnpCorrect refuses such a code.
        QTest::newRow("3 is feminin") << "3800229" << QDate(1980, 2, 29) << "feminin";
        QTest::newRow("empty") << "" << QDate() << "masculin";
    }
    void birthDateAndSex() {
        QFETCH(QString, cnp);
        QFETCH(QDate, born);
        QFETCH(QString, sex);
        QCOMPARE(cnpBirthDate(cnp), born);
        QCOMPARE(cnpSex(cnp), sex);
    }
};

// The guiless main starts a QCoreApplication, so no display is needed. The moc file comes after
// the class because the class is defined in this source file and the generated code needs its full
// definition.
QTEST_GUILESS_MAIN(HelpersTest)
#include "HelpersTest.moc"
