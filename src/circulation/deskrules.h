#pragma once

#include "data/loanrules.h"

#include <QDate>
#include <QString>

#include <optional>

// The issue and return desk's decisions, kept free of windows so that a
// day at the desk can be played as a script of scans and answers. The
// window reads the library, hands the facts in, does the step it is given
// and tells the rules what became of it.

// What a scanned or typed text can be before the library is asked.
struct DeskText
{
    QString cardMember;                 // the member a printed card names
    std::optional<qlonglong> accession; // digits alone: perhaps a copy
    QString asMemberId;                 // the text as a typed or old card's member id
};
DeskText ReadDeskText(const QString &text);

// What the library holds under the text, read by the window.
struct DeskFacts
{
    bool member = false; // a member has the id (or the card's id)
    QString memberId;    // as stored
    bool copy = false;   // a copy has the accession number
    QChar status;        // I in the library, O out, L lost
    QString borrower;    // who holds a copy that is out
    QDate due;           // and when it is due back
};

// The box the text was entered in, and how: a scanner types a whole code
// in one burst, a person key by key.
enum class DeskBox { MemberId, Accession };
enum class Keying { Scanned, ByHand };

enum class DeskStep {
    Nothing,
    LoadMember, // member: the member to bring to the desk
    AskReturn,  // member: the borrower; accession; message: the question
    ShowBook,   // accession: a copy in the library, shown for the Issue button
    IssueBook,  // accession: lend it to the member at the desk now
    ReturnCopy, // accession from member: the answer to the question was Yes
    Refuse,     // message: said in the status line, with a beep
};

struct DeskOutcome
{
    DeskStep step = DeskStep::Nothing;
    QString member;
    qlonglong accession = 0;
    QString message;
};

inline const QString kNoMemberText = QStringLiteral(" NO MEMBER EXISTS ");
inline const QString kNoCardText = QStringLiteral("cards not available");
inline const QString kInvalidAccessionText = QStringLiteral("Invalid Accession No");
inline const QString kBookLostText = QStringLiteral("Book Lost");
inline const QString kBookIssuedText = QStringLiteral("Book is already Issued");

class DeskRules
{
public:
    enum class State { NoMember, MemberLoaded, BookLookedUp, QuestionOpen };

    State state() const;
    const QString &member() const { return m_member; }
    qint64 cardsFree() const { return m_cardsFree; }
    qlonglong bookShown() const { return m_book; }

    void setRules(const LoanRules &rules) { m_rules = rules; }
    const LoanRules &rules() const { return m_rules; }

    // Off whenever a desk opens: a tick left from another day or another
    // user would lend a book the operator only meant to look at.
    bool issueOnScan() const { return m_issueOnScan; }
    void setIssueOnScan(bool on) { m_issueOnScan = on; }

    // What the text entered means at the desk now.
    DeskOutcome entered(const QString &text, DeskBox box, Keying how, const DeskFacts &facts) const;

    // A member came to the desk: the dates start from today.
    void memberLoaded(const QString &memberId, qint64 cardsFree, const QDate &today);
    // The member's free cards read again, after an issue or a return.
    void memberRefreshed(qint64 cardsFree) { m_cardsFree = cardsFree; }
    void memberCleared(const QDate &today);
    void bookShownAt(qlonglong accession);
    void bookCleared();

    // The question of a return, naming the copy, its borrower and the fee;
    // Yes returns that copy from that member and nothing else. On No a
    // number scanned into Member Id that is also a member id (an old card)
    // brings that member to the desk.
    DeskOutcome askReturn(qlonglong accession, const QString &borrower, const QDate &due, const QDate &today,
                          const QString &alsoMember = {});
    DeskOutcome answer(bool yes);
    // The Return Book button on a loan picked in the grid: a fee is named
    // in the question first; a return without one needs none beyond the
    // button.
    DeskOutcome returnPicked(qlonglong accession, const QDate &due, const QDate &today);
    // The fee a return today would take, by the library's rules.
    int feeOn(const QDate &due, const QDate &today) const { return m_rules.lateFee(due, today); }

    // The dates shown are the dates written. A changed issue date moves the
    // due date by the loan period at once; a due date may then be set.
    QDate issueDate() const { return m_issued; }
    QDate dueDate() const { return m_due; }
    void setIssueDate(const QDate &issued);
    void setDueDate(const QDate &due) { m_due = due; }
    // A desk left open past midnight: dates still as offered follow the
    // day. True when they moved.
    bool followToday(const QDate &today);
    // Why the dates cannot be lent on; empty when they can.
    QString datesRefusal(const QDate &today) const;

private:
    void offerDates(const QDate &today);

    QString m_member;
    qint64 m_cardsFree = 0;
    qlonglong m_book = 0;
    bool m_issueOnScan = false;
    LoanRules m_rules;
    QDate m_issued;
    QDate m_due;
    QDate m_offeredIssue;
    QDate m_offeredDue;

    struct Question
    {
        qlonglong accession = 0;
        QString borrower;
        QString alsoMember;
    };
    std::optional<Question> m_question;
};

// Why a copy looked up is not lent: missing, lost, or out already.
QString UnlendableCopyText(bool exists, const QString &status);

// "Return 1003 — 3 days late, fee Rs 6?"; the borrower is named when the
// book is not the loans of the member at the desk.
QString ReturnQuestion(qlonglong accession, const QString &borrower, const QString &atDesk, int daysLate, int fee);
