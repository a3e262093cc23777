/*
 * Tests DeskRules, which decides what the issue desk does with text entered in the Member Id or
 * Accession No box, given the DeskFacts the window looked up for that text. entered returns a
 * DeskOutcome that names the step, the member and the accession. askReturn and returnPicked can
 * open a yes/no question that answer closes. The desk also keeps issue and due dates, which start
 * from the date passed to memberLoaded and follow the day only until the operator sets them. The
 * card payload helpers from scancodes are checked too, since the desk must tell a card from an
 * accession number.
 */
#include "circulation/deskrules.h"
#include "data/scancodes.h"

#include <QtTest>

namespace {

// The one fixed 'today' that every call receives, so no result depends on the clock.
const QDate kToday(2026, 3, 14);

// What the library holds, as the window would read it.
DeskFacts member(const QString &id)
{
    // Facts for a number that is a member id and nothing else.
    DeskFacts f;
    f.member = true;
    f.memberId = id;
    return f;
}

// Facts for a copy with the given status letter; borrower and due stay empty unless given.
DeskFacts copy(QChar status, const QString &borrower = {}, const QDate &due = {})
{
    DeskFacts f;
    f.copy = true;
    f.status = status;
    f.borrower = borrower;
    f.due = due;
    return f;
}

DeskFacts both(const QString &id, const QString &borrower)
{
    // A number that is both a member id and a copy out ('O') to another borrower, due today; in
    // these rows the box and the keying decide between the two.
    DeskFacts f = copy(u'O', borrower, kToday);
    f.member = true;
    f.memberId = id;
    return f;
}

} // namespace

// Registered so that these types can be QTest data columns.
Q_DECLARE_METATYPE(DeskFacts)
Q_DECLARE_METATYPE(DeskBox)
Q_DECLARE_METATYPE(Keying)
Q_DECLARE_METATYPE(DeskStep)

class TestDeskRules : public QObject
{
    Q_OBJECT

private slots:
    void cardPayload_data();
    void cardPayload();
    void whatAnEntryMeans_data();
    void whatAnEntryMeans();
    void yesReturnsWhatWasAsked_data();
    void yesReturnsWhatWasAsked();
    void question_data();
    void question();
    void datesShownAreDatesWritten();
    void eachMemberStartsFromToday();
    void datesFollowMidnightOnlyWhenLeftAlone();
    void issueOnScanStartsOff();
    void returnButtonAsksOnlyForAFee_data();
    void returnButtonAsksOnlyForAFee();
};

void TestDeskRules::cardPayload_data()
{
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<QString>("member");
    // MemberCardPayload output reads back to its id, letters and hyphens included. The prefix is
    // matched regardless of case, and neither a bare number nor a prefix with no id counts as a
    // card.
    QTest::newRow("a printed card") << MemberCardPayload("101") << "101";
    QTest::newRow("letters in the id") << MemberCardPayload("a-17") << "a-17";
    QTest::newRow("typed in lower case") << "mbr-205" << "205";
    QTest::newRow("an old card: the bare id") << "101" << "";
    QTest::newRow("an accession number") << "1002" << "";
    QTest::newRow("a prefix with nothing after") << "MBR-" << "";
}

void TestDeskRules::cardPayload()
{
    QFETCH(QString, scanned);
    QFETCH(QString, member);
    QCOMPARE(MemberOfCardPayload(scanned), member);
    // No accession number reads as a card, nor a card as an accession number.
    if (!member.isEmpty())
        QVERIFY(!ReadDeskText(scanned).accession);
}

