/*
 * Fills an empty library database with random but consistent sample data, and sets up a demo home
 * holding a registry and one such library. GenerateSampleLibrary draws every value from one seeded
 * QRandomGenerator. Inside one transaction it writes, in order, the masters, titles, vendors,
 * copies and almirahs, members and cards, loans, lost copies, bookings, receipts and the library's
 * own details. BatchInsert groups those rows into multi-row inserts, and all batches record their
 * first error in one shared text. The transaction is committed only when that text stays empty.
 * PrepareDemoHome copies the registry file to Library1.mdb, generates the sample into it and lists
 * it in both databases, removing the file again on failure.
 */
#include "shell/samplelibrary.h"

#include "data/schema.h"

#include "data/database.h"
#include "data/globals.h"
#include "data/recordset.h"
#include "hindi/devlys.h"
#include "hindi/hindisort.h"
#include "shell/apphome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QVariantList>

#include <algorithm>

bool SampleSize::fromName(const QString &name, SampleSize *out)
{
    // Trimming and lower-casing make " Medium " match; an unknown name returns false and leaves
    // *out untouched.
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("small"))
        *out = small();
    else if (n == QLatin1String("medium"))
        *out = medium();
    else if (n == QLatin1String("large"))
        *out = large();
    else
        return false;
    return true;
}

