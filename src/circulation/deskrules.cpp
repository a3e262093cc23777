/*
 * Decides what a scanned or typed text means at the issue and return desk. It keeps the desk's
 * state: the member at the desk, their free cards, the book shown, the offered and shown dates,
 * and any open return question. The window reads the library into DeskFacts, calls entered(),
 * carries out the DeskOutcome it gets, and reports back through memberLoaded, bookShownAt and
 * similar calls. askReturn opens a question that answer() closes. Issue and due dates are kept
 * both as offered and as shown, so followToday can move only the dates nobody changed.
 */
#include "circulation/deskrules.h"

#include "data/scancodes.h"

DeskText ReadDeskText(const QString &text)
{
    DeskText t;
    const QString s = text.trimmed();
    // A card payload wins outright. When MemberOfCardPayload names a member, no accession or
    // member id is read from the text.
    t.cardMember = MemberOfCardPayload(s);
    if (!t.cardMember.isEmpty())
        return t;
    t.asMemberId = s;
    // Only ASCII digits count, so digits of other scripts that isDigit accepts make no accession,
    // and an empty text is no number. Examples: "0012" gives accession 12, "12a" gives none, and
    // "0" gives none because n must be positive.
    bool digits = !s.isEmpty();
    for (const QChar c : s)
        digits = digits && c.isDigit() && c.unicode() < 128;
    bool ok = false;
    const qlonglong n = s.toLongLong(&ok);
    if (digits && ok && n > 0)
        t.accession = n;
    return t;
}

DeskRules::State DeskRules::state() const
{
    // An open question outranks everything. After it comes whether a member is at the desk, and
    // then whether a book is shown.
    if (m_question)
        return State::QuestionOpen;
    if (m_member.isEmpty())
        return State::NoMember;
    return m_book ? State::BookLookedUp : State::MemberLoaded;
}

DeskOutcome DeskRules::entered(const QString &text, DeskBox box, Keying how, const DeskFacts &facts) const
{
    auto outcome = [](DeskStep step, const QString &member = {}, qlonglong accession = 0, const QString &message = {}) {
        return DeskOutcome{step, member, accession, message};
    };
    const DeskText t = ReadDeskText(text);
    // A printed card always means its member, whichever box it was scanned into. It is refused
    // only when the library has no such member.
    if (!t.cardMember.isEmpty())
        return facts.member ? outcome(DeskStep::LoadMember, facts.memberId) : outcome(DeskStep::Refuse, {}, 0, kNoMemberText);

    // out holds only when the text names a copy the library records as O and a borrower was found.
    // Only then can a scan offer a return.
    const bool out = t.accession && facts.copy && facts.status == QLatin1Char('O') && !facts.borrower.isEmpty();
    if (box == DeskBox::MemberId) {
        // A person typing an id means a member; a scanner's burst is a book
        // first when that book is out, since cards now carry their prefix.
        if (facts.member && (how == Keying::ByHand || !out))
            return outcome(DeskStep::LoadMember, facts.memberId);
        if (out)
            return outcome(DeskStep::AskReturn, facts.borrower, *t.accession);
        // A copy in the library, scanned into the member box, is handled only when a member is at
        // the desk. It is lent when issue on scan is ticked and a card is free; otherwise it is
        // only shown.
        if (t.accession && facts.copy && facts.status == QLatin1Char('I') && !m_member.isEmpty())
            return m_issueOnScan && m_cardsFree > 0 ? outcome(DeskStep::IssueBook, {}, *t.accession)
                                                    : outcome(DeskStep::ShowBook, {}, *t.accession);
        if (t.accession && facts.copy && facts.status == QLatin1Char('I'))
            return outcome(DeskStep::Refuse, {}, 0,
                           QStringLiteral("Book %1 is in the library: bring the member to the desk first").arg(*t.accession));
        return outcome(DeskStep::Refuse, {}, 0, kNoMemberText);
    }

    // From here on, the text was entered in the accession box, and a text that is no copy is
    // refused as an invalid accession.
    if (!t.accession || !facts.copy)
        return outcome(DeskStep::Refuse, {}, 0, kInvalidAccessionText);
    if (facts.status == QLatin1Char('L'))
        return outcome(DeskStep::Refuse, {}, 0, kBookLostText);
    if (out)
        return outcome(DeskStep::AskReturn, facts.borrower, *t.accession);
    // An O copy whose borrower could not be found, or any status other than I, O or L, is refused
    // as already issued.
    if (facts.status != QLatin1Char('I'))
        return outcome(DeskStep::Refuse, {}, 0, kBookIssuedText);
    // A book handed over before the member waits for one.
    if (m_member.isEmpty())
        return outcome(DeskStep::ShowBook, {}, *t.accession);
    // Free cards are checked before the tick, so a member with none is refused even with issue on
    // scan off.
    if (m_cardsFree < 1)
        return outcome(DeskStep::Refuse, {}, 0, kNoCardText);
    return m_issueOnScan ? outcome(DeskStep::IssueBook, {}, *t.accession) : outcome(DeskStep::ShowBook, {}, *t.accession);
}

void DeskRules::memberLoaded(const QString &memberId, qint64 cardsFree, const QDate &today)
{
    // Dates are offered afresh for a different member (case ignored), or when none were ever
    // offered. The same member loaded again keeps dates the operator set.
    if (memberId.compare(m_member, Qt::CaseInsensitive) != 0 || !m_issued.isValid())
        offerDates(today);
    m_member = memberId;
    m_cardsFree = cardsFree;
}