void TestDeskRules::whatAnEntryMeans_data()
{
    QTest::addColumn<QString>("atDesk"); // member loaded, or empty
    QTest::addColumn<int>("cardsFree");
    QTest::addColumn<bool>("issueOnScan");
    QTest::addColumn<QString>("text");
    QTest::addColumn<DeskBox>("box");
    QTest::addColumn<Keying>("how");
    QTest::addColumn<DeskFacts>("facts");
    QTest::addColumn<DeskStep>("step");
    QTest::addColumn<QString>("who");
    QTest::addColumn<qlonglong>("accession");
    QTest::addColumn<QString>("message");

    // Short names keep the rows compact: M and A are the two boxes, and S and H the two kinds of
    // keying.
    const auto M = DeskBox::MemberId;
    const auto A = DeskBox::Accession;
    const auto S = Keying::Scanned;
    const auto H = Keying::ByHand;
    const QString none;
    // Nobody at the desk, the cursor in Member Id.
    QTest::newRow("member id scanned") << none << 0 << false << "101" << M << S << member("101") << DeskStep::LoadMember
                                       << "101" << 0LL << "";
    // A card payload loads its member even though the facts also show a copy out under the number.
    QTest::newRow("a card, whatever the number is") << none << 0 << false << MemberCardPayload("101") << M << S
                                                    << both("101", "205") << DeskStep::LoadMember << "101" << 0LL << "";
    // A card whose id matches no member is refused with the no-member text and is not read as a
    // number.
    QTest::newRow("a card of nobody") << none << 0 << false << MemberCardPayload("999") << M << S << DeskFacts()
                                      << DeskStep::Refuse << "" << 0LL << kNoMemberText;
    // A return needs nobody at the desk: a scanned copy that is out leads to asking for its
    // return, naming its borrower.
    QTest::newRow("a book out, scanned: its return") << none << 0 << false << "1003" << M << S << copy(u'O', "101")
                                                     << DeskStep::AskReturn << "101" << 1003LL << "";
    // When the number is both, the keying decides: scanned, the copy wins and its return is asked;
    // typed by hand, the member is loaded.
    QTest::newRow("a book out that is also a member id, scanned") << none << 0 << false << "205" << M << S
                                                                  << both("205", "101") << DeskStep::AskReturn << "101"
                                                                  << 205LL << "";
    QTest::newRow("the same number typed by hand: the member") << none << 0 << false << "205" << M << H
                                                               << both("205", "101") << DeskStep::LoadMember << "205"
                                                               << 0LL << "";
    // Typed by hand with no member under the number, a copy that is out still leads to its return.
    QTest::newRow("typed by hand, no member but a book out") << none << 0 << false << "1003" << M << H
                                                             << copy(u'O', "101") << DeskStep::AskReturn << "101"
                                                             << 1003LL << "";
    // A copy in the library cannot be lent with no member loaded; the refusal names the number.
    QTest::newRow("a book in the library, nobody at the desk")
        << none << 0 << false << "12" << M << S << copy(u'I') << DeskStep::Refuse << "" << 0LL
        << "Book 12 is in the library: bring the member to the desk first";
    QTest::newRow("nothing under the number") << none << 0 << false << "4711" << M << S << DeskFacts() << DeskStep::Refuse
                                              << "" << 0LL << kNoMemberText;
    // A member at the desk, the cursor in Accession No.
    QTest::newRow("a book to lend") << "101" << 2 << false << "12" << A << S << copy(u'I') << DeskStep::ShowBook << ""
                                    << 12LL << "";
    // A scanned copy in the library is only shown, unless issue on scan is on, in which case it is
    // issued at once.
    QTest::newRow("a book to lend, issue on scan") << "101" << 2 << true << "12" << A << S << copy(u'I')
                                                   << DeskStep::IssueBook << "" << 12LL << "";
    // With no free card the lending is refused with kNoCardText, so the operator is told instead
    // of nothing happening.
    QTest::newRow("no free card: said, not silent") << "101" << 0 << true << "12" << A << S << copy(u'I')
                                                    << DeskStep::Refuse << "" << 0LL << kNoCardText;
    // A return needs no free card, and another member's copy is taken back under its own borrower.
    QTest::newRow("the member's own book back") << "101" << 0 << false << "1002" << A << S << copy(u'O', "101")
                                                << DeskStep::AskReturn << "101" << 1002LL << "";
    QTest::newRow("another member's book back") << "101" << 1 << false << "1002" << A << S << copy(u'O', "102")
                                                << DeskStep::AskReturn << "102" << 1002LL << "";
    // In Accession No a bare member id is just a number; with no copy under it, the entry is
    // refused as an invalid accession.
    QTest::newRow("an old card in Accession No is a number")
        << "101" << 1 << false << "102" << A << S << DeskFacts() << DeskStep::Refuse << "" << 0LL << kInvalidAccessionText;
    // A card scanned into Accession No switches the desk to that member.
    QTest::newRow("another member's card") << "101" << 1 << false << MemberCardPayload("102") << A << S << member("102")
                                           << DeskStep::LoadMember << "102" << 0LL << "";
    // A lost copy is refused, and so is a copy marked out that has no borrower.
    QTest::newRow("a lost book") << "101" << 1 << false << "3" << A << S << copy(u'L') << DeskStep::Refuse << "" << 0LL
                                 << kBookLostText;
    QTest::newRow("out with no open loan") << "101" << 1 << false << "4" << A << S << copy(u'O') << DeskStep::Refuse
                                           << "" << 0LL << kBookIssuedText;
    // Letters make a hand-typed accession invalid.
    QTest::newRow("not a number") << "101" << 1 << false << "12AB" << A << H << DeskFacts() << DeskStep::Refuse << ""
                                  << 0LL << kInvalidAccessionText;
    // Typed by hand into Accession No with nobody at the desk, a copy in the library is still
    // shown.
    QTest::newRow("a book handed over before the member") << none << 0 << false << "12" << A << H << copy(u'I')
                                                          << DeskStep::ShowBook << "" << 12LL << "";
}

