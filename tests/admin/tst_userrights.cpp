/*
 * Tests, without a GUI, the helpers behind the user rights screen. CountLevel turns the leading
 * dots of a menu text into a depth, and RightsItems is the fixed list of menu items that rights
 * can hide. ApplyCheckRules adjusts a vector of check states after one item is clicked. checkRules
 * replays clicks on a bare state vector, with levels computed from the same item texts, so the
 * rules are tested apart from any widget.
 */
#include "admin/userrights.h"
#include "shell/mdimain.h"

#include <QtTest>

class TestUserRights : public QObject
{
    Q_OBJECT

private slots:
    void countLevel_data();
    void countLevel();
    void rightsList();
    void checkRules_data();
    void checkRules();
};

void TestUserRights::countLevel_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("level");
    // Only leading dots count. Fewer than four gives level 1, four gives 2, five to eight gives 3,
    // nine to twelve gives 4, thirteen to sixteen gives 5, and seventeen or more gives 0. Dots
    // after other text are ignored, as the Book row shows.
    QTest::newRow("no dots") << "File" << 1;
    QTest::newRow("empty") << "" << 1;
    QTest::newRow("three dots") << "...File" << 1;
    QTest::newRow("dots inside") << "Book....x" << 1;
    QTest::newRow("four") << "....Vendors" << 2;
    QTest::newRow("five") << ".....x" << 3;
    QTest::newRow("eight") << "........Member History" << 3;
    QTest::newRow("nine") << QString(9, QLatin1Char('.')) + "x" << 4;
    QTest::newRow("twelve") << QString(12, QLatin1Char('.')) + "x" << 4;
    QTest::newRow("thirteen") << QString(13, QLatin1Char('.')) + "x" << 5;
    QTest::newRow("sixteen") << QString(16, QLatin1Char('.')) + "x" << 5;
    QTest::newRow("seventeen") << QString(17, QLatin1Char('.')) + "x" << 0;
    QTest::newRow("only dots") << QString(20, QLatin1Char('.')) << 0;
}

void TestUserRights::countLevel()
{
    QFETCH(QString, text);
    QFETCH(int, level);
    QCOMPARE(CountLevel(text), level);
}

void TestUserRights::rightsList()
{
    const QList<RightsItem> &items = RightsItems();
    // The 39 items of the menu tree, and Back Up and Restore under File.
    QCOMPARE(items.size(), 42);
    QCOMPARE(items.first().text, QStringLiteral("File"));
    // Fixed positions pin down the list order, including where Back Up and Restore sit.
    QCOMPARE(items.at(3).menu, QStringLiteral("MnuBackup"));
    QCOMPARE(items.at(4).menu, QStringLiteral("MnuRestore"));
    QCOMPARE(CountLevel(items.at(4).text), 2);
    QCOMPARE(items.at(23).menu, QStringLiteral("MnuMemDtl"));
    QCOMPARE(items.last().menu, QStringLiteral("MnuAddLib"));
    QSet<QString> seen;
    for (const RightsItem &item : items) {
        // Every row names a menu item the main window lets rights hide.
        QVERIFY2(IsRightsMenuItem(item.menu), qPrintable(item.menu));
        // Menu names must be unique, ignoring case.
        QVERIFY2(!seen.contains(item.menu.toLower()), qPrintable(item.menu));
        seen.insert(item.menu.toLower());
        // No item sits deeper than level 3, and none lacks a level.
        QVERIFY(CountLevel(item.text) >= 1 && CountLevel(item.text) <= 3);
    }
}

namespace {

// Returns the first item whose text matches exactly, dots included, or -1 if none does.
int indexOfText(const QString &text)
{
    const QList<RightsItem> &items = RightsItems();
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i).text == text)
            return i;
    }
    return -1;
}

} // namespace

void TestUserRights::checkRules_data()
{
    // Each step is "+" or "-" and an item text, as the user clicks it; the
    // result is the texts left checked, in list order.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("checked");
    QTest::newRow("leaf checks its parent chain")
        << QStringList{"+........Member History"}
        << QStringList{"Report", "....Member Reports", "........Member History"};
    // Unchecking a top item clears every item under it.
    QTest::newRow("unchecking the top unchecks every sub-item")
        << QStringList{"+........Member History", "+........Purchase Report", "+....Authors' List", "-Report"}
        << QStringList{};
    QTest::newRow("top item without a checked sub-item stays unchecked")
        << QStringList{"+Report"} << QStringList{};
    QTest::newRow("sub-menu without a checked sub-item stays unchecked")
        << QStringList{"+....Vendor Reports"} << QStringList{};
    // Traced step by step: checking Vendor Labels checks its whole chain, and unchecking Vendor
    // Reports clears it and its sub-items but leaves Report. Checking Vendor Detail checks Vendor
    // Reports again, and checking Vendor Reports itself now holds because a sub-item is checked.
    QTest::newRow("parent may be checked through a checked sub-item")
        << QStringList{"+........Vendor Labels", "-....Vendor Reports", "+........Vendor Detail", "+....Vendor Reports"}
        << QStringList{"Report", "....Vendor Reports", "........Vendor Detail"};
    QTest::newRow("level two leaf under a level one item")
        << QStringList{"+....Publishers' List"} << QStringList{"Report", "....Publishers' List"};
    // Checking a level-two item checks only the nearest top item above it, not earlier ones.
    QTest::newRow("the walk stops at the first top-level item")
        << QStringList{"+....Vendors", "+....Add New Library"}
        << QStringList{"File", "....Vendors", "Tools", "....Add New Library"};
    QTest::newRow("unchecking a sub-menu leaves the top item")
        << QStringList{"+........Member Details", "+........Member History", "-....Member Reports"}
        << QStringList{"Report"};
    QTest::newRow("unchecking a leaf unchecks only it")
        << QStringList{"+....Authors", "+....Titles", "-....Authors"}
        << QStringList{"Book Masters", "....Titles"};
}

void TestUserRights::checkRules()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, checked);
    const QList<RightsItem> &items = RightsItems();
    QVector<int> levels;
    for (const RightsItem &item : items)
        levels << CountLevel(item.text);
    QVector<bool> state(items.size(), false);
    for (const QString &step : steps) {
        const int index = indexOfText(step.mid(1));
        QVERIFY2(index >= 0, qPrintable(step));
        // The clicked item takes its new state first, as a click would; ApplyCheckRules then
        // adjusts the parents and children around that index.
        state[index] = step.startsWith(QLatin1Char('+'));
        state = ApplyCheckRules(levels, state, index);
    }
    QStringList got;
    for (int i = 0; i < items.size(); ++i) {
        if (state.at(i))
            got << items.at(i).text;
    }
    QCOMPARE(got, checked);
}

QTEST_GUILESS_MAIN(TestUserRights)
#include "tst_userrights.moc"
