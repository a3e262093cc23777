/*
 * Turns overdue rows into reminder letters. LetterMembers groups report rows into one LetterMember
 * per member with that member's loans. fill substitutes member, library and loan values into an
 * HTML template, and PrintLetters lays all letters out as one A4 document, each letter starting
 * its own page. The template lives in the data home and is copied there from built-in resources
 * the first time it is needed. WriteLettersPdf sends the same output to a PDF file written through
 * QSaveFile, and RememberReminders records one reminder row per loan in a single transaction.
 */
#include "reports/reminderletters.h"

#include "data/database.h"
#include "data/globals.h"
#include "data/statements.h"
#include "reports/reportdata.h"
#include "reports/reportdefinition.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextFrameFormat>
#include <QUrl>

// Sum of the loans' fees; 0 for a member with no loans.
int LetterMember::fee() const
{
    int total = 0;
    for (const LetterLoan &l : loans)
        total += l.fee;
    return total;
}

QString LetterDate(const QDate &date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

// Groups report rows by member id, trimmed and compared in upper case. Members keep the order in
// which they first appear and take their details from that first row; every row adds one loan. Ids
// "m1", "M1 " and "m2" give two members, the first with two loans. A text field the definition
// lacks has an index below 0 and reads as empty text.
QList<LetterMember> LetterMembers(const ReportDefinition &definition, const ReportRows &rows)
{
    auto field = [&](const char *name) { return definition.fieldIndex(QLatin1String(name)); };
    const int id = field("libmember.memberid"), title = field("libmember.title"), name = field("libmember.name"),
              address = field("libmember.address"), city = field("libmember.city"), state = field("libmember.state"),
              phone = field("libmember.phone"), accession = field("book.accessionno"),
              bookTitle = field("booktitle.name"), issued = field("bookissue.issuedt"), due = field("bookissue.duedt"),
              late = field("bookissue.dayslate"), fee = field("bookissue.fee");
    auto text = [&](int r, int f) { return f < 0 ? QString() : rows.value(r, f).toString().trimmed(); };
    QList<LetterMember> out;
    // Maps each member key to its index in out; indexes stay valid because members are only ever
    // appended.
    QHash<QString, qsizetype> at;
    for (int r = 0; r < rows.size(); ++r) {
        const QString key = text(r, id).toUpper();
        auto it = at.constFind(key);
        if (it == at.constEnd()) {
            LetterMember m{text(r, id), text(r, title), text(r, name), text(r, address), text(r, city),
                           text(r, state), text(r, phone), {}};
            it = at.insert(key, out.size());
            out << m;
        }
        out[it.value()].loans << LetterLoan{rows.value(r, accession).toLongLong(), text(r, bookTitle),
                                            rows.value(r, issued).toDate(), rows.value(r, due).toDate(),
                                            rows.value(r, late).toInt(), rows.value(r, fee).toInt()};
    }
    return out;
}

// Returns the path of the language's template in the data home, copying the built-in one there
// when no copy exists. An existing copy is never overwritten, so the library's edits stay. Returns
// an empty path with error set when the data home is unknown or the copy fails.
QString LetterTemplateFile(LetterLanguage language, QString *error)
{
    const QString name = language == LetterLanguage::Hindi ? QStringLiteral("reminder-hindi.html")
                                                           : QStringLiteral("reminder-english.html");
    const QString home = globals().AppFolder;
    if (home.isEmpty()) {
        if (error)
            *error = QStringLiteral("The data home is not known yet.");
        return {};
    }
    const QString path = QDir(home).absoluteFilePath(name);
    if (QFileInfo::exists(path))
        return path;
    if (!QFile::copy(QStringLiteral(":/letters/") + name, path)) {
        if (error)
            *error = QStringLiteral("The letter template %1 cannot be written.").arg(QDir::toNativeSeparators(path));
        return {};
    }
    // The data home's copy is the library's to change.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    return path;
}

namespace {

struct Letterhead
{
    QString name, address, phone;
    QImage logo;
};

// Reads the letterhead from the first libdtl row. With no row, only the library name from globals
// is used, and the letterhead has no address, phone or logo.
bool readLetterhead(Letterhead *head, QString *error)
{
    const Recordset rs = OpenRecordset(QStringLiteral("select libname,add1,add2,city,state,phone,logopath from libdtl"),
                                       {}, error);
    if (rs.failed())
        return false;
    if (rs.isEmpty()) {
        head->name = globals().LibraryName;
        return true;
    }
    head->name = rs.text(0).trimmed();
    QStringList address;
    // Columns 1 to 4 make up the address, with blank ones skipped: values a, blank, c, d join to
    // "a, c, d".
    for (int c = 1; c <= 4; ++c) {
        if (!rs.text(c).trimmed().isEmpty())
            address << rs.text(c).trimmed();
    }
    head->address = address.join(QStringLiteral(", "));
    head->phone = rs.text(5).trimmed();
    const QString logo = rs.text(6).trimmed();
    if (!logo.isEmpty())
        head->logo.load(logo); // a logo that went missing leaves the letterhead without it
    return true;
}

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// One table row per loan; only the title is escaped, since the other cells are numbers and dates.
QString booksTable(const LetterMember &member)
{
    QString html = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" width=\"100%\">"
                                  "<tr><th>Acc. No.</th><th>Book Title</th><th>Issue Date</th><th>Due Date</th>"
                                  "<th>Days Late</th><th>Fee (Rs.)</th></tr>");
    for (const LetterLoan &l : member.loans) {
        html += QStringLiteral("<tr><td align=\"right\">%1</td><td>%2</td><td>%3</td><td>%4</td>"
                               "<td align=\"right\">%5</td><td align=\"right\">%6</td></tr>")
                    .arg(l.accession)
                    .arg(escaped(l.title), LetterDate(l.issued), LetterDate(l.due))
                    .arg(l.daysLate)
                    .arg(l.fee);
    }
    return html + QStringLiteral("</table>");
}

QString letterheadHtml(const Letterhead &head)
{
    QString html = QStringLiteral("<table width=\"100%\"><tr>");
    // The image name matches the resource PrintLetters adds when a logo loaded, so the logo cell
    // appears only then.
    if (!head.logo.isNull())
        html += QStringLiteral("<td width=\"90\"><img src=\"letterhead-logo\" height=\"72\"></td>");
    html += QStringLiteral("<td><p align=\"center\"><span style=\"font-size:16pt; font-weight:bold\">%1</span><br>%2%3</p>"
                           "</td></tr></table><hr>")
                .arg(escaped(head.name), escaped(head.address),
                     head.phone.isEmpty() ? QString() : QStringLiteral("<br>Phone: ") + escaped(head.phone));
    return html;
}

// Replaces each {word} or {word.word} placeholder written in lower-case letters with its value; an
// unknown name is left as written, so "{member.name}, {note}" keeps "{note}". The output is built
// separately, so inserted values are never scanned again. Member and library values are
// HTML-escaped, while letterhead and books are already HTML.
QString fill(const QString &templateText, const LetterMember &member, const QDate &today, const Letterhead &head)
{
    const QHash<QString, QString> values{
        {QStringLiteral("letterhead"), letterheadHtml(head)},
        {QStringLiteral("library.name"), escaped(head.name)},
        {QStringLiteral("library.address"), escaped(head.address)},
        {QStringLiteral("library.phone"), escaped(head.phone)},
        {QStringLiteral("member.id"), escaped(member.id)},
        {QStringLiteral("member.title"), escaped(member.title)},
        {QStringLiteral("member.name"), escaped(member.name)},
        {QStringLiteral("member.address"), escaped(member.address)},
        {QStringLiteral("member.city"), escaped(member.city)},
        {QStringLiteral("member.state"), escaped(member.state)},
        {QStringLiteral("member.phone"), escaped(member.phone)},
        {QStringLiteral("books"), booksTable(member)},
        {QStringLiteral("count"), QString::number(member.loans.size())},
        {QStringLiteral("fee"), QString::number(member.fee())},
        {QStringLiteral("today"), LetterDate(today)},
    };
    // The template's own comments are notes for whoever edits it.
    QString text = templateText;
    // Comments are removed first, non-greedily and across lines, so placeholders inside them are
    // not filled and the notes never reach the letter.
    text.remove(QRegularExpression(QStringLiteral("<!--.*?-->"), QRegularExpression::DotMatchesEverythingOption));
    static const QRegularExpression field(QStringLiteral("\\{([a-z]+(?:\\.[a-z]+)?)\\}"));
    QString out;
    qsizetype from = 0;
    for (auto it = field.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(from, m.capturedStart() - from);
        const auto v = values.constFind(m.captured(1));
        out += v != values.constEnd() ? v.value() : m.captured(0);
        from = m.capturedEnd();
    }
    return out + text.mid(from);
}

bool readTemplate(LetterLanguage language, QString *text, QString *error)
{
    const QString path = LetterTemplateFile(language, error);
    if (path.isEmpty())
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("The letter template %1 cannot be read: %2")
                         .arg(QDir::toNativeSeparators(path), f.errorString());
        return false;
    }
    *text = QString::fromUtf8(f.readAll());
    return true;
}

} // namespace