void TestDeskRules::whatAnEntryMeans()
{
    QFETCH(QString, atDesk);
    QFETCH(int, cardsFree);
    QFETCH(bool, issueOnScan);
    QFETCH(QString, text);
    QFETCH(DeskBox, box);
    QFETCH(Keying, how);
    QFETCH(DeskFacts, facts);
    QFETCH(DeskStep, step);
    QFETCH(QString, who);
    QFETCH(qlonglong, accession);
    QFETCH(QString, message);
    DeskRules desk;
    desk.setIssueOnScan(issueOnScan);
    // Rows with an empty atDesk start from an empty desk; the others load that member with the
    // row's free cards.
    if (!atDesk.isEmpty())
        desk.memberLoaded(atDesk, cardsFree, kToday);
    // In these rows every refusal leaves member empty and accession 0, and only refusals carry a
    // message.
    const DeskOutcome o = desk.entered(text, box, how, facts);
    QCOMPARE(o.step, step);
    QCOMPARE(o.member, who);
    QCOMPARE(o.accession, accession);
    QCOMPARE(o.message, message);
}

void TestDeskRules::yesReturnsWhatWasAsked_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("alsoMember");
    QTest::addColumn<QString>("atDesk");
    QTest::addColumn<DeskStep>("step");
    QTest::addColumn<QString>("who");
    QTest::addColumn<qlonglong>("accession");
    // Yes returns copy 1003 to its borrower 102, whoever is at the desk. No does nothing, unless
    // the asked number is also a member id, in which case that member is loaded.
    QTest::newRow("yes") << true << "" << "101" << DeskStep::ReturnCopy << "102" << 1003LL;
    QTest::newRow("yes, the number also a member") << true << "205" << "" << DeskStep::ReturnCopy << "102" << 1003LL;
    QTest::newRow("no") << false << "" << "101" << DeskStep::Nothing << "" << 0LL;
    QTest::newRow("no: the old card's member comes") << false << "205" << "" << DeskStep::LoadMember << "205" << 0LL;
}

