/*
 * Tests the circulation writes: issuing a copy, returning it with any late fee and marking the
 * bookings it satisfies, and counting title loans per year. Each test builds a fresh library in a
 * TestHome and seeds members, copies, loans and bookings through the fixture helpers. It then
 * calls WriteIssue or WriteReturn and checks loan rows, free cards, copy status, receipts and
 * bookings by direct queries. The same executable also acts as a second desk. When
 * QUILLMERE_DESK_FILE is set, main runs runDesk instead of the suite, and
 * twoDesksRacingForTheSameCopies starts two such children on one library file.
 */
#include "circulation/loans.h"
#include "circulation/circulationfixture.h"
#include "data/database.h"
#include "data/statements.h"
#include "support/testhome.h"

#include <QFile>
#include <QProcess>
#include <QThread>
#include <QtTest>

using namespace fixture;

namespace {

// A fixed issue date keeps due dates and fees repeatable; the first test expects DueDate(kToday)
// to be stored as 2024-03-18, seven days later.
const QDate kToday(2024, 3, 11);

// A second desk: another process on the same library file, issuing copies
// 1..n to one member as fast as it can once told to go on its standard
// input. Prints how many it issued, lost to the other desk and saw fail.
int runDesk()
{
    // These three variables are set by the parent test for each child; if the copy count is unset
    // it reads as 0 and the loop issues nothing.
    const QString file = qEnvironmentVariable("QUILLMERE_DESK_FILE");
    const QString member = qEnvironmentVariable("QUILLMERE_DESK_MEMBER");
    const int copies = qEnvironmentVariableIntValue("QUILLMERE_DESK_COPIES");
    // Exit codes 2 and 3 mark setup failures; the parent accepts only 0.
    if (!Db::open(QLatin1String(Db::LibraryConnection), file))
        return 2;
    int errors = 0;
    // Data errors are counted rather than shown, and printed as the fourth number, which the
    // parent requires to be zero.
    setDataErrorReporter([&errors](const QString &) { ++errors; });
    // Both desks start together: each waits for its line.
    char go[8];
    // Blocks until the parent writes its line; if stdin closes first, the desk gives up with exit
    // code 3.
    if (!std::fgets(go, sizeof go, stdin))
        return 3;
    int done = 0, taken = 0, failed = 0;
    // Both desks walk the copies in the same order, so the two contend for every copy rather than
    // splitting them.
    for (int acc = 1; acc <= copies; ++acc) {
        switch (WriteIssue(acc, member, kToday, DueDate(kToday))) {
        case LoanOutcome::Done: ++done; break;
        // This outcome means the other desk issued the copy first.
        case LoanOutcome::CopyNotInLibrary: ++taken; break;
        default: ++failed; break;
        }
    }
    // Four space-separated counts on one line; the parent splits on single spaces and expects
    // exactly four fields.
    std::printf("%d %d %d %d\n", done, taken, failed, errors);
    Db::close(QLatin1String(Db::LibraryConnection));
    return 0;
}

} // namespace

class TestLoans : public QObject
{
    Q_OBJECT

private:
    // Member 101 with two free cards, copies 1 and 2 in the library.
    static bool twoCopies()
    {
        // Member 102 gets a single card, so one issue leaves it with none, as
        // returnOfAnotherMembersLoan checks.
        return addMember({"101", "ARORA", 2, 2}) && addMember({"102", "BAJAJ", 1, 1})
               && addBook({1, "GODAN"}) && addBook({2, "GABAN"});
    }

private slots:
    void issueWritesLoanCardAndStatus();
    void issuesCountTheTitleInItsYear();
    void issueOfACopyAnotherDeskTook();
    void issueWithoutFreeCardUndoesTheCopy();
    void issueWhoseLoanInsertFailsWritesNothing();
    void twoDesksRacingForTheSameCopies();
    void returnClosesOnlyTheOpenLoan();
    void returnOfALoanClosedElsewhere();
    void returnOfAnotherMembersLoan();
    void returnWhoseBookingsFailWritesNothing();
    void returnMarksTheBookingsTheCopySatisfies();
    void unreturnedCopyCannotBeLentTwice();
};

