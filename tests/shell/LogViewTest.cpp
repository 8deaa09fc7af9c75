// The change history over a real Log.dbf, and the two-row header it uses.

#include "ShellFixture.h"

#include "app/TLogView.h"
#include "app/widgets/BandedHeaderView.h"
#include "store/dbf/DbfTable.h"
#include "support/DialogDriver.h"

#include <QFile>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

using namespace fx;
using namespace fx::test;

namespace {

// Members are destroyed in reverse order, so ctx goes before the prompts and the program folder it
// was started with.
struct History {
    ProgramFolder pf;
    ScriptedPrompts prompts;
    AppContext ctx;
    History() { pf.start(ctx, prompts); }

    // Rows straight into the file, in the order given (not the order of IDLOG).
    void addRows(const QList<std::pair<int, QString>>& rows) {
        auto t = dbf::DbfTable::open(ctx.tablePath(QStringLiteral("Log")), dbf::DbfTable::Mode::ReadWrite);
        // The id also makes the date and the time: 2 gives 2 March 2024 and 09:02:00. It must stay
        // a single digit, as 10 would give 09:010:00.
        for (const auto& [id, action] : rows)
            t.append(QVariantMap{{QStringLiteral("IDLOG"), id},
                                 {QStringLiteral("DATAL"), QDate(2024, 3, id)},
                                 {QStringLiteral("ORA"), QStringLiteral("09:0%1:00").arg(id)},
                                 {QStringLiteral("ACTIUNE"), action},
                                 {QStringLiteral("UTILIZATOR"), QStringLiteral("PC1 - ana")}});
    }
};

// Columns of the image that hold text (dark pixels) between rows top and bottom, grouped into runs
// that are closer than gap to each other: the x ranges of the titles drawn there.
QList<std::pair<int, int>> textRuns(const QImage& img, int top, int bottom, int gap = 12) {
    // Works column by column from the left. With a gap of 12, dark columns at 5, 7 and 15 form the
    // run 5 to 15, because 15 - 7 is 8; the next dark column at 40 starts a run of its own. The
    // row bottom itself is not looked at.
    QList<std::pair<int, int>> runs;
    for (int x = 0; x < img.width(); ++x) {
        bool dark = false;
        for (int y = top; y < bottom && !dark; ++y)
            dark = qGray(img.pixel(x, y)) < 90;
        if (!dark) continue;
        if (!runs.isEmpty() && x - runs.last().second <= gap)
            runs.last().second = x;
        else
            runs.append({x, x});
    }
    return runs;
}

} // namespace

class LogViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The variable belongs to the whole process, so it is cleared after each test, also after a
    // failed one.
    void cleanup() { qunsetenv("FORNIXA_SAVE_ROOTS"); }

    void opensOnTheNewestAction() {
        History h;
        // Stored as 2, 3, 1 but expected as 1, 2, 3, so a view that kept the file's order would
        // fail.
        h.addRows({{2, QStringLiteral("Adaugare Cerere 7 - POP ION")},
                   {3, QStringLiteral("Recalculare cereri.")},
                   {1, QStringLiteral("Pornire program")}});
        TLogView view(h.ctx);
        QCOMPARE(view.windowTitle(), QStringLiteral("Istoric modificari date"));
        QStringList seen;
        int current = -1;
        QModelIndexList selected;
        // Has to be set up before showHistory, which returns only once the Escape at the end of
        // this lambda has closed the window. What the lambda sees is kept in the variables above
        // and compared afterwards.
        whenModal(&view, [&] {
            QTableView* grid = view.findChild<QTableView*>(QStringLiteral("DBGrid1"));
            for (int r = 0; r < grid->model()->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < grid->model()->columnCount(); ++c)
                    cells << grid->model()->index(r, c).data().toString();
                seen << cells.join(QLatin1Char('|'));
            }
            current = grid->currentIndex().row();
            selected = grid->selectionModel()->selectedIndexes();
            QVERIFY(grid->editTriggers() == QAbstractItemView::NoEditTriggers);
            QVERIFY(grid->alternatingRowColors());
            QTest::keyClick(grid, Qt::Key_Escape);
        });
        view.showHistory();
        QCOMPARE(seen, QStringList({"01.03.2024|09:01:00|Pornire program|PC1 - ana",
                                    "02.03.2024|09:02:00|Adaugare Cerere 7 - POP ION|PC1 - ana",
                                    "03.03.2024|09:03:00|Recalculare cereri.|PC1 - ana"}));
        // Row 2 is the last of three and holds IDLOG 3, the newest action.
        QCOMPARE(current, 2);
        QCOMPARE(selected.size(), 4); // the whole row
        for (const QModelIndex& i : selected)
            QCOMPARE(i.row(), 2);
        QVERIFY(!view.isVisible());
        QCOMPARE(view.model().rowCount(), 0); // the rows go with the window
    }

    void emptyLogShowsAnEmptyGrid() {
        History h;
        TLogView view(h.ctx);
        // -1 tells a lambda that never ran from a grid that is really empty.
        int rows = -1;
        whenModal(&view, [&] {
            rows = view.grid()->model()->rowCount();
            view.findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
        });
        view.showHistory();
        QCOMPARE(rows, 0);
        QVERIFY(!view.isVisible());
    }

    void unreadableLogIsReported() {
        History h;
        // Done before the file is overwritten, so that the database does not go on with the table
        // it had attached.
        h.ctx.db->detachAll();
        QFile log(h.ctx.tablePath(QStringLiteral("Log")));
        QVERIFY(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // 20 bytes are fewer than the 32 of a DBF file header, so this cannot be read as a table.
        log.write(QByteArray(20, 'x'));
        log.close();
        h.prompts.expectMessage(QStringLiteral("Istoric modificari date"), QStringLiteral("Log.dbf"))
            .containing()
            .kind(kind::Error);
        TLogView view(h.ctx);
        view.showHistory(); // returns at once: nothing is shown
        QVERIFY(!view.isVisible());
    }

    void bandSpansItsColumns() {
        QStandardItemModel model(2, 4);
        model.setHorizontalHeaderLabels({QStringLiteral("Data"), QStringLiteral("Ora"),
                                         QStringLiteral("Actiunea"), QStringLiteral("Operator")});
        QTableView view;
        auto* header = new BandedHeaderView(&view);
        view.setHorizontalHeader(header);
        view.setModel(&model);
        // Both ends of a band are included: this one takes columns 0 and 1. The next call is
        // refused because column 1 is already taken, the one after it because its first column
        // lies behind its last; neither may leave a band behind.
        QVERIFY(header->addBand(QStringLiteral("Data si ora"), 0, 1));
        QVERIFY(!header->addBand(QStringLiteral("overlapping"), 1, 2));
        QVERIFY(!header->addBand(QStringLiteral("empty"), 3, 2));
        QCOMPARE(header->bands().size(), 1);
        QCOMPARE(header->bandOf(1)->title, QStringLiteral("Data si ora"));
        QVERIFY(!header->bandOf(2));
        // These widths set the limits used below: column 0 ends at 100, column 1 at 190 and column
        // 2 at 390.
        view.setColumnWidth(0, 100);
        view.setColumnWidth(1, 90);
        view.setColumnWidth(2, 200);
        view.resize(600, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // An ordinary header over the same model gives the height of a single row; the banded one
        // must reach twice that, less 4 pixels of tolerance.
        QHeaderView plain(Qt::Horizontal);
        plain.setModel(&model);
        QVERIFY(header->height() >= 2 * plain.sizeHint().height() - 4);
        // 100 + 90 gives the width of 190, and the band takes the upper half of the header.
        QCOMPARE(header->bandRect(header->bands().first()), QRect(0, 0, 190, header->height() / 2));

        // the band's title is drawn once, across the line between its two columns; under it the
        // titles of the two columns, each in its own
        const QImage img = header->grab().toImage();
        const int half = header->height() / 2;
        // The 2 pixels left out at the edges of each half keep border lines from counting as text.
        // Runs that reach 190 or beyond belong to the columns outside the band and are dropped.
        QList<std::pair<int, int>> top, bottom;
        for (const auto& run : textRuns(img, 2, half - 2))
            if (run.second < 190) top << run;
        for (const auto& run : textRuns(img, half + 2, img.height() - 2))
            if (run.second < 190) bottom << run;
        QCOMPARE(top.size(), 1);
        // A single run that crosses x = 100 shows one title over both columns, not one title in
        // each.
        QVERIFY(top.first().first < 100 && top.first().second > 100);
        QCOMPARE(bottom.size(), 2);
        QVERIFY(bottom[0].second < 100 && bottom[1].first > 100);
        // "Actiunea", outside any band, sits across the middle of both rows
        const auto actiune = textRuns(img, 0, img.height());
        // Column 2 covers 190 to 390, so its title must lie wholly between them.
        bool found = false;
        for (const auto& run : actiune)
            found |= run.first > 190 && run.second < 390;
        QVERIFY(found);
    }
};

QTEST_MAIN(LogViewTest)
#include "LogViewTest.moc"
