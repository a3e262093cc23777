#include "circulation/loans.h"

#include "data/database.h"
#include "data/ledger.h"
#include "data/loanrules.h"
#include "data/statements.h"

namespace {

// Runs one guarded statement; false when it failed or changed no row.
bool guarded(const QString &statement, const QVariantList &values, bool *failed)
{
    qint64 rows = 0;
    if (!ExecuteStatement(statement, values, &rows)) {
        *failed = true;
        return false;
    }
    return rows > 0;
}

// The read has shown its error already; the write ends here.
bool reportFailure(const Recordset &rs)
{
    return rs.failed();
}

} // namespace

LoanOutcome WriteIssue(qlonglong accessionNo, const QString &memberId, const QDate &issued, const QDate &due)
{
    DbTransaction tx;
    if (!tx.begun())
        return LoanOutcome::Failed;
    bool failed = false;
    // The copy first: the transaction starts with a write, so a second desk
    // waits for this one instead of reading a state about to change.
    if (!guarded(QStringLiteral("update book set statusid='O' where accessionno=? and statusid='I'"),
                 {accessionNo}, &failed))
        return failed ? LoanOutcome::Failed : LoanOutcome::CopyNotInLibrary;
    if (!guarded(QStringLiteral("update libmember set cardsavailable = cardsavailable - 1"
                                " where memberid='?' and cardsavailable>0"),
                 {memberId}, &failed))
        return failed ? LoanOutcome::Failed : LoanOutcome::NoFreeCard;
    if (!ExecuteStatement(QStringLiteral("insert into bookissue (Accessionno,MemberId,Issuedt,Duedt) values (?,'?',#?#,#?#)"),
                          {accessionNo, memberId, issued, due}))
        return LoanOutcome::Failed;
    // One more loan of the title this year, for the most lent titles.
    if (!ExecuteStatement(QStringLiteral("insert into titleloans (titleid, loanyear, loans) select titleid, ?, 1 from book"
                                         " where accessionno = ? and titleid is not null"
                                         " on conflict (titleid, loanyear) do update set loans = titleloans.loans + 1"),
                          {issued.year(), accessionNo}))
        return LoanOutcome::Failed;
    if (!tx.commit()) {
        ReportDataError(QStringLiteral("Error :") + QStringLiteral("the issue could not be saved"));
        return LoanOutcome::Failed;
    }
    return LoanOutcome::Done;
}

ReturnResult WriteReturn(qlonglong accessionNo, const QString &memberId, const QDate &returned)
{
    ReturnResult result;
    DbTransaction tx;
    if (!tx.begun())
        return result;
    // The fee is worked out under the lock, from the loan's own due date and
    // the rules in force now, so the fee the desk is told is the fee written.
    const Recordset loan = OpenRecordset(QStringLiteral("select Duedt,Issuedt from bookissue where accessionno=? and"
                                                        " memberid='?' and returndt is null"),
                                         {accessionNo, memberId});
    if (reportFailure(loan))
        return result;
    if (loan.isEmpty()) {
        result.outcome = LoanOutcome::NoOpenLoan;
        return result;
    }
    LoanRules rules;
    QString why;
    if (!ReadLoanRules(&rules, &why)) {
        ReportDataError(QStringLiteral("Error :") + why);
        return result;
    }
    const int lateFee = rules.lateFee(loan.valueAt(0, 0).toDate(), returned);
    bool failed = false;
    // Only this member's open loan of the copy; earlier, closed loans keep
    // their dates and fees.
    if (!guarded(QStringLiteral("update bookissue set returnDt=#?#,latefee=? where accessionno=? and memberid='?'"
                                " and returndt is null"),
                 {returned, lateFee, accessionNo, memberId}, &failed)) {
        result.outcome = failed ? LoanOutcome::Failed : LoanOutcome::NoOpenLoan;
        return result;
    }
    // The fee taken gets its receipt with the return, or neither is written.
    if (lateFee > 0) {
        result.receipt = WriteReceipt(ReceiptKind::LateFee, memberId, qint64(lateFee) * 100, &why, accessionNo,
                                      loan.valueAt(0, 1).toDate());
        if (!result.receipt) {
            ReportDataError(QStringLiteral("Error :") + why);
            return result;
        }
    }
    if (!ExecuteStatement(QStringLiteral("update libmember set cardsavailable = cardsavailable + 1 where memberid='?'"),
                          {memberId})
        || !ExecuteStatement(QStringLiteral("update book set statusid='I' where accessionno=?"), {accessionNo}))
        return result;

    // Advance bookings the copy satisfies. Only bookings that may name its
    // title need reading; the rule then decides each one.
    const Recordset names = OpenRecordset(
        QStringLiteral("select bt.name,at.name,pb.name,bk.subject from book as bk, author as at, publisher as pb,"
                       " booktitle as bt where bk.authorid=at.authorid and bk.publisherid=pb.publisherid"
                       " and bk.titleid=bt.titleid and bk.accessionno=?"),
        {accessionNo});
    if (reportFailure(names))
        return result;
    if (!names.isEmpty()) {
        const BookNames copy{names.text(0), names.text(1), names.text(2), names.text(3)};
        const Recordset bookings = OpenRecordset(
            QStringLiteral("select bookingid,memberid,title,author,publisher,subject from advancedbooking"
                           " where title is null or title = '' or title = '?' order by bookingid"),
            {copy.title});
        if (reportFailure(bookings))
            return result;
        for (int r = 0; r < bookings.recordCount(); ++r) {
            const BookNames wanted{displayText(bookings.valueAt(r, 2)), displayText(bookings.valueAt(r, 3)),
                                   displayText(bookings.valueAt(r, 4)), displayText(bookings.valueAt(r, 5))};
            if (!BookingSatisfied(wanted, copy))
                continue;
            if (!ExecuteStatement(QStringLiteral("update advancedbooking set returndate = #?# where bookingid = ?"),
                                  {returned, bookings.valueAt(r, 0)}))
                return result;
            const QString member = displayText(bookings.valueAt(r, 1)).trimmed();
            if (!member.isEmpty() && !result.bookedBy.contains(member))
                result.bookedBy << member;
        }
    }
    if (!tx.commit()) {
        ReportDataError(QStringLiteral("Error :") + QStringLiteral("the return could not be saved"));
        result.bookedBy.clear();
        result.receipt = 0;
        return result;
    }
    result.outcome = LoanOutcome::Done;
    result.lateFee = lateFee;
    return result;
}