void TestDeskRules::yesReturnsWhatWasAsked()
{
    QFETCH(bool, yes);
    QFETCH(QString, alsoMember);
    QFETCH(QString, atDesk);
    QFETCH(DeskStep, step);
    QFETCH(QString, who);
    QFETCH(qlonglong, accession);
    DeskRules desk;
    if (!atDesk.isEmpty())
        desk.memberLoaded(atDesk, 1, kToday);
    // The state before the question, which answering must restore.
    const DeskRules::State before = desk.state();
    // Opens a question about copy 1003, lent to 102 and due three days ago; the last argument is
    // the member id that the same number also names, if any.
    desk.askReturn(1003, "102", kToday.addDays(-3), kToday, alsoMember);
    QCOMPARE(desk.state(), DeskRules::State::QuestionOpen);
    const DeskOutcome o = desk.answer(yes);
    QCOMPARE(o.step, step);
    QCOMPARE(o.member, who);
    QCOMPARE(o.accession, accession);
    QCOMPARE(desk.state(), before);
    // The question is answered once.
    QCOMPARE(desk.answer(true).step, DeskStep::Nothing);
}

void TestDeskRules::question_data()
{
    QTest::addColumn<int>("dueInDays");
    QTest::addColumn<QString>("borrower");
    QTest::addColumn<int>("grace");
    QTest::addColumn<QString>("text");
    // The question counts the days from the due date to today and charges Rs 1 per late day. With
    // graceDays 3, being 2 days late costs nothing, and a borrower other than the member at the
    // desk is named in brackets.
    QTest::newRow("3 days late") << -3 << "101" << 0 << "Return 1003 \u2014 3 days late, fee Rs 3?";
    QTest::newRow("a day late") << -1 << "101" << 0 << "Return 1003 \u2014 1 day late, fee Rs 1?";
    QTest::newRow("on time") << 0 << "101" << 0 << "Return 1003 \u2014 not late, no fee?";
    QTest::newRow("late within the grace") << -2 << "101" << 3 << "Return 1003 \u2014 2 days late, no fee?";
    QTest::newRow("another member's book") << -3 << "102" << 0 << "Return 1003 (member 102) \u2014 3 days late, fee Rs 3?";
}

void TestDeskRules::question()
{
    QFETCH(int, dueInDays);
    QFETCH(QString, borrower);
    QFETCH(int, grace);
    QFETCH(QString, text);
    DeskRules desk;
    LoanRules rules;
    rules.graceDays = grace;
    desk.setRules(rules);
    desk.memberLoaded("101", 1, kToday);
    QCOMPARE(desk.askReturn(1003, borrower, kToday.addDays(dueInDays), kToday).message, text);
}

void TestDeskRules::datesShownAreDatesWritten()
{
    DeskRules desk;
    LoanRules rules;
    // Non-default rules, so the shown due date must come from LoanRules::dueDate and not from a
    // fixed week.
    rules.loanDays = 14;
    rules.closedWeekdays = {7}; // Sundays closed
    desk.setRules(rules);
    desk.memberLoaded("101", 2, kToday);
    QCOMPARE(desk.issueDate(), kToday);
    QCOMPARE(desk.dueDate(), rules.dueDate(kToday));
    // A changed issue date moves the due date at once, by the same rules.
    const QDate back(2026, 3, 1);
    desk.setIssueDate(back);
    QCOMPARE(desk.dueDate(), rules.dueDate(back));
    // A past issue date with its computed due date is accepted.
    QVERIFY(desk.datesRefusal(kToday).isEmpty());
    // A due date set after it stays.
    desk.setDueDate(QDate(2026, 3, 20));
    QCOMPARE(desk.dueDate(), QDate(2026, 3, 20));
    // A hand-set due date earlier than the issue date is refused.
    desk.setDueDate(back.addDays(-1));
    QCOMPARE(desk.datesRefusal(kToday), QStringLiteral("The due date cannot be before the issue date."));
    // An issue date after the today passed in is refused.
    desk.setIssueDate(kToday.addDays(1));
    QCOMPARE(desk.datesRefusal(kToday), QStringLiteral("The issue date cannot be after today."));
}

