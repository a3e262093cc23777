/*
 * Tests the receipt ledger: paise shown as an Indian-grouped figure and in words, receipt numbers
 * that leave no gaps across rolled-back transactions, and cancellation by a reversing row. It also
 * tests opening older library files, which must bring the schema up to date, seed opening receipts
 * and mend fractional money. Each test uses either a fresh TestHome database or a temporary file
 * opened under the connection name "older". WriteReceipt is always called inside a DbTransaction,
 * while CancelReceipt is called on its own. Schema::takeOpenedLedger reports an upgrade once and
 * is cleared by reading it.
 */
#include "data/ledger.h"

#include "data/database.h"
#include "support/libraryrules.h"
#include "data/recordset.h"
#include "data/schema.h"
#include "data/statements.h"
#include "support/testhome.h"

#include <QtTest>

class TestLedger : public QObject
{
    Q_OBJECT

private slots:
    void inWords_data();
    void inWords();
    void numbersRunWithoutGaps();
    void cancelledByAReversingRow();
    void olderLibraryStartsFromDepositsHeld();
    void cancelledLateFeeLeavesTheLoan();
    void olderLibraryMendedToWholePaise();
};

void TestLedger::inWords_data()
{
    // Amounts are whole paise in a qint64, so no rupee value here passes through floating point.
    QTest::addColumn<qint64>("paise");
    QTest::addColumn<QString>("figure");
    QTest::addColumn<QString>("words");
    // Zero is still spoken as "Rupees Zero", and the paise part is dropped from the words when it
    // is 0.
    QTest::newRow("nothing") << qint64(0) << "0.00" << "Rupees Zero only";
    QTest::newRow("one") << qint64(100) << "1.00" << "Rupees One only";
    QTest::newRow("fifteen") << qint64(1500) << "15.00" << "Rupees Fifteen only";
    QTest::newRow("twenty-five") << qint64(2500) << "25.00" << "Rupees Twenty-Five only";
    QTest::newRow("a hundred") << qint64(10000) << "100.00" << "Rupees One Hundred only";
    // 10500000 paise is 105000 rupees; the last three digits are grouped, then pairs, giving
    // 1,05,000.00.
    QTest::newRow("a lakh and five thousand") << qint64(10500000) << "1,05,000.00"
                                              << "Rupees One Lakh Five Thousand only";
    // 1234567890 paise splits into 12345678 rupees and 90 paise; grouped as 1,23,45,678 it reads
    // crore, lakh, thousand, hundred, then the paise after "and".
    QTest::newRow("crores") << qint64(1234567890) << "1,23,45,678.90"
                            << "Rupees One Crore Twenty-Three Lakh Forty-Five Thousand Six Hundred Seventy-Eight"
                               " and Paise Ninety only";
    // With only paise, the rupee part stays as Zero rather than being left out.
    QTest::newRow("paise only") << qint64(50) << "0.50" << "Rupees Zero and Paise Fifty only";
    // A negative amount keeps its sign in the figure and puts "Minus" before the words; the rest
    // is spelled as for 18050.
    QTest::newRow("a refund") << qint64(-18050) << "-180.50" << "Minus Rupees One Hundred Eighty and Paise Fifty only";
}

void TestLedger::inWords()
{
    QFETCH(qint64, paise);
    QFETCH(QString, figure);
    QFETCH(QString, words);
    // Both functions get the same paise amount, so the figure and the words must agree on the
    // split into rupees and paise.
    QCOMPARE(RupeesFigure(paise), figure);
    QCOMPARE(RupeesInWords(paise), words);
}