namespace {

// Word pools for the random names; every value taken from them reaches the database through the ?
// markers, so D'SOUZA's quote never enters statement text.
const char *const kFirstNames[] = {
    "AARAV", "ADITI", "AMIT", "ANANYA", "ANIL", "ANJALI", "ARJUN", "ASHA", "DEEPAK", "DIVYA", "GAURAV",
    "GEETA", "HARISH", "ISHAAN", "JYOTI", "KAVITA", "KIRAN", "LAKSHMI", "MANISH", "MEERA", "MOHAN", "NEHA",
    "NIKHIL", "POOJA", "PRAKASH", "PRIYA", "RAHUL", "RAJESH", "RAMESH", "RANI", "RAVI", "REKHA", "ROHIT",
    "SANJAY", "SARITA", "SEEMA", "SHANKAR", "SHREYA", "SUNIL", "SUNITA", "SURESH", "TANVI", "USHA",
    "VIJAY", "VIKRAM", "VINOD", "YASH", "ZOYA", "FARHAN", "IMRAN", "GURPREET", "HARPREET", "JOSEPH", "MARY",
};
const char *const kLastNames[] = {
    "SHARMA", "VERMA", "GUPTA", "SINGH", "KUMAR", "AGARWAL", "JAIN", "MEHTA", "SHAH", "PATEL", "DESAI",
    "JOSHI", "KULKARNI", "DESHPANDE", "IYER", "NAIR", "MENON", "PILLAI", "REDDY", "RAO", "NAIDU", "BOSE",
    "BANERJEE", "CHATTERJEE", "MUKHERJEE", "DAS", "GHOSH", "SEN", "CHAUHAN", "RATHORE", "YADAV", "MISHRA",
    "TIWARI", "PANDEY", "DUBEY", "SAXENA", "SRIVASTAVA", "KHAN", "ANSARI", "QURESHI", "GILL", "SANDHU",
    "FERNANDES", "D'SOUZA",
};
// Keeps a city with its own state, so vendor and member addresses agree.
struct Place
{
    const char *city;
    const char *state;
};
const Place kPlaces[] = {
    {"JAIPUR", "RAJASTHAN"},      {"JODHPUR", "RAJASTHAN"},      {"UDAIPUR", "RAJASTHAN"},
    {"LUCKNOW", "UTTAR PRADESH"}, {"KANPUR", "UTTAR PRADESH"},   {"VARANASI", "UTTAR PRADESH"},
    {"BHOPAL", "MADHYA PRADESH"}, {"INDORE", "MADHYA PRADESH"},  {"PATNA", "BIHAR"},
    {"GAYA", "BIHAR"},            {"DEHRADUN", "UTTARAKHAND"},   {"SHIMLA", "HIMACHAL PRADESH"},
    {"CHANDIGARH", "PUNJAB"},     {"AMRITSAR", "PUNJAB"},        {"GURUGRAM", "HARYANA"},
    {"NEW DELHI", "DELHI"},       {"AHMEDABAD", "GUJARAT"},      {"SURAT", "GUJARAT"},
    {"MUMBAI", "MAHARASHTRA"},    {"PUNE", "MAHARASHTRA"},       {"NAGPUR", "MAHARASHTRA"},
    {"BENGALURU", "KARNATAKA"},   {"MYSURU", "KARNATAKA"},       {"CHENNAI", "TAMIL NADU"},
    {"MADURAI", "TAMIL NADU"},    {"KOCHI", "KERALA"},           {"HYDERABAD", "TELANGANA"},
    {"KOLKATA", "WEST BENGAL"},   {"BHUBANESWAR", "ODISHA"},     {"RANCHI", "JHARKHAND"},
    {"RAIPUR", "CHHATTISGARH"},   {"GUWAHATI", "ASSAM"},
};
const char *const kStreets[] = {"MG ROAD", "STATION ROAD", "GANDHI NAGAR", "CIVIL LINES", "NEHRU MARG",
                                "SUBHASH CHOWK", "RAJ NAGAR", "SHASTRI NAGAR", "MALL ROAD", "TILAK PATH"};
const char *const kSubjects[] = {"FICTION", "HISTORY", "SCIENCE", "MATHEMATICS", "POETRY", "BIOGRAPHY",
                                 "RELIGION", "PHILOSOPHY", "GEOGRAPHY", "ECONOMICS", "POLITICS", "CHILDREN",
                                 "COOKERY", "HEALTH", "TRAVEL", "LAW", "COMPUTERS", "ART", "MUSIC", "SPORTS"};
const char *const kPublisherWords[] = {"RUPA", "RAJKAMAL", "VANI", "BHARATIYA", "SAHITYA", "NATIONAL",
                                       "ORIENT", "LOKBHARTI", "PRABHAT", "HIND", "GYAN", "SARASWATI",
                                       "NAVJIVAN", "KITAB", "PUSTAK", "VIDYA"};
const char *const kPublisherKinds[] = {"PRAKASHAN", "PUBLICATIONS", "BOOK DEPOT", "PRESS", "PUBLISHERS",
                                       "KITAB GHAR"};
const char *const kTitleWords[] = {"THE", "RIVER", "MONSOON", "CITY", "GARDEN", "STORY", "OF", "INDIA",
                                   "LIGHT", "NIGHT", "VILLAGE", "TRAIN", "SONG", "SECRET", "KING", "QUEEN",
                                   "MOUNTAIN", "HISTORY", "SCIENCE", "LIFE", "HOUSE", "JOURNEY", "FREEDOM",
                                   "DREAMS", "TALES", "WORLD", "MIND", "SILENCE", "FIRE", "RAIN", "SEA",
                                   "GUIDE", "ESSAYS", "LESSONS", "MODERN", "ANCIENT", "GOLDEN", "LAST"};
// Unicode Devanagari words; stored converted to the DevLys encoding.
const char16_t *const kHindiWords[] = {
    u"कहानी", u"गोदान", u"नदी", u"गाँव", u"शहर", u"प्रेम", u"सपने", u"रात", u"सुबह", u"भारत", u"इतिहास",
    u"विज्ञान", u"कविता", u"संग्रह", u"जीवन", u"यात्रा", u"घर", u"आकाश", u"धरती", u"मन", u"बारिश",
    u"राजा", u"रानी", u"बच्चे", u"दोस्त", u"पहाड़", u"समुद्र", u"किताब", u"रोशनी", u"आज़ादी",
};
const char *const kVendorWords[] = {"SHARMA", "GUPTA", "NATIONAL", "MODERN", "NEW", "STUDENT", "CITY",
                                    "UNIVERSAL", "INDIA", "GANGA"};
const char *const kVendorKinds[] = {"BOOK HOUSE", "BOOK STALL", "BOOK AGENCY", "BOOK DEPOT", "BOOKSELLERS"};
const char *const kMemberTitles[] = {"MR.", "MS.", "DR.", "ER."};

// Array length as an int, used as the bound of pick.
template <typename T, std::size_t N>
constexpr int count(const T (&)[N])
{
    return int(N);
}

// Rows go in as multi-row inserts: one statement per batch keeps a large
// library quick without leaving the shared statement routine.
class BatchInsert
{
public:
    // Rows per statement is 600 / columns, at least 1: 300 rows for 2 columns, 46 for 13, 35 for
    // 17, so a statement carries at most about 600 bound values.
    BatchInsert(const QString &connection, const QString &head, int columns, QString *error)
        : m_connection(connection), m_head(head), m_columns(columns), m_error(error)
    {
        m_perStatement = std::max(1, 600 / columns);
    }
    // Writes whatever rows are still pending when the batch leaves its scope; an error there
    // reaches only the shared error text.
    ~BatchInsert() { flush(); }

