/*
 * Opens the Today window from the main shell and checks each figure it shows against a direct SQL
 * query on a generated sample library. The figures are loans issued and returned today, books out,
 * books overdue, members joined this month and today's cash. The first test also checks the ten
 * most-lent titles of the year, saves a grab of the window and follows the overdue figure to the
 * overdue list. A second test seeds three members around the start of the month to pin down where
 * the members count begins. Each test fixes today in init and builds its own TestHome.
 */
#include "data/clock.h"
#include "data/database.h"
#include "data/globals.h"
#include "data/recordset.h"
#include "data/ledger.h"
#include "hindi/devlys.h"
#include "reports/frmtoday.h"
#include "shell/mdimain.h"
#include "shell/samplelibrary.h"
#include "support/libraries.h"
#include "support/operator.h"
#include "support/testhome.h"

#include <QPushButton>
#include <QtTest>

namespace {

const QDate kToday(2026, 12, 14);

// Formats a scalar count as whole-number text, so each figure is compared as the string the window
// shows.
QString count(const QString &sql, const QVariantList &values = {})
{
    return QString::number(Db::scalar(sql, values).toLongLong());
}

} // namespace

class TestFrmToday : public QObject
{
    Q_OBJECT

private slots:
    void init() { SetTodaySource([] { return kToday; }); }
    void cleanup()
    {
        DisposeMainWindow();
        SetTodaySource({});
    }
    void figuresAgreeWithTheLibrary();
    void newMembersCountFromTheFirstOfTheMonth();
};

void TestFrmToday::figuresAgreeWithTheLibrary()
{
    TestHome home;
    QVERIFY(home.isValid());
    QString why;
    QVERIFY2(GenerateSampleLibrary(QLatin1String(Db::LibraryConnection), {200, 1500, 6000}, &why, 19, kToday),
             qPrintable(why));
    MDIMain main;
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QVERIFY(TriggerMenu(&main, QStringLiteral("MnuToday")));
    auto *w = qobject_cast<FrmToday *>(main.childWindow(QStringLiteral("FrmToday")));
    QVERIFY(w);
    QVERIFY2(home.messages.isEmpty(), qPrintable(home.messageTexts().join('\n')));

    // A loan is out when it has no return date and its copy has status O. The overdue figure adds
    // a due date strictly before today, so loans due today are not counted.
    const QString open = QStringLiteral("select count(*) from bookissue i join book b on b.accessionno = i.Accessionno"
                                        " where i.returnDt is null and b.statusid = 'O'");
    // Pairs each figure name with the text the window should show. Members count from the first of
    // the month through today. Cash sums today's receipts in paise, with coalesce giving 0 on a
    // day without receipts, and is formatted with RupeesFigure.
    const struct
    {
        const char *figure;
        QString expected;
    } figures[] = {
        {"issued", count(QStringLiteral("select count(*) from bookissue where Issuedt = ?"), {kToday})},
        {"returned", count(QStringLiteral("select count(*) from bookissue where returnDt = ?"), {kToday})},
        {"out", count(open)},
        {"overdue", count(open + QStringLiteral(" and i.Duedt < ?"), {kToday})},
        {"members", count(QStringLiteral("select count(*) from libmember where IssueDt >= ? and IssueDt <= ?"),
                          {QDate(2026, 12, 1), kToday})},
        {"cash", RupeesFigure(Db::scalar(QStringLiteral("select coalesce(sum(paise), 0) from receipt where receiptdt = ?"),
                                         {kToday})
                                  .toLongLong())},
    };
    for (const auto &f : figures)
        QCOMPARE(w->figure(QLatin1String(f.figure)), f.expected);
    // The sample library must leave loans out and overdue, so the comparisons above are not all
    // zero.
    QVERIFY(w->figure(QStringLiteral("out")).toInt() > 0);
    QVERIFY(w->figure(QStringLiteral("overdue")).toInt() > 0);

    // The ten titles lent most this year, Hindi ones in Devanagari.
    const Recordset top = Db::query(QStringLiteral(
        "select t.name, t.inenglish, count(*) from bookissue i join book b on b.accessionno = i.Accessionno"
        " join booktitle t on t.titleid = b.titleid where i.Issuedt >= ? group by t.titleid, t.name, t.inenglish"
        " order by 3 desc, 1 limit 10"), {QDate(2026, 1, 1)});
    QStringList expected;
    for (int r = 0; r < top.recordCount(); ++r) {
        const QString name = top.valueAt(r, 0).toString();
        // Titles not flagged inenglish pass through Devlys::toUnicode before comparison. Each
        // entry is the name followed by its count in brackets, with ties ordered by name.
        expected << QStringLiteral("%1 (%2)")
                        .arg(top.valueAt(r, 1).toBool() ? name : Devlys::toUnicode(name))
                        .arg(top.valueAt(r, 2).toLongLong());
    }
    QCOMPARE(w->topTitles(), expected);
    // The limit caps the list at ten, and this requires the generated data to lend at least ten
    // titles this year.
    QCOMPARE(expected.size(), 10);

    // Drawn offscreen, for a look at it.
    const QString picture = home.file(QStringLiteral("today.png"));
    QVERIFY(w->window()->grab().save(picture));
    // When the environment variable names a directory, the grab is also copied there so it
    // outlives the test home.
    if (!qEnvironmentVariableIsEmpty("QUILLMERE_KEEP_PICTURES"))
        QFile::copy(picture, QDir(qEnvironmentVariable("QUILLMERE_KEEP_PICTURES")).filePath(QStringLiteral("today.png")));

    // A figure opens the list behind it.
    QVERIFY(ClickButton(w->findChild<QPushButton *>(QStringLiteral("figoverdue"))));
    QVERIFY(main.childWindow(QStringLiteral("FrmOverdue")));
    QVERIFY(home.messages.isEmpty());
}

// The month's new members start on its first day, not thirty days back.
void TestFrmToday::newMembersCountFromTheFirstOfTheMonth()
{
    TestHome home;
    QVERIFY(home.isValid());
    // One member joined the day before the month began, one on its first day and one a month back.
    // A thirty-day window would also take in the one who joined the day before, while the month
    // counts only member 102.
    for (const auto &[id, joined] : {std::pair{"101", QDate(2026, 11, 30)}, std::pair{"102", QDate(2026, 12, 1)},
                                     std::pair{"103", QDate(2026, 11, 14)}})
        QVERIFY(Db::exec(QStringLiteral("insert into libmember (memberid, name, issuedt) values (?, 'M', ?)"),
                         {QString::fromLatin1(id), joined})
                    .ok);
    MDIMain main;
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QVERIFY(TriggerMenu(&main, QStringLiteral("MnuToday")));
    auto *w = qobject_cast<FrmToday *>(main.childWindow(QStringLiteral("FrmToday")));
    QVERIFY(w);
    QCOMPARE(w->figure(QStringLiteral("members")), QStringLiteral("1"));
}

QTEST_MAIN(TestFrmToday)
#include "tst_frmtoday.moc"