void TestLoans::issueWritesLoanCardAndStatus()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(twoCopies());
    QCOMPARE(WriteIssue(1, "101", kToday, DueDate(kToday)), LoanOutcome::Done);
    QCOMPARE(loans(), 1);
    QCOMPARE(openLoans(1), 1);
    // The issue takes one of member 101's two free cards, leaving 1.
    QCOMPARE(cardsFree("101"), 1);
    // The copy moves from 'I', the in-library status that an undone issue restores, to 'O'.
    QCOMPARE(status(1), QStringLiteral("O"));
    // Dates are stored as dates, not as day/month text.
    QCOMPARE(value("select Issuedt from bookissue").toString(), QStringLiteral("2024-03-11"));
    QCOMPARE(value("select Duedt from bookissue").toString(), QStringLiteral("2024-03-18"));
    QCOMPARE(value("select MemberId from bookissue").toString(), QStringLiteral("101"));
    QVERIFY(home.messages.isEmpty());
}

void TestLoans::issueOfACopyAnotherDeskTook()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(twoCopies());
    // Member 102 takes copy 1 first, so the following issue to 101 stands in for a desk acting on
    // a stale read.
    QCOMPARE(WriteIssue(1, "102", kToday, DueDate(kToday)), LoanOutcome::Done);
    // The first desk read copy 1 as in the library before the second wrote.
    QCOMPARE(WriteIssue(1, "101", kToday, DueDate(kToday)), LoanOutcome::CopyNotInLibrary);
    QCOMPARE(openLoans(1), 1);
    QCOMPARE(value("select MemberId from bookissue where accessionno = 1").toString(), QStringLiteral("102"));
    // A refused issue takes no card: 101 still has both.
    QCOMPARE(cardsFree("101"), 2);
    // Copy 2 is given a status other than 'I'; the issue is refused and leaves that status as it
    // was.
    QVERIFY(exec("update book set statusid = 'L' where accessionno = 2"));
    QCOMPARE(WriteIssue(2, "101", kToday, DueDate(kToday)), LoanOutcome::CopyNotInLibrary);
    QCOMPARE(status(2), QStringLiteral("L"));
    QCOMPARE(loans(), 1);
    QVERIFY(home.messages.isEmpty());
}

void TestLoans::issueWithoutFreeCardUndoesTheCopy()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(twoCopies());
    QVERIFY(exec("update libmember set cardsavailable = 0 where memberid = '101'"));
    // With no free card the whole issue is refused, including the status change it had already
    // written.
    QCOMPARE(WriteIssue(1, "101", kToday, DueDate(kToday)), LoanOutcome::NoFreeCard);
    // The copy was marked out first; that write is undone with the rest.
    QCOMPARE(status(1), QStringLiteral("I"));
    QCOMPARE(cardsFree("101"), 0);
    QCOMPARE(loans(), 0);
    // An unknown member is reported the same way, and the copy again stays in the library.
    QCOMPARE(WriteIssue(1, "999", kToday, DueDate(kToday)), LoanOutcome::NoFreeCard);
    QCOMPARE(status(1), QStringLiteral("I"));
}

void TestLoans::issueWhoseLoanInsertFailsWritesNothing()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(twoCopies());
    // Inserts into bookissue now fail with the text "disk full"; the checks below show that the
    // message reaches the user and that neither the status nor the card change survives.
    QVERIFY(RefuseWrites("full_disk", "insert", "bookissue", {}, "disk full"));
    QCOMPARE(WriteIssue(1, "101", kToday, DueDate(kToday)), LoanOutcome::Failed);
    QCOMPARE(home.messageTexts(), QStringList{"Error :disk full"});
    QCOMPARE(status(1), QStringLiteral("I"));
    QCOMPARE(cardsFree("101"), 2);
    QCOMPARE(loans(), 0);
}

