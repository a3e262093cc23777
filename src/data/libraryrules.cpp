/*
 * Builds, once, the list of consistency checks run against a library's rows. Each entry pairs a
 * readable name with a query returning one row for every record that breaks the rule, so an empty
 * result means the rule holds. The ledger flag is set on the rules that concern receipts and
 * paise.
 */
#include "data/libraryrules.h"

// Returns a reference to a function-local static, which the language builds exactly once, even
// when first calls come at the same moment.
const QList<LibraryRule> &LibraryRules()
{
    // In these queries statusid 'O' marks an issued copy and 'L' a lost one, and a loan is open
    // while returndt is null. Worked example for the cards rule: a member issued 5 cards, with 1
    // returned, 1 lost and 2 open loans, must show 1 available. A late fee must have exactly one
    // uncancelled LATEFEE receipt whose paise equal latefee * 100, so a fee of 10 needs a receipt
    // of 1000 paise. A deposit of 25.005 gives 2500.5 paise and is reported as a fraction of a
    // paisa.
    static const QList<LibraryRule> rules{
        {"issued copy without exactly one open loan",
         "select b.accessionno from book b where b.statusid = 'O' and"
         " (select count(*) from bookissue i where i.accessionno = b.accessionno and i.returndt is null) <> 1",
         false},
        {"open loan on a copy not issued",
         "select i.accessionno from bookissue i join book b on b.accessionno = i.accessionno"
         " where i.returndt is null and b.statusid <> 'O'",
         false},
        {"cards available differ from issued - returned - lost - open loans",
         "select m.memberid from libmember m where m.cardsavailable <> m.cardsissued - m.cardsreturned - m.cardslost -"
         " (select count(*) from bookissue i where i.memberid = m.memberid and i.returndt is null)",
         false},
        {"almirah counter behind its highest tag",
         "select a.almirahno from almirah a where a.lasttagno < (select coalesce(max(tagno), 0) from book b"
         " where b.almirahno = a.almirahno)",
         false},
        {"book in an almirah without a counter",
         "select distinct b.almirahno from book b where b.almirahno is not null"
         " and not exists (select 1 from almirah a where a.almirahno = b.almirahno)",
         false},
        {"loan of a missing copy, or open loan of a missing member",
         "select i.accessionno from bookissue i where not exists (select 1 from book b where b.accessionno = i.accessionno)"
         " or (i.returndt is null and not exists (select 1 from libmember m where m.memberid = i.memberid))",
         false},
        {"returned-card counter differs from the ledger",
         "select m.memberid from libmember m where m.cardsreturned <>"
         " (select coalesce(sum(r.cardsreturned), 0) from cardsreturned r where r.memberid = m.memberid)"
         " or m.refund <> (select coalesce(sum(r.refund), 0) from cardsreturned r where r.memberid = m.memberid)",
         false},
        {"issued-card counter below the ledger",
         "select m.memberid from libmember m where m.cardsissued <"
         " (select coalesce(sum(c.cardsissued), 0) from cardsissued c where c.memberid = m.memberid)",
         false},
        {"lost copy without its lost entry, or a lost entry of a copy not lost",
         "select b.accessionno from book b where (b.statusid = 'L') <>"
         " exists (select 1 from booklost l where l.accessionno = b.accessionno)",
         false},
        {"a counter below zero",
         "select memberid from libmember where cardsavailable < 0 or cardsissued < 0 or cardsreturned < 0"
         " or cardslost < 0 or deposit < 0 or refund < 0"
         " union all select almirahno from almirah where lasttagno < 0",
         false},
        {"late fee without its one receipt",
         "select i.accessionno from bookissue i where i.latefee > 0 and (select count(*) from receipt r"
         " where r.kind = 'LATEFEE' and r.accessionno = i.accessionno and r.memberid = i.memberid"
         " and r.loanissuedt = i.issuedt and r.paise = i.latefee * 100"
         " and not exists (select 1 from receipt c where c.cancels = r.receiptno)) <> 1",
         true},
        {"late-fee receipt without its fee",
         "select r.receiptno from receipt r where r.kind = 'LATEFEE' and not exists (select 1 from bookissue i"
         " where i.accessionno = r.accessionno and i.memberid = r.memberid and i.issuedt = r.loanissuedt"
         " and i.returndt is not null and i.latefee * 100 = r.paise)"
         " and not exists (select 1 from receipt c where c.cancels = r.receiptno)",
         true},
        {"cancelled late fee still on its loan",
         "select i.accessionno from bookissue i where i.latefee <> 0 and exists (select 1 from receipt r"
         " where r.kind = 'LATEFEE' and r.accessionno = i.accessionno and r.memberid = i.memberid"
         " and r.loanissuedt = i.issuedt and exists (select 1 from receipt c where c.cancels = r.receiptno))"
         " and not exists (select 1 from receipt r where r.kind = 'LATEFEE' and r.accessionno = i.accessionno"
         " and r.memberid = i.memberid and r.loanissuedt = i.issuedt"
         " and not exists (select 1 from receipt c where c.cancels = r.receiptno))",
         true},
        {"refunds paid differ from their receipts",
         "select m.memberid from libmember m where round(100 * (select coalesce(sum(c.refund), 0) from cardsreturned c"
         " where c.memberid = m.memberid)) <> -(select coalesce(sum(r.paise), 0) from receipt r"
         " where r.kind = 'REFUND' and r.memberid = m.memberid)",
         true},
        {"receipt numbers with a gap, or beyond the counter",
         "select 'receipts ' || count(*) || ', highest ' || coalesce(max(receiptno), 0) || ', counter '"
         " || (select max(lastno) from receiptcounter) from receipt"
         " having count(*) <> coalesce(max(receiptno), 0) or coalesce(max(receiptno), 0) <> (select max(lastno) from receiptcounter)",
         true},
        {"money in fractions of a paisa",
         "select memberid from libmember where abs(deposit * 100 - round(deposit * 100)) > 0.001"
         " or abs(refund * 100 - round(refund * 100)) > 0.001"
         " union all select memberid from cardsreturned where abs(refund * 100 - round(refund * 100)) > 0.001",
         true},
        {"two copies on one tag of an almirah",
         "select almirahno || '/' || tagno from book where almirahno is not null and tagno is not null"
         " group by almirahno, tagno having count(*) > 1",
         false},
    };
    // Of the rules above, the receipt-number rule passes with receipts 1 to 10 and a counter at
    // 10. Without receipt 4 it reports "receipts 9, highest 10, counter 10", because the count no
    // longer equals the highest number.
    return rules;
}