void DeskRules::memberCleared(const QDate &today)
{
    m_member.clear();
    m_cardsFree = 0;
    m_book = 0;
    // The open question is dropped, so an answer() arriving later returns Nothing.
    m_question.reset();
    offerDates(today);
}

void DeskRules::bookShownAt(qlonglong accession)
{
    m_book = accession;
}

void DeskRules::bookCleared()
{
    m_book = 0;
}

DeskOutcome DeskRules::askReturn(qlonglong accession, const QString &borrower, const QDate &due, const QDate &today,
                                 const QString &alsoMember)
{
    // The question is stored first, so answer() acts on exactly this copy and borrower, whatever
    // happens to the desk meanwhile.
    m_question = Question{accession, borrower, alsoMember};
    // Late days as the rules count them, closed days left out where they do
    // not count.
    const int late = due.isValid() && due < today ? m_rules.lateDays(due, today) : 0;
    // The fee comes from lateFee itself, which is asked even when the late days are 0, so the two
    // can disagree only as the rules decide.
    return {DeskStep::AskReturn, borrower, accession,
            ReturnQuestion(accession, borrower, m_member, late, m_rules.lateFee(due, today))};
}

DeskOutcome DeskRules::answer(bool yes)
{
    if (!m_question)
        return {};
    // The question is copied before the reset, so it is closed whichever way it is answered.
    const Question q = *m_question;
    m_question.reset();
    if (yes)
        return {DeskStep::ReturnCopy, q.borrower, q.accession, {}};
    // On No, a scanned number that was also a member id brings that member to the desk instead.
    if (!q.alsoMember.isEmpty())
        return {DeskStep::LoadMember, q.alsoMember, 0, {}};
    return {};
}

DeskOutcome DeskRules::returnPicked(qlonglong accession, const QDate &due, const QDate &today)
{
    // A fee means the operator must confirm in a question. A return with none goes straight to
    // ReturnCopy for the member at the desk.
    if (m_rules.lateFee(due, today) > 0)
        return askReturn(accession, m_member, due, today);
    return {DeskStep::ReturnCopy, m_member, accession, {}};
}

void DeskRules::offerDates(const QDate &today)
{
    // The shown and offered dates start equal. followToday compares them to tell untouched dates
    // from dates the operator edited.
    m_issued = m_offeredIssue = today;
    m_due = m_offeredDue = m_rules.dueDate(today);
}

void DeskRules::setIssueDate(const QDate &issued)
{
    // Setting the same issue date again leaves the due date alone, so a due date set by hand
    // survives.
    if (issued == m_issued)
        return;
    m_issued = issued;
    m_due = m_rules.dueDate(issued);
}

bool DeskRules::followToday(const QDate &today)
{
    // Only an untouched issue date that is not already today moves, and the due date moves only if
    // it is still the one offered. Example: offered day 1 with due day 8, and the operator set due
    // day 10; past midnight the issue becomes day 2 and the due date stays day 10.
    if (m_issued != m_offeredIssue || m_issued == today)
        return false;
    const bool dueOffered = m_due == m_offeredDue;
    m_issued = m_offeredIssue = today;
    if (dueOffered)
        m_due = m_offeredDue = m_rules.dueDate(today);
    return true;
}

QString DeskRules::datesRefusal(const QDate &today) const
{
    // The checks run in this order, so an issue date after today is reported even when the due
    // date is also wrong.
    if (m_issued > today)
        return QStringLiteral("The issue date cannot be after today.");
    if (m_due < m_issued)
        return QStringLiteral("The due date cannot be before the issue date.");
    return QString();
}

QString UnlendableCopyText(bool exists, const QString &status)
{
    if (!exists)
        return kInvalidAccessionText;
    // After trimming, an L in either case means lost; any other status is reported as already
    // issued.
    return status.trimmed().compare(QLatin1String("L"), Qt::CaseInsensitive) == 0 ? kBookLostText : kBookIssuedText;
}

QString ReturnQuestion(qlonglong accession, const QString &borrower, const QString &atDesk, int daysLate, int fee)
{
    // The borrower is named only when they differ (case ignored) from the member at the desk.
    const QString whose = borrower.compare(atDesk, Qt::CaseInsensitive) == 0
                              ? QString()
                              : QStringLiteral(" (member %1)").arg(borrower);
    QString how;
    // Examples: 3 days late with fee 6 gives "3 days late, fee Rs 6". Late with fee 0 says no fee.
    // A single day drops the plural s.
    if (daysLate <= 0)
        how = QStringLiteral("not late, no fee");
    else if (fee > 0)
        how = QStringLiteral("%1 day%2 late, fee Rs %3").arg(daysLate).arg(daysLate == 1 ? "" : "s").arg(fee);
    else
        how = QStringLiteral("%1 day%2 late, no fee").arg(daysLate).arg(daysLate == 1 ? "" : "s");
    // The two-argument arg fills %2 and %3 in one pass, so a % inside the borrower's id is never
    // taken for a placeholder.
    return QStringLiteral("Return %1%2 \u2014 %3?").arg(accession).arg(whose, how);
}