void TestLoans::twoDesksRacingForTheSameCopies()
{
    TestHome home;
    QVERIFY(home.isValid());
    const int copies = 60;
    // Each member holds as many cards as there are copies, so a shortage of cards never decides
    // who wins a copy.
    QVERIFY(addMember({"101", "ARORA", copies, copies}));
    QVERIFY(addMember({"102", "BAJAJ", copies, copies}));
    {
        // The copies are committed in one transaction before any child opens the file, so both
        // desks see all 60.
        DbTransaction tx;
        for (int acc = 1; acc <= copies; ++acc)
            QVERIFY(addBook({acc, "GODAN"}));
        QVERIFY(tx.commit());
    }
    const QString file = Db::filePath();
    QList<QProcess *> desks;
    for (const QString member : {"101", "102"}) {
        auto *p = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUILLMERE_DESK_FILE", file);
        env.insert("QUILLMERE_DESK_MEMBER", member);
        env.insert("QUILLMERE_DESK_COPIES", QString::number(copies));
        p->setProcessEnvironment(env);
        // Starts this same executable; the environment set above makes main run runDesk in the
        // child.
        p->start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(p->waitForStarted());
        desks << p;
    }
    // Both are running and waiting: go.
    for (QProcess *p : desks) {
        // The line is sent only after both children have started, so they begin close together;
        // closing the channel gives each child end of input after its line.
        p->write("go\n");
        p->closeWriteChannel();
    }
    int done = 0;
    for (QProcess *p : desks) {
        QVERIFY(p->waitForFinished(60000));
        QCOMPARE(p->exitCode(), 0);
        const QList<QByteArray> counts = p->readAllStandardOutput().trimmed().split(' ');
        QCOMPARE(counts.size(), 4);
        // Each copy went to one desk; the other learnt it was taken. No
        // statement failed and no engine error was reported.
        QCOMPARE(counts[0].toInt() + counts[1].toInt(), copies);
        QCOMPARE(counts[2].toInt(), 0);
        QCOMPARE(counts[3].toInt(), 0);
        done += counts[0].toInt();
    }
    // The issued counts of the two desks add up to 60, so no copy went to both desks and none to
    // neither.
    QCOMPARE(done, copies);
    QCOMPARE(loans(), copies);
    QCOMPARE(value("select count(distinct accessionno) from bookissue where returndt is null").toInt(), copies);
    QCOMPARE(value("select count(*) from book where statusid = 'O'").toInt(), copies);
    // The members held 60 + 60 = 120 cards and 60 issues used 60 of them, which leaves 60 free
    // between the two.
    QCOMPARE(cardsFree("101") + cardsFree("102"), copies);
    // Member 101's loan rows match the cards it used.
    QCOMPARE(value("select count(*) from bookissue where memberid = '101'").toInt(), copies - cardsFree("101"));
}

void TestLoans::returnClosesOnlyTheOpenLoan()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(twoCopies());
    // Setup: 101 already uses one card for an open loan due 8 March, and 102 has an older loan on
    // the same copy, closed with a fee of 2.
    QVERIFY(exec("update libmember set cardsavailable = 1 where memberid = '101'"));
    QVERIFY(exec("update book set statusid = 'O' where accessionno = 1"));
    QVERIFY(addLoan(1, "102", QDate(2024, 1, 1), QDate(2024, 1, 8), QDate(2024, 1, 10), 2));
    QVERIFY(addLoan(1, "101", QDate(2024, 3, 1), QDate(2024, 3, 8)));
    const ReturnResult r = WriteReturn(1, "101", kToday);
    QCOMPARE(r.outcome, LoanOutcome::Done);
    // The loan was due on 8 March and returned on 11 March, three days late; the test expects a
    // fee of 3, which the receipt stores as 300 paise.
    QCOMPARE(r.lateFee, 3);
    QVERIFY(r.bookedBy.isEmpty());
    // The fee taken is one receipt of this loan, in the return's transaction.
    QVERIFY(r.receipt > 0);
    QCOMPARE(value("select count(*) from receipt").toInt(), 1);
    QCOMPARE(value("select kind from receipt where receiptno = ?", {r.receipt}).toString(), QStringLiteral("LATEFEE"));
    QCOMPARE(value("select paise from receipt where receiptno = ?", {r.receipt}).toLongLong(), 300);
    QCOMPARE(value("select memberid from receipt where receiptno = ?", {r.receipt}).toString(), QStringLiteral("101"));
    QCOMPARE(value("select accessionno from receipt where receiptno = ?", {r.receipt}).toLongLong(), 1);
    QCOMPARE(value("select loanissuedt from receipt where receiptno = ?", {r.receipt}).toDate(), QDate(2024, 3, 1));
    QCOMPARE(openLoans(1), 0);
    QCOMPARE(value("select returndt from bookissue where memberid = '101'").toString(), QStringLiteral("2024-03-11"));
    QCOMPARE(value("select latefee from bookissue where memberid = '101'").toInt(), 3);
    // The earlier closed loan on the same copy keeps its return date and fee.
    QCOMPARE(value("select returndt from bookissue where memberid = '102'").toString(), QStringLiteral("2024-01-10"));
    QCOMPARE(value("select latefee from bookissue where memberid = '102'").toInt(), 2);
    // The return gives back the card: 1 becomes 2.
    QCOMPARE(cardsFree("101"), 2);
    QCOMPARE(cardsFree("102"), 1);
    QCOMPARE(status(1), QStringLiteral("I"));
}