    // The row must hold exactly `columns` values, or the values will not line up with the markers;
    // once a flush has failed, later flushes write nothing and add keeps returning false.
    bool add(const QVariantList &row)
    {
        m_values += row;
        ++m_rows;
        if (m_rows >= m_perStatement)
            return flush();
        return m_ok;
    }
    bool flush()
    {
        if (m_rows == 0 || !m_ok)
            return m_ok;
        // One row group: with 2 columns "(?,?," is chopped to "(?,?" and closed to "(?,?)".
        QString one = QStringLiteral("(") + QStringLiteral("?,").repeated(m_columns);
        one.chop(1);
        one += QLatin1Char(')');
        QString sql = m_head + QStringLiteral(" values ");
        // Each group costs its own length plus one comma.
        sql.reserve(sql.size() + m_rows * (one.size() + 1));
        for (int i = 0; i < m_rows; ++i) {
            if (i)
                sql += QLatin1Char(',');
            sql += one;
        }
        const DbResult r = Db::exec(sql, m_values, m_connection);
        m_values.clear();
        m_rows = 0;
        if (!r.ok) {
            m_ok = false;
            // Several batches share one error text, so only the first failure is kept.
            if (m_error && m_error->isEmpty())
                *m_error = r.error;
        }
        return m_ok;
    }
    bool ok() const { return m_ok; }

private:
    QString m_connection;
    QString m_head;
    int m_columns;
    // Not owned and may be null.
    QString *m_error;
    int m_perStatement = 1;
    int m_rows = 0;
    QVariantList m_values;
    bool m_ok = true;
};

// Kept in memory so copies and bookings reuse the title's author, publisher, subject (an index
// into kSubjects) and the name as stored.
struct Title
{
    int id;
    bool english;
    int authorId;
    int publisherId;
    int subject;
    QString name;
};

struct Member
{
    int cardsIssued = 0;
    int cardsReturned = 0;
    int cardsLost = 0;
    int openLoans = 0;
    // Cards still able to take a loan: 3 issued, 1 returned, 0 lost and 1 open loan leave 1.
    int free() const { return cardsIssued - cardsReturned - cardsLost - openLoans; }
};

} // namespace