// A receipt written in a transaction that is rolled back takes its number
// with it: the next one written gets that number.
void TestLedger::numbersRunWithoutGaps()
{
    TestHome home;
    QVERIFY(home.isValid());
    QString why;
    {
        DbTransaction tx;
        QVERIFY(tx.begun());
        // WriteReceipt returns the number it gave; a fresh home starts at 1.
        QCOMPARE(WriteReceipt(ReceiptKind::Deposit, QStringLiteral("101"), 10000, &why), 1);
        QVERIFY(tx.commit());
    }
    {
        DbTransaction tx;
        QVERIFY(tx.begun());
        // A late fee also carries the copy's accession number and the loan's issue date, which
        // name the loan it belongs to.
        QCOMPARE(WriteReceipt(ReceiptKind::LateFee, QStringLiteral("101"), 300, &why, 7, QDate(2026, 1, 2)), 2);
        // Rolling back also undoes the counter's step, so the card receipt below gets 2 again.
        tx.rollback();
    }
    {
        DbTransaction tx;
        QVERIFY(tx.begun());
        QCOMPARE(WriteReceipt(ReceiptKind::Card, QStringLiteral("102"), 5000, &why), 2);
        QVERIFY(tx.commit());
    }
    // Only the two committed receipts exist, and the row at index 1 is the card, not the
    // rolled-back fee.
    const Recordset rs = Db::query(QStringLiteral("select receiptno, kind, paise from receipt order by receiptno"));
    QCOMPARE(rs.recordCount(), 2);
    QCOMPARE(rs.valueAt(1, 1).toString(), QStringLiteral("CARD"));
    QCOMPARE(rs.valueAt(1, 2).toLongLong(), 5000);
}

void TestLedger::cancelledByAReversingRow()
{
    TestHome home;
    QVERIFY(home.isValid());
    QString why;
    {
        DbTransaction tx;
        QVERIFY(tx.begun());
        QCOMPARE(WriteReceipt(ReceiptKind::LateFee, QStringLiteral("101"), 700, &why, 12, QDate(2026, 1, 2)), 1);
        QVERIFY(tx.commit());
    }
    // CancelReceipt writes its reversing row itself and returns its number, here 2.
    QCOMPARE(CancelReceipt(1, QStringLiteral("fee waived"), &why), 2);
    Receipt first;
    Receipt reversal;
    QVERIFY(ReadReceipt(1, &first, &why));
    QVERIFY(ReadReceipt(2, &reversal, &why));
    // The first is as it was; the second reverses it.
    QCOMPARE(first.paise, 700);
    QCOMPARE(first.kind, ReceiptKind::LateFee);
    QCOMPARE(reversal.kind, ReceiptKind::Cancel);
    QCOMPARE(reversal.paise, -700);
    QCOMPARE(reversal.cancels, 1);
    QCOMPARE(reversal.accession, 12);
    QCOMPARE(reversal.remarks, QStringLiteral("fee waived"));
    // 700 plus the reversing -700 sums to 0, so the ledger total drops the cancelled fee without
    // deleting anything.
    QCOMPARE(Db::scalar(QStringLiteral("select sum(paise) from receipt")).toLongLong(), 0);
    // Neither can be cancelled again.
    QCOMPARE(CancelReceipt(1, QString(), &why), 0);
    QCOMPARE(why, QStringLiteral("Receipt 1 was cancelled by receipt 2."));
    QCOMPARE(CancelReceipt(2, QString(), &why), 0);
    QCOMPARE(why, QStringLiteral("Receipt 2 cancels another; it cannot be cancelled."));
    QCOMPARE(CancelReceipt(9, QString(), &why), 0);
    QCOMPARE(why, QStringLiteral("There is no receipt 9."));
    // None of the three refusals wrote a row.
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from receipt")).toInt(), 2);
}