void TestLoans::returnOfALoanClosedElsewhere()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(twoCopies());
    QCOMPARE(WriteIssue(1, "101", QDate(2024, 3, 1), QDate(2024, 3, 8)), LoanOutcome::Done);
    QCOMPARE(WriteReturn(1, "101", kToday).outcome, LoanOutcome::Done);
    QCOMPARE(value("select count(*) from receipt").toInt(), 1);
    // The second desk took the same book back a moment later: no second fee.
    const ReturnResult again = WriteReturn(1, "101", kToday);
    // The loan is already closed, so the return finds nothing open and writes no receipt, leaving
    // the count at 1.
    QCOMPARE(again.outcome, LoanOutcome::NoOpenLoan);
    QCOMPARE(again.receipt, 0);
    QCOMPARE(value("select count(*) from receipt").toInt(), 1);
    QCOMPARE(cardsFree("101"), 2);
    QCOMPARE(status(1), QStringLiteral("I"));
    QVERIFY(home.messages.isEmpty());
}

void TestLoans::returnOfAnotherMembersLoan()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(twoCopies());
    QCOMPARE(WriteIssue(1, "102", kToday, DueDate(kToday)), LoanOutcome::Done);
    // A return by a member who does not hold the loan finds no open loan and changes nothing.
    QCOMPARE(WriteReturn(1, "101", kToday).outcome, LoanOutcome::NoOpenLoan);
    QCOMPARE(openLoans(1), 1);
    QCOMPARE(cardsFree("101"), 2);
    QCOMPARE(cardsFree("102"), 0);
    QCOMPARE(status(1), QStringLiteral("O"));
}

void TestLoans::returnWhoseBookingsFailWritesNothing()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(twoCopies());
    QCOMPARE(WriteIssue(1, "101", QDate(2024, 3, 1), QDate(2024, 3, 8)), LoanOutcome::Done);
    // With the booking table gone, the booking step of the return fails; the checks show that the
    // loan, fee, receipt, card and status are all left as they were before the return.
    QVERIFY(exec("drop table advancedbooking"));
    QCOMPARE(WriteReturn(1, "101", kToday).outcome, LoanOutcome::Failed);
    QCOMPARE(home.messages.size(), 1);
    QVERIFY(home.messages.first().text.startsWith("Error :"));
    QCOMPARE(openLoans(1), 1);
    QVERIFY(value("select latefee from bookissue").isNull());
    QCOMPARE(value("select count(*) from receipt").toInt(), 0);
    QCOMPARE(cardsFree("101"), 1);
    QCOMPARE(status(1), QStringLiteral("O"));
}