// Reads the template and letterhead before touching the device, so a template that cannot be read
// leaves the device as it was. Each member's letter is filled and wrapped in its own div, and all
// of them go into one document, printed in a single pass on A4 with 20 mm side margins and 15 mm
// top and bottom margins.
bool PrintLetters(QPagedPaintDevice *device, const QList<LetterMember> &members, LetterLanguage language,
                  const QDate &today, QString *error)
{
    QString templateText;
    Letterhead head;
    if (!readTemplate(language, &templateText, error) || !readLetterhead(&head, error))
        return false;
    device->setPageSize(QPageSize(QPageSize::A4));
    device->setPageMargins(QMarginsF(20, 15, 20, 15), QPageLayout::Millimeter);
    QTextDocument doc;
    // Hindi letters use a Devanagari font and English ones Verdana, both at 11 pt.
    QFont font(language == LetterLanguage::Hindi ? QStringLiteral("Noto Sans Devanagari") : QStringLiteral("Verdana"));
    font.setPointSizeF(11);
    doc.setDefaultFont(font);
    // Registers the logo under the name that the letterhead's img tag uses.
    if (!head.logo.isNull())
        doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("letterhead-logo")), head.logo);
    QString html;
    for (qsizetype i = 0; i < members.size(); ++i) {
        // Each letter starts a page of its own.
        html += QStringLiteral("<div style=\"%1\">%2</div>")
                    .arg(i == 0 ? QString() : QStringLiteral("page-break-before: always"),
                         fill(templateText, members.at(i), today, head));
    }
    doc.setHtml(html);
    // Laid out to the page here, the document prints without the page
    // numbers it would add of itself: each letter stands alone.
    doc.setPageSize(device->pageLayout().paintRectPixels(96).size());
    // Returns true once printed; print itself reports nothing back.
    doc.print(device);
    return true;
}