// A library made before receipts were kept starts its ledger with one
// opening receipt per member for the deposit held, and says so once.
void TestLedger::olderLibraryStartsFromDepositsHeld()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("older.mdb"));
    const QString older = QStringLiteral("older");
    // The file starts from the current template; receipts are then dropped and user_version is set
    // to 2, so the next open has to upgrade it.
    QVERIFY(Schema::createTemplate(file));
    QVERIFY(Db::open(older, file));
    // Deposit held is deposit minus refund: 101 holds 300-100, or 20000 paise, and 102 holds
    // 150.5, or 15050 paise. 103 holds 0 and gets no receipt, so only two are expected.
    for (const char *sql : {"drop table receipt", "drop table receiptcounter", "pragma user_version = 2",
                            "insert into libmember (memberid,name,deposit,refund) values ('101','ARORA',300,100),"
                            " ('102','BAJAJ',150.5,0), ('103','CHOPRA',100,100)"})
        QVERIFY2(Db::exec(QLatin1String(sql), {}, older).ok, sql);
    Db::close(older);
    // Discards any flag left by the earlier opens, so the check after the reopen sees only this
    // upgrade.
    Schema::takeOpenedLedger();

    QString error;
    QVERIFY2(Db::open(older, file, &error), qPrintable(error));
    // The flag is set by the upgrade and reads true once; the second read finds it cleared.
    QVERIFY(Schema::takeOpenedLedger());
    QVERIFY(!Schema::takeOpenedLedger());
    const Recordset rs = Db::query(QStringLiteral("select receiptno, memberid, kind, paise from receipt order by receiptno"),
                                   {}, older, &error);
    QVERIFY2(!rs.failed(), qPrintable(error));
    QCOMPARE(rs.recordCount(), 2);
    QCOMPARE(rs.valueAt(0, 1).toString(), QStringLiteral("101"));
    QCOMPARE(rs.valueAt(0, 2).toString(), QStringLiteral("OPENING"));
    QCOMPARE(rs.valueAt(0, 3).toLongLong(), 20000);
    QCOMPARE(rs.valueAt(1, 3).toLongLong(), 15050);
    // The counter is left at the last opening receipt, so the next receipt written gets 3.
    QCOMPARE(Db::scalar(QStringLiteral("select lastno from receiptcounter"), {}, older).toInt(), 2);
    Db::close(older);
    // Opened again, nothing more is added.
    QVERIFY2(Db::open(older, file, &error), qPrintable(error));
    QVERIFY(!Schema::takeOpenedLedger());
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from receipt"), {}, older).toInt(), 2);
    Db::close(older);
}

// A late fee given up is owed no more: cancelling its receipt sets the
// loan's fee to 0, so the history, the reports and the ledger agree.
void TestLedger::cancelledLateFeeLeavesTheLoan()
{
    TestHome home;
    QVERIFY(home.isValid());
    const QDate issued(2026, 1, 2);
    for (const char *sql : {"insert into libmember (memberid,name,cardsissued,cardsavailable,deposit) values ('101','ARORA',1,1,100)",
                            "insert into book (accessionno,statusid) values (12,'I')"})
        QVERIFY2(Db::exec(QLatin1String(sql)).ok, sql);
    QVERIFY(Db::exec(QStringLiteral("insert into bookissue (accessionno,memberid,issuedt,duedt,returndt,latefee)"
                                    " values (12,'101',?,?,?,7)"),
                     {issued, issued.addDays(7), issued.addDays(14)})
                .ok);
    // An earlier loan of the same copy keeps its fee.
    QVERIFY(Db::exec(QStringLiteral("insert into bookissue (accessionno,memberid,issuedt,duedt,returndt,latefee)"
                                    " values (12,'101','2025-06-01','2025-06-08','2025-06-10',2)")).ok);
    QString why;
    {
        DbTransaction tx;
        QVERIFY(tx.begun());
        // Both fees are for copy 12 and member 101; only the issue date tells the 2025 loan apart
        // from the later one.
        QCOMPARE(WriteReceipt(ReceiptKind::LateFee, QStringLiteral("101"), 200, &why, 12, QDate(2025, 6, 1)), 1);
        QCOMPARE(WriteReceipt(ReceiptKind::LateFee, QStringLiteral("101"), 700, &why, 12, issued), 2);
        QVERIFY(tx.commit());
    }
    // Cancelling receipt 2 zeroes the fee of the loan issued on issued and leaves the earlier
    // loan's fee of 2.
    QCOMPARE(CancelReceipt(2, QStringLiteral("fee waived"), &why), 3);
    QCOMPARE(Db::scalar(QStringLiteral("select latefee from bookissue where issuedt = ?"), {issued}).toInt(), 0);
    QCOMPARE(Db::scalar(QStringLiteral("select latefee from bookissue where issuedt = '2025-06-01'")).toInt(), 2);
    // BrokenLibraryRules lists every consistency rule that fails; an empty list means the loans,
    // members and ledger agree.
    const QStringList broken = BrokenLibraryRules();
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1String("; "))));
}