void TestLoans::returnMarksTheBookingsTheCopySatisfies()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(twoCopies());
    QVERIFY(addMember({"103", "CHOPRA"}));
    QVERIFY(addMember({"104", "DUTT"}));
    QVERIFY(addBooking(1, "102", "GODAN"));                        // title: marked
    QVERIFY(addBooking(2, "103", "GODAN", "TAGORE"));              // same title, other author: not
    QVERIFY(addBooking(3, "104", "", "PREMCHAND"));                // author only: marked
    QVERIFY(addBooking(4, "103", "GABAN", "PREMCHAND"));           // other title: not
    QVERIFY(addBooking(5, "104", ""));                             // names nothing: not
    QVERIFY(addBooking(6, "103", "GODAN", "", "RUPA", "FICTION")); // all named equal: marked
    QCOMPARE(WriteIssue(1, "101", QDate(2024, 3, 1), QDate(2024, 3, 8)), LoanOutcome::Done);
    const ReturnResult r = WriteReturn(1, "101", kToday);
    QCOMPARE(r.outcome, LoanOutcome::Done);
    // The members come in booking order: the marked bookings are 1 (102), 3 (104) and 6 (103).
    QCOMPARE(r.bookedBy, (QStringList{"102", "104", "103"}));
    const Recordset marks = Db::query("select bookingid, returndate from advancedbooking order by bookingid");
    QStringList got;
    for (int i = 0; i < marks.recordCount(); ++i)
        got << displayText(marks.valueAt(i, 1));
    // displayText shows a marked return date as dd/MM/yyyy, and unmarked bookings give empty text.
    QCOMPARE(got, (QStringList{"11/03/2024", "", "11/03/2024", "", "", "11/03/2024"}));
}

void TestLoans::unreturnedCopyCannotBeLentTwice()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(twoCopies());
    QVERIFY(addLoan(1, "101", QDate(2024, 3, 1), QDate(2024, 3, 8)));
    // Whatever writes the rows, the file refuses a second open loan.
    QVERIFY(!addLoan(1, "102", QDate(2024, 3, 2), QDate(2024, 3, 9)));
    // A loan already closed on 5 January is accepted beside the open one.
    QVERIFY(addLoan(1, "102", QDate(2024, 1, 2), QDate(2024, 1, 9), QDate(2024, 1, 5)));
    QCOMPARE(openLoans(1), 1);
}

// Each issue counts one loan of its title in the year of the issue; a
// return counts nothing.
void TestLoans::issuesCountTheTitleInItsYear()
{
    TestHome home;
    QVERIFY(home.isValid());
    QVERIFY(twoCopies());
    QVERIFY(addBook({3, "GODAN"}));
    QCOMPARE(WriteIssue(1, "101", QDate(2025, 12, 31), QDate(2026, 1, 7)), LoanOutcome::Done);
    QCOMPARE(WriteReturn(1, "101", QDate(2026, 1, 2)).outcome, LoanOutcome::Done);
    QCOMPARE(WriteIssue(1, "102", QDate(2026, 1, 3), QDate(2026, 1, 10)), LoanOutcome::Done);
    QCOMPARE(WriteIssue(3, "101", QDate(2026, 1, 3), QDate(2026, 1, 10)), LoanOutcome::Done);
    QCOMPARE(WriteIssue(2, "101", QDate(2026, 1, 4), QDate(2026, 1, 11)), LoanOutcome::Done);
    const Recordset rs = Db::query(QStringLiteral("select t.name, l.loanyear, l.loans from titleloans l join booktitle t"
                                                  " on t.titleid = l.titleid order by 2, 1"));
    QStringList got;
    for (int r = 0; r < rs.recordCount(); ++r)
        got << QStringLiteral("%1 %2 %3").arg(rs.valueAt(r, 0).toString()).arg(rs.valueAt(r, 1).toInt()).arg(
                   rs.valueAt(r, 2).toInt());
    // Traced: the 2025-12-31 issue counts GODAN once in 2025 and the return counts nothing; copies
    // 1 and 3 on 3 January give GODAN 2 in 2026, and copy 2 gives GABAN 1. Ordering by year then
    // name puts GABAN before GODAN.
    QCOMPARE(got, (QStringList{"GODAN 2025 1", "GABAN 2026 1", "GODAN 2026 2"}));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The desk children are started with this variable; a normal test run leaves it unset.
    if (qEnvironmentVariableIsSet("QUILLMERE_DESK_FILE"))
        return runDesk();
    TestLoans t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_loans.moc"