// QSaveFile writes to a temporary file and replaces path only on commit, so a failed or cancelled
// run leaves any earlier file at path untouched.
bool WriteLettersPdf(const QString &path, const QList<LetterMember> &members, LetterLanguage language,
                     const QDate &today, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("%1 cannot be written: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    {
        QPdfWriter pdf(&file);
        pdf.setResolution(300);
        pdf.setTitle(QStringLiteral("Reminder Letters"));
        pdf.setCreator(QStringLiteral("Quillmere"));
        if (!PrintLetters(&pdf, members, language, today, error)) {
            file.cancelWriting();
            return false;
        }
    }
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("%1 cannot be written: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}

// Inserts one reminder row per loan, with remindedon set to day, all in one transaction. The first
// insert that fails returns false with its error, without committing. An empty list commits an
// empty transaction and returns true.
bool RememberReminders(const QList<LetterMember> &members, const QDate &day, QString *error)
{
    // A transaction that cannot begin or commit says so itself; the caller
    // is handed no text to show again.
    DbTransaction tx;
    if (!tx.begun()) {
        if (error)
            error->clear();
        return false;
    }
    for (const LetterMember &m : members) {
        for (const LetterLoan &l : m.loans) {
            const BoundStatement b = BindMarkers(
                QStringLiteral("insert into reminder (accessionno,memberid,issuedt,remindedon) values (?,'?',#?#,#?#)"),
                {l.accession, m.id, l.issued, day});
            // A binding error is turned into a failed result, so both kinds of failure take the
            // same path.
            const DbResult r = b.error.isEmpty() ? Db::exec(b.sql, b.binds) : DbResult{false, b.error, 0, {}};
            if (!r.ok) {
                if (error)
                    *error = r.error;
                return false;
            }
        }
    }
    if (!tx.commit()) {
        if (error)
            error->clear();
        return false;
    }
    return true;
}