void TestDeskRules::eachMemberStartsFromToday()
{
    DeskRules desk;
    desk.memberLoaded("101", 2, kToday);
    // Sets an issue date by hand for member 101.
    desk.setIssueDate(QDate(2026, 3, 1));
    // The same member read again keeps the dates being worked on.
    desk.memberLoaded("101", 1, kToday);
    QCOMPARE(desk.issueDate(), QDate(2026, 3, 1));
    // The next member starts from today, with or without a Cancel between.
    desk.memberLoaded("102", 2, kToday);
    QCOMPARE(desk.issueDate(), kToday);
    // The default rules give a seven-day loan.
    QCOMPARE(desk.dueDate(), kToday.addDays(7));
    desk.setIssueDate(QDate(2026, 3, 1));
    // memberCleared, which a Cancel calls, also resets the dates and empties the desk.
    desk.memberCleared(kToday);
    QCOMPARE(desk.issueDate(), kToday);
    QCOMPARE(desk.state(), DeskRules::State::NoMember);
}

void TestDeskRules::datesFollowMidnightOnlyWhenLeftAlone()
{
    DeskRules desk;
    desk.memberLoaded("101", 2, kToday);
    const QDate next = kToday.addDays(1);
    // Dates left alone move with the day: followToday reports true and shifts both by one day.
    QVERIFY(desk.followToday(next));
    QCOMPARE(desk.issueDate(), next);
    QCOMPARE(desk.dueDate(), next.addDays(7));
    // A date the operator set is kept.
    desk.setIssueDate(kToday);
    // Setting the issue date, even to today's value, marks it as set, so later days leave it alone
    // and followToday reports false.
    QVERIFY(!desk.followToday(next.addDays(1)));
    QCOMPARE(desk.issueDate(), kToday);
    // A due date set by hand stays while the issue date follows the day.
    desk.memberCleared(kToday);
    // memberCleared forgot the hand-set issue date, so now only the due date is set by hand.
    desk.setDueDate(kToday.addDays(10));
    QVERIFY(desk.followToday(next));
    QCOMPARE(desk.issueDate(), next);
    QCOMPARE(desk.dueDate(), kToday.addDays(10));
}

void TestDeskRules::issueOnScanStartsOff()
{
    DeskRules desk;
    // Issue on scan is off on a new desk, so a scanned copy is only shown until it is turned on.
    QVERIFY(!desk.issueOnScan());
    desk.memberLoaded("101", 2, kToday);
    QCOMPARE(desk.entered("12", DeskBox::Accession, Keying::Scanned, copy(u'I')).step, DeskStep::ShowBook);
    desk.setIssueOnScan(true);
    QCOMPARE(desk.entered("12", DeskBox::Accession, Keying::Scanned, copy(u'I')).step, DeskStep::IssueBook);
}

void TestDeskRules::returnButtonAsksOnlyForAFee_data()
{
    QTest::addColumn<int>("dueInDays");
    QTest::addColumn<DeskStep>("step");
    // Return on a copy that is on time returns it at once; a late copy first asks, naming the fee,
    // and a yes then returns it.
    QTest::newRow("on time: the button is enough") << 0 << DeskStep::ReturnCopy;
    QTest::newRow("late: the fee is named first") << -2 << DeskStep::AskReturn;
}

void TestDeskRules::returnButtonAsksOnlyForAFee()
{
    QFETCH(int, dueInDays);
    QFETCH(DeskStep, step);
    DeskRules desk;
    desk.memberLoaded("101", 1, kToday);
    const DeskOutcome o = desk.returnPicked(1002, kToday.addDays(dueInDays), kToday);
    QCOMPARE(o.step, step);
    // returnPicked takes no borrower, so the outcome names the member at the desk.
    QCOMPARE(o.member, QStringLiteral("101"));
    QCOMPARE(o.accession, 1002LL);
    if (step == DeskStep::AskReturn) {
        QCOMPARE(o.message, QStringLiteral("Return 1002 \u2014 2 days late, fee Rs 2?"));
        QCOMPARE(desk.answer(true).step, DeskStep::ReturnCopy);
    }
}

QTEST_GUILESS_MAIN(TestDeskRules)
#include "tst_deskrules.moc"
