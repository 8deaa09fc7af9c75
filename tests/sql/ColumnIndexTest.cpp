// The index of a column as it is built while a table is read in record order: the same keys,
// starts and records as sorting every (key, record) pair, whatever order the keys come in.

#include "store/sql/ColumnIndex.h"

#include <QRandomGenerator>
#include <QTest>

#include <functional>

using namespace fx::sql;

namespace {

// keyOf(record) for records 1..n, as a plain sort of the pairs gives the index
ColumnIndex sortedPairs(quint32 n, const std::function<quint64(quint32)>& keyOf) {
    std::vector<ColumnIndex::Entry> pairs;
    for (quint32 r = 1; r <= n; ++r)
        pairs.emplace_back(keyOf(r), r);
    std::sort(pairs.begin(), pairs.end());
    ColumnIndex index;
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (i == 0 || pairs[i].first != pairs[i - 1].first) {
            index.keys.push_back(pairs[i].first);
            index.starts.push_back(quint32(index.recs.size()));
        }
        index.recs.push_back(pairs[i].second);
    }
    index.starts.push_back(quint32(index.recs.size()));
    return index;
}

} // namespace

class ColumnIndexTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void buildsWhatSortingThePairsGives_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("records");
        QTest::newRow("few keys, months") << QStringLiteral("months") << 20000;
        QTest::newRow("many keys, ascending") << QStringLiteral("ascending") << 30000;
        QTest::newRow("many keys, ascending with some late") << QStringLiteral("late") << 30000;
        QTest::newRow("many keys, in no order") << QStringLiteral("random") << 30000;
        QTest::newRow("many keys, descending") << QStringLiteral("descending") << 30000;
    }
    void buildsWhatSortingThePairsGives() {
        QFETCH(QString, keys);
        QFETCH(int, records);
        std::vector<quint64> key(size_t(records) + 1);
        QRandomGenerator g(7);
        for (quint32 r = 1; r <= quint32(records); ++r) {
            if (keys == QLatin1String("months"))
                key[r] = 24000 + r * 7 / quint32(records) + (r % 13 == 0 ? 1 : 0);
            else if (keys == QLatin1String("ascending"))
                key[r] = r / 4; // four members an application
            else if (keys == QLatin1String("late"))
                key[r] = r % 97 == 0 ? g.bounded(quint32(records / 4)) : r / 4;
            else if (keys == QLatin1String("random"))
                key[r] = g.bounded(quint32(records / 2));
            else
                key[r] = quint64(records - r) / 3;
        }
        ColumnIndexBuilder b;
        for (quint32 r = 1; r <= quint32(records); ++r)
            b.add(key[r], r);
        const ColumnIndex built = b.finish();
        const ColumnIndex expected = sortedPairs(quint32(records), [&](quint32 r) { return key[r]; });
        QCOMPARE(built.keys, expected.keys);
        QCOMPARE(built.starts, expected.starts);
        QCOMPARE(built.recs, expected.recs);
    }
};

QTEST_GUILESS_MAIN(ColumnIndexTest)
#include "ColumnIndexTest.moc"