bool GenerateSampleLibrary(const QString &conn, const SampleSize &size, QString *error, quint32 seed,
                           const QDate &today)
{
    if (error)
        error->clear();
    QString err;
    QRandomGenerator rng(seed);
    // pick(n) is uniform in 0..n-1, with n below 1 taken as 1 so pick(0) gives 0; chance(p) holds
    // with probability p/100.
    auto pick = [&](int n) { return int(rng.bounded(quint32(std::max(1, n)))); };
    auto chance = [&](int percent) { return pick(100) < percent; };

    const int copies = std::max(1, size.copies);
    const int memberCount = std::max(1, size.members);
    // Master ids are 16-bit: keep every master table below 32,768 rows.
    const int titleCount = std::clamp(copies / 3, 1, 30000);
    const int authorCount = std::clamp(titleCount / 4, 1, 8000);
    const int publisherCount = std::clamp(titleCount / 40, 1, 400);
    const int vendorCount = std::clamp(copies / 2000, 3, 40);

    DbTransaction tx(conn);
    if (!tx.isActive()) {
        if (error)
            *error = QStringLiteral("cannot start a transaction");
        return false;
    }
    // The money that changed hands, receipted as the desk would have done.
    struct Paid
    {
        QDate day;
        QString member;
        const char *kind;
        qint64 paise;
        int accession;
        QDate issued;
    };
    // Money events gathered across the steps below, written as receipts only at the end.
    std::vector<Paid> paid;

    {
        BatchInsert subjects(conn, QStringLiteral("insert into subjects (Subid,subname)"), 2, &err);
        // Subject ids run 1..N, so id k is kSubjects[k - 1].
        for (int i = 0; i < count(kSubjects); ++i)
            subjects.add({i + 1, QString::fromLatin1(kSubjects[i])});

        BatchInsert authors(conn, QStringLiteral("insert into author (authorid,name)"), 2, &err);
        QSet<QString> seen;
        for (int i = 1; i <= authorCount; ++i) {
            QString name = QStringLiteral("%1 %2").arg(QLatin1String(kFirstNames[pick(count(kFirstNames))]),
                                                       QLatin1String(kLastNames[pick(count(kLastNames))]));
            // A repeated name gets its loop number, so a second "AMIT SHARMA" drawn at i = 17
            // becomes "AMIT SHARMA 17".
            if (seen.contains(name))
                name += QStringLiteral(" %1").arg(i);
            seen.insert(name);
            authors.add({i, name});
        }

        BatchInsert publishers(conn, QStringLiteral("insert into publisher (publisherid,name)"), 2, &err);
        seen.clear();
        for (int i = 1; i <= publisherCount; ++i) {
            QString name = QStringLiteral("%1 %2").arg(QLatin1String(kPublisherWords[pick(count(kPublisherWords))]),
                                                       QLatin1String(kPublisherKinds[pick(count(kPublisherKinds))]));
            if (seen.contains(name))
                name += QStringLiteral(" %1").arg(i);
            seen.insert(name);
            publishers.add({i, name});
        }
    }

    // Titles: one in five is Hindi.
    QList<Title> titles;
    titles.reserve(titleCount);
    {
        BatchInsert out(conn, QStringLiteral("insert into booktitle (titleid,name,inenglish,sortkey)"), 4, &err);
        QSet<QString> seen;
        for (int i = 1; i <= titleCount; ++i) {
            // chance(20) makes one title in five Hindi; author and publisher ids are 1-based,
            // while the subject is a 0-based index.
            Title t{i, !chance(20), 1 + pick(authorCount), 1 + pick(publisherCount), pick(count(kSubjects)), {}};
            // Two to four words per title.
            const int words = 2 + pick(3);
            QStringList parts;
            for (int w = 0; w < words; ++w)
                parts << (t.english ? QString::fromLatin1(kTitleWords[pick(count(kTitleWords))])
                                    : QString::fromUtf16(kHindiWords[pick(count(kHindiWords))]));
            QString name = parts.join(QLatin1Char(' '));
            if (seen.contains(name))
                name += QStringLiteral(" %1").arg(i);
            seen.insert(name);
            // Repeats are checked on the Unicode form, but the name is stored in DevLys; only
            // Hindi titles get a sort key, built from the stored text, while English ones store
            // NULL.
            t.name = t.english ? name : Devlys::toLegacy(name);
            out.add({t.id, t.name, t.english, t.english ? QVariant() : QVariant(HindiSortKey(t.name))});
            titles.append(t);
        }
    }

    QStringList vendorNames;
    {
        BatchInsert out(conn, QStringLiteral("insert into vendors (libname,add1,add2,city,state,phone,contactperson)"),
                        7, &err);
        for (int i = 0; i < vendorCount; ++i) {
            const Place &p = kPlaces[pick(count(kPlaces))];
            // The word cycles every 10 vendors and the kind every 50, and the number keeps names
            // distinct: i = 12 gives "NATIONAL BOOK STALL 13".
            const QString name = QStringLiteral("%1 %2 %3")
                                     .arg(QLatin1String(kVendorWords[i % count(kVendorWords)]),
                                          QLatin1String(kVendorKinds[(i / count(kVendorWords)) % count(kVendorKinds)]))
                                     .arg(i + 1)
                                     .trimmed();
            vendorNames << name;
            // The phone is "9" followed by nine digits from 100000000 upward, giving a ten-digit
            // number.
            out.add({name, QStringLiteral("%1, %2").arg(1 + pick(200)).arg(QLatin1String(kStreets[pick(count(kStreets))])),
                     QString(), QLatin1String(p.city), QLatin1String(p.state),
                     QStringLiteral("9%1").arg(100000000 + pick(899999999)),
                     QStringLiteral("%1 %2").arg(QLatin1String(kFirstNames[pick(count(kFirstNames))]),
                                                 QLatin1String(kLastNames[pick(count(kLastNames))]))});
        }
    }

    // Copies: bought in bills of about fifty from one vendor on one day,
    // shelved 500 to an almirah.
    QList<int> copyTitle(copies + 1);
    {
        BatchInsert out(conn,
                        QStringLiteral("insert into book (accessionno,titleid,publisherid,authorid,subject,edition,price,"
                                       "inenglish,vendor,purchasedate,billno,almirahno,tagno)"),
                        13, &err);
        const int perAlmirah = 500;
        // Bills start eight years back, and their dates spread over the days up to a month before
        // today.
        QDate billDate = today.addYears(-8);
        const int days = std::max(1, int(billDate.daysTo(today.addMonths(-1))));
        const int bills = (copies + 49) / 50;
        QString vendor;
        int billNo = 0;
        for (int a = 1; a <= copies; ++a) {
            // A new bill, with a fresh vendor, starts at accessions 1, 51, 101, and so on.
            if ((a - 1) % 50 == 0) {
                ++billNo;
                vendor = vendorNames.at(pick(vendorNames.size()));
                // Bill k is dated days·k/bills after the start: with 120 copies there are 3 bills,
                // and bill 3 falls exactly a month before today.
                billDate = today.addYears(-8).addDays(qint64(days) * billNo / std::max(1, bills));
            }
            // Titles are drawn at random, so a title may have several copies or none.
            const Title &t = titles.at(pick(titles.size()));
            copyTitle[a] = t.id;
            // Edition 1..5 as text, price 50..545 in steps of 5, and 500 tags per almirah:
            // accession 501 is almirah A2, tag 1.
            out.add({a, t.id, t.publisherId, t.authorId, QString::fromLatin1(kSubjects[t.subject]),
                     QStringLiteral("%1").arg(1 + pick(5)), 50 + 5 * pick(100), t.english, vendor, billDate,
                     QStringLiteral("B%1").arg(billNo), QStringLiteral("A%1").arg((a - 1) / perAlmirah + 1),
                     (a - 1) % perAlmirah + 1});
        }
        // Writes the last copy rows before the almirah rows are started.
        out.flush();
        BatchInsert almirahs(conn, QStringLiteral("insert into almirah (almirahno,lasttagno)"), 2, &err);
        // One almirah row per 500 copies, with the number of tags used: 1200 copies give A1 500,
        // A2 500 and A3 200.
        for (int start = 1, n = 1; start <= copies; start += perAlmirah, ++n)
            almirahs.add({QStringLiteral("A%1").arg(n), std::min(perAlmirah, copies - start + 1)});
    }

    // Members and their cards.
    QList<Member> members(memberCount);
    for (Member &m : members) {
        // Each member has 1..4 cards; one in ten returned one card, and about one in thirty lost
        // one, but only when at least two unreturned cards remain.
        m.cardsIssued = 1 + pick(4);
        if (chance(10))
            m.cardsReturned = 1;
        if (chance(3) && m.cardsIssued - m.cardsReturned > 1)
            m.cardsLost = 1;
    }
    // Decide the open loans before writing members, so counters agree.
    QList<int> holder(copies + 1, -1); // member index holding the copy, -1 none
    // 'I' in, 'O' out, 'L' lost; slot 0 is unused because accessions start at 1.
    QList<char> status(copies + 1, 'I');
    {
        const int wanted = copies / 12;
        int placed = 0;
        // About one copy in twelve goes out; tries are capped at four times the target, so busy
        // copies and members with no free card cannot loop forever, and fewer loans may result.
        for (int tries = 0; placed < wanted && tries < wanted * 4; ++tries) {
            const int a = 1 + pick(copies);
            const int m = pick(memberCount);
            if (status[a] != 'I' || members[m].free() <= 0)
                continue;
            status[a] = 'O';
            holder[a] = m;
            ++members[m].openLoans;
            ++placed;
        }
        // About one copy in a hundred is lost.
        for (int i = 0; i < copies / 100; ++i) {
            const int a = 1 + pick(copies);
            // Only a copy that is in can become lost, so repeats and copies out make the lost
            // count slightly below copies / 100.
            if (status[a] == 'I')
                status[a] = 'L';
        }
    }
    {
        BatchInsert out(conn,
                        QStringLiteral("insert into libmember (MemberId,Deposit,Cardsissued,Remarks,name,CardsAvailable,"
                                       "IssueDt,address,city,state,phone,title,months,dob,refund,cardsreturned,cardslost)"),
                        17, &err);
        BatchInsert issued(conn, QStringLiteral("insert into cardsissued (memberid,cardsissued,issuedt,deposit)"), 4, &err);
        BatchInsert returned(conn, QStringLiteral("insert into cardsreturned (memberid,cardsreturned,returndt,refund)"), 4,
                             &err);
        for (int i = 0; i < memberCount; ++i) {
            const Member &m = members[i];
            // Member ids are text, starting at "101".
            const QString id = QString::number(101 + i);
            // Joining days run from 30 days to about six years before today.
            const QDate joined = today.addDays(-(30 + pick(365 * 6)));
            const int perCard = 100;
            const Place &p = kPlaces[pick(count(kPlaces))];
            const bool woman = chance(45);
            // One in twenty gets DR. or ER., otherwise MS. for women and MR. for men.
            const QString title = chance(5) ? QString::fromLatin1(kMemberTitles[2 + pick(2)])
                                            : QString::fromLatin1(kMemberTitles[woman ? 1 : 0]);
            // Deposit is 100 per card, and CardsAvailable is the free count left after the open
            // loans; months is 12, 24 or 36.
            out.add({id, m.cardsIssued * perCard, m.cardsIssued, chance(10) ? QStringLiteral("STUDENT") : QString(),
                     QStringLiteral("%1 %2").arg(QLatin1String(kFirstNames[pick(count(kFirstNames))]),
                                                 QLatin1String(kLastNames[pick(count(kLastNames))])),
                     m.free(), joined,
                     QStringLiteral("%1, %2").arg(1 + pick(300)).arg(QLatin1String(kStreets[pick(count(kStreets))])),
                     QLatin1String(p.city), QLatin1String(p.state), QStringLiteral("9%1").arg(100000000 + pick(899999999)),
                     title, 12 * (1 + pick(3)), today.addYears(-(12 + pick(60))).addDays(-pick(365)),
                     m.cardsReturned * perCard, m.cardsReturned, m.cardsLost});
            issued.add({id, m.cardsIssued, joined, m.cardsIssued * perCard});
            // Paise are rupees × 100, so 3 cards give 30000; refunds below are negative.
            paid.push_back({joined, id, "DEPOSIT", qint64(m.cardsIssued) * perCard * 100, 0, {}});
            if (m.cardsReturned) {
                // The refund falls between joining and the day before today.
                const QDate back = joined.addDays(pick(std::max<qint64>(1, joined.daysTo(today))));
                returned.add({id, m.cardsReturned, back, m.cardsReturned * perCard});
                paid.push_back({back, id, "REFUND", -qint64(m.cardsReturned) * perCard * 100, 0, {}});
            }
        }
    }

    // Loans: the open ones first (issued within the last three weeks, so some
    // are overdue), then past loans walking back in time per copy so that no
    // two loans of a copy overlap.
    {
        BatchInsert out(conn,
                        QStringLiteral("insert into bookissue (Accessionno,MemberId,Issuedt,Duedt,returnDt,latefee)"), 6,
                        &err);
        // For each copy, the latest day its next earlier loan may end; history is built walking
        // backwards from it.
        QList<QDate> cursor(copies + 1);
        int written = 0;
        for (int a = 1; a <= copies; ++a) {
            if (status[a] == 'O') {
                // Open loans were issued 0..20 days ago and fall due after 7 days, so those issued
                // more than a week ago are overdue; their return date and fee stay NULL.
                const QDate issue = today.addDays(-pick(21));
                out.add({a, QString::number(101 + holder[a]), issue, issue.addDays(7), QVariant(), QVariant()});
                cursor[a] = issue.addDays(-1);
                ++written;
            } else {
                // A copy that is not out starts its history 0..29 days back.
                cursor[a] = today.addDays(-pick(30));
            }
        }
        const QDate oldest = today.addYears(-8);
        // size.loans counts the open loans too; the loop ends early once every copy's history
        // reaches eight years back.
        for (; written < size.loans; ++written) {
            int a = 1 + pick(copies);
            if (cursor[a] < oldest) {
                // This copy's history is full; take the next one that has room.
                int step = 0;
                // Steps through later accessions, wrapping from the last to 1, for at most one
                // full round.
                while (cursor[a] < oldest && step++ < copies)
                    a = a % copies + 1;
                if (cursor[a] < oldest)
                    break;
            }
            const QDate back = cursor[a].addDays(-pick(10));
            // Most loans were kept 1..7 days; the other 15% were kept 8..27 days.
            const int kept = 1 + (chance(85) ? pick(7) : 7 + pick(20));
            const QDate issue = back.addDays(-kept);
            const QDate due = issue.addDays(7);
            // One unit per day late: issued on day 0, due on day 7 and back on day 10 gives 3,
            // receipted as 300 paise.
            const int fee = std::max<qint64>(0, due.daysTo(back));
            const QString member = QString::number(101 + pick(memberCount));
            out.add({a, member, issue, due, back, fee});
            if (fee > 0)
                paid.push_back({back, member, "LATEFEE", qint64(fee) * 100, a, issue});
            // The next earlier loan of this copy must end before this one was issued, so loans of
            // a copy never overlap.
            cursor[a] = issue.addDays(-1);
        }
    }

    {
        BatchInsert lost(conn, QStringLiteral("insert into booklost (accessionno,lostdate)"), 2, &err);
        for (int a = 1; a <= copies; ++a) {
            if (status[a] == 'L') {
                lost.add({a, today.addDays(-pick(365))});
            }
        }
        // Writes the lost rows before the update reads booklost.
        lost.flush();
        if (err.isEmpty()) {
            const DbResult r = Db::exec(QStringLiteral("update book set statusid = 'L' where accessionno in "
                                                       "(select accessionno from booklost)"),
                                        {}, conn);
            if (!r.ok)
                err = r.error;
        }
        QVariantList out;
        for (int a = 1; a <= copies; ++a) {
            if (status[a] == 'O')
                out << a;
        }
        // The copies out are marked in batches of bound numbers.
        for (int i = 0; i < out.size() && err.isEmpty(); i += 500) {
            const QVariantList part = out.mid(i, 500);
            QString marks = QStringLiteral("?,").repeated(part.size());
            marks.chop(1);
            const DbResult r = Db::exec(QStringLiteral("update book set statusid = 'O' where accessionno in (%1)").arg(marks),
                                        part, conn);
            if (!r.ok)
                err = r.error;
        }
    }

    {
        // Bookings: one member in ten asks for a title; a third were met.
        BatchInsert out(conn,
                        QStringLiteral("insert into advancedbooking (bookingid,bookingdate,memberid,title,publisher,"
                                       "author,subject,returndate)"),
                        8, &err);
        // At least one booking; ids run from 1, and only the title name is filled in, while
        // publisher and author stay empty.
        const int bookings = std::max(1, memberCount / 10);
        for (int i = 1; i <= bookings; ++i) {
            const Title &t = titles.at(pick(titles.size()));
            const QDate when = today.addDays(-pick(200));
            out.add({i, when, QString::number(101 + pick(memberCount)), t.name, QString(), QString(),
                     chance(50) ? QString::fromLatin1(kSubjects[t.subject]) : QString(),
                     chance(33) ? QVariant(when.addDays(1 + pick(30))) : QVariant()});
        }
    }

    // Runs only after loans are in place and nothing has failed, reporting through the same error
    // text.
    if (err.isEmpty())
        Schema::countTitleLoans(conn, &err);
    {
        // Numbered in the order of their days, as a desk would have.
        std::stable_sort(paid.begin(), paid.end(), [](const Paid &a, const Paid &b) { return a.day < b.day; });
        BatchInsert out(conn,
                        QStringLiteral("insert into receipt (receiptno,receiptdt,receipttime,operator,memberid,kind,"
                                       "paise,accessionno,loanissuedt)"),
                        9, &err);
        qint64 number = 0;
        for (const Paid &p : paid) {
            // Only late fees carry an accession and a loan issue date; deposits and refunds mark
            // theirs as 0 and an invalid date, stored as NULL.
            out.add({++number, p.day, QStringLiteral("10:00:00"), QStringLiteral("ADMIN"), p.member,
                     QLatin1String(p.kind), p.paise, p.accession ? QVariant(p.accession) : QVariant(),
                     p.issued.isValid() ? QVariant(p.issued) : QVariant()});
        }
        out.flush();
        if (err.isEmpty()) {
            // The desk's receipts follow the last one written here.
            DbResult r = Db::exec(QStringLiteral("delete from receiptcounter"), {}, conn);
            if (r.ok)
                r = Db::exec(QStringLiteral("insert into receiptcounter (lastno) values (?)"), {number}, conn);
            if (!r.ok)
                err = r.error;
        }
    }

    if (err.isEmpty()) {
        // The sample library's own name and address.
        const DbResult r = Db::exec(QStringLiteral("insert into libdtl (libname,add1,city,state,phone,contactperson) "
                                                   "values (?,?,?,?,?,?)"),
                                    {kSampleLibraryName, QStringLiteral("12, MALL ROAD"), QStringLiteral("SHIMLA"),
                                     QStringLiteral("HIMACHAL PRADESH"), QStringLiteral("0177 2650000"),
                                     QStringLiteral("THE LIBRARIAN")},
                                    conn);
        if (!r.ok)
            err = r.error;
    }
    // On any error the transaction is not committed and the first error is reported.
    if (!err.isEmpty()) {
        if (error)
            *error = err;
        return false;
    }
    if (!tx.commit()) {
        if (error)
            *error = QStringLiteral("the sample library could not be saved");
        return false;
    }
    return true;
}