// Money an older version kept in fractions of a paisa is put right when
// the library opens: refunds rounded to their receipts, a receipt for what
// rounding moved, a cancelled late fee taken off its loan.
void TestLedger::olderLibraryMendedToWholePaise()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("older.mdb"));
    const QString older = QStringLiteral("older");
    QVERIFY(Schema::createTemplate(file));
    QVERIFY(Db::open(older, file));
    // A third of 200 rupees cannot be stored exactly, and each refund receipt was written as -6667
    // paise, so three of them total 200.01.
    const double third = 200.0 / 3;
    const QList<QPair<QString, QVariantList>> rows{
        {"pragma user_version = 3", {}},
        {"insert into libmember (memberid,name,deposit,refund,cardsissued,cardsreturned,cardsavailable)"
         " values ('101','ARORA',200,?,3,3,0), ('102','BAJAJ',50,10.004,1,1,0)",
         {third + third + third}},
        {"insert into cardsreturned (memberid,cardsreturned,returndt,refund) values ('101',1,'2026-01-05',?),"
         " ('101',1,'2026-01-06',?), ('101',1,'2026-01-07',?), ('102',1,'2026-01-07',10.004)",
         {third, third, third}},
        {"insert into receipt (receiptno,receiptdt,memberid,kind,paise) values (1,'2026-01-05','101','REFUND',-6667),"
         " (2,'2026-01-06','101','REFUND',-6667), (3,'2026-01-07','101','REFUND',-6667),"
         " (4,'2026-01-07','102','REFUND',-1001)", {}},
        {"insert into book (accessionno,statusid) values (12,'I')", {}},
        {"insert into bookissue (accessionno,memberid,issuedt,duedt,returndt,latefee)"
         " values (12,'101','2026-01-02','2026-01-09','2026-01-16',7)", {}},
        {"insert into receipt (receiptno,receiptdt,memberid,kind,paise,accessionno,loanissuedt)"
         " values (5,'2026-01-16','101','LATEFEE',700,12,'2026-01-02')", {}},
        {"insert into receipt (receiptno,receiptdt,memberid,kind,paise,accessionno,loanissuedt,cancels)"
         " values (6,'2026-01-17','101','CANCEL',-700,12,'2026-01-02',5)", {}},
        {"update receiptcounter set lastno = 6", {}},
    };
    for (const auto &[sql, binds] : rows)
        QVERIFY2(Db::exec(sql, binds, older).ok, qPrintable(sql));
    Db::close(older);

    QString error;
    QVERIFY2(Db::open(older, file, &error), qPrintable(error));
    // Opening the file runs the upgrades from version 3 up to the current one.
    QCOMPARE(Db::schemaVersion(older), Schema::currentVersion());
    const Recordset refunds = Db::query(QStringLiteral("select refund from cardsreturned where memberid = '101'"), {}, older);
    QCOMPARE(refunds.recordCount(), 3);
    for (int r = 0; r < refunds.recordCount(); ++r)
        QCOMPARE(qRound64(refunds.valueAt(r, 0).toDouble() * 1e6), qint64(66670000));
    // The member's total refund becomes the sum of the rounded parts, 3 × 66.67 = 200.01, which
    // matches the receipts' 20001 paise.
    QCOMPARE(qRound64(Db::scalar(QStringLiteral("select refund from libmember where memberid = '101'"), {}, older).toDouble() * 100),
             qint64(20001));
    // 102's refund rounded to Rs 10.00 against a receipt of 10.01: one paisa
    // comes back in, in a receipt of its own.
    QCOMPARE(Db::scalar(QStringLiteral("select count(*) from receipt where memberid = '102'"), {}, older).toInt(), 2);
    // The new receipt takes the next number after lastno 6; its +1 paisa offsets the gap between
    // the 10.00 refund and the -1001 receipt.
    QCOMPARE(Db::scalar(QStringLiteral("select paise from receipt where receiptno = 7"), {}, older).toLongLong(), 1);
    QCOMPARE(Db::scalar(QStringLiteral("select lastno from receiptcounter"), {}, older).toInt(), 7);
    // The fee of 7 on the loan is set to 0 because receipt 6 cancels receipt 5, and both name copy
    // 12 and issue date 2026-01-02.
    QCOMPARE(Db::scalar(QStringLiteral("select latefee from bookissue where accessionno = 12"), {}, older).toInt(), 0);
    const QStringList broken = BrokenLibraryRules(older);
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1String("; "))));
    Db::close(older);
}

QTEST_MAIN(TestLedger)
#include "tst_ledger.moc"