bool PrepareDemoHome(const QString &home, const SampleSize &size, QString *error)
{
    // The home must be prepared first; its error is passed on as given.
    if (!PrepareHome(home, error))
        return false;
    const QString registry = QDir(home).absoluteFilePath(kRegistryFileName);
    const QString reg = QStringLiteral("demo-registry");
    if (!Db::open(reg, registry, error))
        return false;
    // Reads the libraries the registry lists on a named connection of its own.
    const Recordset listed = Db::query(QStringLiteral("select serialno from company"), {}, reg, error);
    // A failed read returns false; a registry that already lists a library returns true without
    // touching it; only an empty list goes on.
    if (listed.failed() || !listed.isEmpty()) {
        Db::close(reg);
        return !listed.failed();
    }
    // The registry is the template of every library.
    const QString file = QDir(home).absoluteFilePath(QStringLiteral("Library1.mdb"));
    // Any old Library1.mdb is replaced by a fresh copy of the registry file.
    QFile::remove(file);
    bool ok = QFile::copy(registry, file);
    if (!ok && error)
        *error = QStringLiteral("Cannot create %1").arg(QDir::toNativeSeparators(file));
    // Adds owner write permission, so the library can be written even when the copy came without
    // it.
    QFile::setPermissions(file, QFile::permissions(file) | QFile::WriteOwner);
    const QString lib = QStringLiteral("demo-library");
    const QString listRow = QStringLiteral("insert into company (serialno,companyname,databasepath,show,"
                                           "defaultcompany,lastuser) values (?,?,?,?,?,?)");
    // serialno 1, databasepath as the home directory rather than the file, shown and default, last
    // user ADMIN.
    const QVariantList listValues{1, kSampleLibraryName, QDir(home).absolutePath(), true, true,
                                  QStringLiteral("ADMIN")};
    // The trailing arguments of GenerateSampleLibrary are left at their defaults.
    if (ok)
        ok = Db::open(lib, file, error) && GenerateSampleLibrary(lib, size, error);
    // The library lists itself too, as a library added through the window
    // does; the main window takes an empty list for a first run.
    for (const QString &connection : {lib, reg}) {
        if (!ok)
            break;
        const DbResult r = Db::exec(listRow, listValues, connection);
        ok = r.ok;
        if (!ok && error)
            *error = r.error;
    }
    // Both connections are closed on every path from here on, and on failure the half-made library
    // file is deleted.
    Db::close(lib);
    Db::close(reg);
    if (!ok)
        QFile::remove(file);
    return ok;
}
