/*
 * Lists books out on loan past their due date, read through the overdue report definition. The
 * same cut-off feeds a report preview, a PDF, a CSV file, reminder letters and mailing labels.
 * refresh works out the latest due date that counts as late from the loan rules and the days-late
 * box, fetches the report rows, and shares them with the table model. The stored definition and
 * rows are what the totals, the CSV export and the letters work from, so those outputs follow the
 * last successful refresh. Sending letters records the reminders and then reads the list again.
 */
#include "reports/frmoverdue.h"

#include "data/clock.h"
#include "data/globals.h"
#include "data/loanrules.h"
#include "data/statements.h"
#include "reports/csvfield.h"
#include "reports/reminderletters.h"
#include "reports/report.h"
#include "reports/reportselection.h"
#include "reports/selectionformula.h"
#include "shell/childwindows.h"
#include "widgets/controls.h"
#include "widgets/message.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QSet>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

QUILLMERE_CHILD_WINDOW(FrmOverdue)

namespace {

// The first city entry, at index 0, means no city filter; selection and filterText test
// currentIndex > 0, not this text.
const char *const kAllCities = "(All Cities)";

struct Column
{
    const char *heading;
    const char *field;
};

// Each list column pairs its heading with the report field it shows. refresh looks each field up
// in the definition to find its index in the fetched rows, and the CSV export writes the same
// headings.
const Column kColumns[] = {
    {"Member Id", "libmember.memberid"}, {"Member Name", "libmember.name"}, {"Phone", "libmember.phone"},
    {"City", "libmember.city"},          {"Acc. No.", "book.accessionno"},  {"Book Title", "booktitle.name"},
    {"Due Date", "bookissue.duedt"},     {"Days Late", "bookissue.dayslate"}, {"Fee", "bookissue.fee"},
    {"Reminded On", "reminder.remindedon"},
};

// Dates are shown day first; every other value as its plain string.
QString shown(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    return v.toString();
}

} // namespace

// The list's rows straight from the records read, one column per field.
class OverdueModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The rows are shared with the window, which keeps them for the totals and letters. fields
    // maps each list column to a row field; a negative index, or a column missing from fields,
    // shows blank.
    void setRows(std::shared_ptr<ReportRows> rows, QList<int> fields)
    {
        beginResetModel();
        m_rows = std::move(rows);
        m_fields = std::move(fields);
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        // Empty until the first successful refresh hands rows over.
        return parent.isValid() || !m_rows ? 0 : m_rows->size();
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(std::size(kColumns));
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!m_rows || !index.isValid())
            return {};
        const int field = m_fields.value(index.column(), -1);
        if (role == Qt::DisplayRole)
            return field < 0 ? QVariant() : QVariant(shown(m_rows->value(index.row(), field)));
        // Columns 4, 7 and 8 (Acc. No., Days Late, Fee) are right-aligned as numbers.
        if (role == Qt::TextAlignmentRole && (index.column() == 4 || index.column() == 7 || index.column() == 8))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Sections past the last column fall back to the base class header.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < int(std::size(kColumns)))
            return QString::fromLatin1(kColumns[section].heading);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    std::shared_ptr<ReportRows> m_rows;
    QList<int> m_fields;
};

FrmOverdue::FrmOverdue(QWidget *parent) : QWidget(parent)
{
    setupUi();
    // fillCities blocks the box's signals, so filling it starts no refresh; the constructor then
    // calls refresh once itself.
    fillCities();
    refresh();
}

FrmOverdue::~FrmOverdue() = default;

void FrmOverdue::setupUi()
{
    setObjectName(QStringLiteral("FrmOverdue"));
    setWindowTitle(QStringLiteral("Overdue Books"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(MakeHeading(this, "Label1", QStringLiteral("OVERDUE BOOKS")));

    auto *filters = new QHBoxLayout;
    txtDaysLate = new QSpinBox(this);
    txtDaysLate->setObjectName(QStringLiteral("txtDaysLate"));
    // 0 lists every overdue book, as filterText words it.
    txtDaysLate->setRange(0, 3650);
    // Without keyboard tracking, valueChanged fires when typing ends or an arrow is used, not on
    // each digit, so refresh is not run per keystroke.
    txtDaysLate->setKeyboardTracking(false);
    auto *lateLabel = new QLabel(QStringLiteral("More than"), this);
    lateLabel->setBuddy(txtDaysLate);
    auto *daysLabel = new QLabel(QStringLiteral("da&ys late"), this);
    // Both captions around the box point to it, so the mnemonic on "da&ys" moves focus to the spin
    // box.
    daysLabel->setBuddy(txtDaysLate);
    cmbCity = new QComboBox(this);
    cmbCity->setObjectName(QStringLiteral("cmbCity"));
    cmbCity->setMinimumContentsLength(16);
    auto *cityLabel = new QLabel(QStringLiteral("C&ity"), this);
    cityLabel->setBuddy(cmbCity);
    filters->addWidget(lateLabel);
    filters->addWidget(txtDaysLate);
    filters->addWidget(daysLabel);
    filters->addSpacing(20);
    filters->addWidget(cityLabel);
    filters->addWidget(cmbCity);
    filters->addStretch(1);
    layout->addLayout(filters);

    m_model = new OverdueModel(this);
    grdOverdue = new QTableView(this);
    grdOverdue->setObjectName(QStringLiteral("grdOverdue"));
    grdOverdue->setModel(m_model);
    grdOverdue->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdOverdue->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdOverdue->verticalHeader()->hide();
    grdOverdue->verticalHeader()->setDefaultSectionSize(grdOverdue->fontMetrics().height() + 6);
    grdOverdue->setMinimumSize(960, 360);
    grdOverdue->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grdOverdue, 1);

    lblTotals = new QLabel(this);
    lblTotals->setObjectName(QStringLiteral("lblTotals"));
    layout->addWidget(lblTotals);

    auto *buttons = new QHBoxLayout;
    auto button = [&](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    cmdPreview = button("cmdPreview", QStringLiteral("&Preview"));
    cmdPdf = button("cmdPdf", QStringLiteral("P&DF..."));
    cmdCsv = button("cmdCsv", QStringLiteral("&CSV..."));
    buttons->addSpacing(16);
    cmbLanguage = new QComboBox(this);
    cmbLanguage->setObjectName(QStringLiteral("cmbLanguage"));
    cmbLanguage->addItems({QStringLiteral("English"), QStringLiteral("Hindi")});
    auto *languageLabel = new QLabel(QStringLiteral("Letters in"), this);
    languageLabel->setBuddy(cmbLanguage);
    buttons->addWidget(languageLabel);
    buttons->addWidget(cmbLanguage);
    cmdLetters = button("cmdLetters", QStringLiteral("Reminder &Letters..."));
    cmdPrintLetters = button("cmdPrintLetters", QStringLiteral("P&rint Letters..."));
    cmdLabels = button("cmdLabels", QStringLiteral("Mailing La&bels"));
    buttons->addStretch(1);
    CmdExit = button("CmdExit", QStringLiteral("E&xit"));
    layout->addLayout(buttons);

    // Each change of days late or city reads the list again.
    connect(txtDaysLate, &QSpinBox::valueChanged, this, &FrmOverdue::refresh);
    connect(cmbCity, &QComboBox::currentIndexChanged, this, &FrmOverdue::refresh);
    connect(cmdPreview, &QPushButton::clicked, this, &FrmOverdue::preview);
    connect(cmdPdf, &QPushButton::clicked, this, &FrmOverdue::exportPdf);
    connect(cmdCsv, &QPushButton::clicked, this, &FrmOverdue::exportCsv);
    connect(cmdLetters, &QPushButton::clicked, this, [this] { letters(false); });
    connect(cmdPrintLetters, &QPushButton::clicked, this, [this] { letters(true); });
    connect(cmdLabels, &QPushButton::clicked, this, &FrmOverdue::labels);
    connect(CmdExit, &QPushButton::clicked, this, [this] { CloseChildWindow(this); });
}

void FrmOverdue::fillCities()
{
    // Only cities of members with an open issue of a book whose statusid is 'O', so the box offers
    // cities with a loan out. Blank and null cities are left out.
    const Recordset rs = OpenRecordset(
        QStringLiteral("select distinct m.city from bookissue i join book b on b.accessionno = i.Accessionno"
                       " join libmember m on m.memberid = i.MemberId"
                       " where i.returnDt is null and b.statusid = 'O' and m.city is not null and m.city <> ''"
                       " order by m.city"));
    // Signals are blocked while clearing and filling, so currentIndexChanged does not refresh for
    // each item added.
    const QSignalBlocker quiet(cmbCity);
    cmbCity->clear();
    cmbCity->addItem(QString::fromLatin1(kAllCities));
    // On a failed read only the all-cities entry remains.
    if (rs.failed())
        return;
    QSet<QString> seen;
    for (int r = 0; r < rs.recordCount(); ++r) {
        const QString city = displayText(rs.valueAt(r, 0)).trimmed();
        // Cities are compared without case, so two spellings that differ only in case appear once,
        // in the spelling read first.
        if (!city.isEmpty() && !seen.contains(city.toUpper())) {
            seen.insert(city.toUpper());
            cmbCity->addItem(city);
        }
    }
}

QString FrmOverdue::selection(bool citiesToo) const
{
    // A loan is picked by its due date, on or before the cut-off m_dueBefore, not by a days-late
    // field.
    QString s = QStringLiteral("{bookissue.duedt} <= ") + FormulaDate(m_dueBefore);
    // The city test is added only when asked for and a real city is chosen; index 0 is all cities.
    if (citiesToo && cmbCity->currentIndex() > 0)
        s += QStringLiteral(" and {libmember.city} = ") + FormulaQuote(cmbCity->currentText());
    return s;
}

QString FrmOverdue::filterText() const
{
    QStringList parts;
    // The heading line reads, for example, "More than 7 days late, <city>, as on <today>"; a
    // days-late value of 0 words it as every overdue book.
    parts << (txtDaysLate->value() > 0 ? QStringLiteral("More than %1 days late").arg(txtDaysLate->value())
                                       : QStringLiteral("Every overdue book"));
    if (cmbCity->currentIndex() > 0)
        parts << cmbCity->currentText();
    parts << QStringLiteral("as on ") + Today().toString(QStringLiteral("dd/MM/yyyy"));
    return parts.join(QStringLiteral(", "));
}

int FrmOverdue::rowCount() const
{
    return m_rows ? m_rows->size() : 0;
}

bool FrmOverdue::refresh()
{
    QString why;
    LoanRules rules;
    // Without the loan rules there is no cut-off date, so nothing is read.
    if (!ReadLoanRules(&rules, &why)) {
        ShowMessage(QStringLiteral("Error :") + why);
        return false;
    }
    // The cut-off due date for the days late chosen. The list, the preview and the PDF all select
    // with it through selection().
    m_dueBefore = rules.dueBeforeLate(txtDaysLate->value(), Today());
    Report report;
    // The report file is loaded as a definition only to learn its fields and fetch its rows; no
    // report window is involved.
    report.ReportFileName = globals().AppFolder + QStringLiteral("overdue.rpt");
    const QString file = report.resolvedReportFile(&why);
    ReportDefinition definition;
    // An empty resolved file name is a failure, with the reason left in why by resolvedReportFile.
    if (file.isEmpty() || !ReportDefinition::load(file, &definition, &why)) {
        ShowMessage(why);
        return false;
    }
    QList<int> fields;
    // Each column's field index in the fetched rows, looked up by name.
    for (const Column &c : kColumns)
        fields << definition.fieldIndex(QLatin1String(c.field));
    auto rows = std::make_shared<ReportRows>();
    if (!FetchReportRows(definition, selection(), {}, rows.get(), &why)) {
        ShowMessage(why);
        return false;
    }
    // Definition and rows are replaced only after every read has succeeded, so a failed refresh
    // keeps the previous list, rows and definition.
    m_definition = definition;
    m_rows = rows;
    m_model->setRows(rows, fields);
    // Widths from the first rows read, so a long list opens as quickly.
    grdOverdue->horizontalHeader()->setResizeContentsPrecision(200);
    grdOverdue->resizeColumnsToContents();

    const int fee = definition.fieldIndex(QStringLiteral("bookissue.fee"));
    const int member = definition.fieldIndex(QStringLiteral("libmember.memberid"));
    // Fees are summed as whole numbers, and members are counted once each, with ids compared
    // trimmed and without case: three loans held by two members give Members: 2.
    qint64 total = 0;
    QSet<QString> members;
    for (int r = 0; r < rows->size(); ++r) {
        total += rows->value(r, fee).toLongLong();
        members.insert(rows->value(r, member).toString().trimmed().toUpper());
    }
    lblTotals->setText(QStringLiteral("Books overdue: %1    Members: %2    Late fees so far: Rs. %3")
                           .arg(rows->size())
                           .arg(members.size())
                           .arg(total));
    // With nothing overdue every output button is disabled; Exit stays enabled.
    for (QPushButton *b : {cmdPreview, cmdPdf, cmdCsv, cmdLetters, cmdPrintLetters, cmdLabels})
        b->setEnabled(rows->size() > 0);
    return true;
}

bool FrmOverdue::prepareReport(const QString &file, const QString &title)
{
    // The shared main report is reset and then given the library name and filter line as formulas
    // 0 and 1, and the same selection as the list.
    PrepareReport();
    Report *report = Report::main();
    report->Formulas[0] = LibraryNameSetting();
    report->Formulas[1] = QStringLiteral("filter = ") + FormulaQuote(filterText());
    report->WindowTitle = title;
    report->ReportFileName = globals().AppFolder + file;
    report->SelectionFormula = selection();
    report->NothingFoundText = QStringLiteral("No books are overdue");
    report->WindowState = 2;
    return true;
}

void FrmOverdue::preview()
{
    prepareReport(QStringLiteral("overdue.rpt"), QStringLiteral("Overdue Books"));
    Report::main()->setAction(1);
}

void FrmOverdue::exportPdf()
{
    // The save dialog opens in the application folder with a default name; cancelling gives an
    // empty path and does nothing.
    const QString path = AskFileName({FileDialogKind::Save, QStringLiteral("Overdue Books to PDF"),
                                      QDir(globals().AppFolder).absoluteFilePath(QStringLiteral("Overdue Books.pdf")),
                                      QStringLiteral("PDF files (*.pdf)")},
                                     this);
    if (path.isEmpty())
        return;
    // The report is prepared only once a path has been chosen, so cancelling leaves the shared
    // report untouched.
    prepareReport(QStringLiteral("overdue.rpt"), QStringLiteral("Overdue Books"));
    QString why;
    if (!Report::main()->exportPdf(path, &why))
        ShowMessage(why);
    else
        ShowDone(QStringLiteral("Written to ") + QDir::toNativeSeparators(path), this);
}

void FrmOverdue::exportCsv()
{
    const QString path = AskFileName({FileDialogKind::Save, QStringLiteral("Overdue Books to CSV"),
                                      QDir(globals().AppFolder).absoluteFilePath(QStringLiteral("Overdue Books.csv")),
                                      QStringLiteral("CSV files (*.csv)")},
                                     this);
    if (path.isEmpty())
        return;
    QString text;
    QStringList line;
    for (const Column &c : kColumns)
        line << QString::fromLatin1(c.heading);
    // Lines end in CR LF.
    text += line.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    // Rows are written as the list shows them, through the model, so dates are day first and the
    // columns match the list. Each cell is quoted or guarded by CsvField.
    for (int r = 0; r < m_model->rowCount(); ++r) {
        line.clear();
        for (int c = 0; c < m_model->columnCount(); ++c)
            line << CsvField(m_model->index(r, c).data().toString());
        text += line.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier file whole.
    QSaveFile file(path);
    // The byte-order mark lets spreadsheets read the Devanagari titles.
    if (!file.open(QIODevice::WriteOnly) || file.write("\xEF\xBB\xBF") < 0 || file.write(text.toUtf8()) < 0
        || !file.commit()) {
        ShowMessage(QStringLiteral("%1 cannot be written: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
        return;
    }
    ShowDone(QStringLiteral("Written to ") + QDir::toNativeSeparators(path), this);
}

// The members listed, each with every book they have overdue (not only the
// ones past the window's days late).
QList<LetterMember> FrmOverdue::letterMembers(bool *ok)
{
    *ok = false;
    LoanRules rules;
    QString why;
    if (!ReadLoanRules(&rules, &why)) {
        ShowMessage(QStringLiteral("Error :") + why);
        return {};
    }
    ReportRows all;
    // Every overdue loan is read again with no days-late cut (0), sorted by member id, so each
    // letter lists all of the member's overdue books.
    const QString overdue = QStringLiteral("{bookissue.duedt} <= ") + FormulaDate(rules.dueBeforeLate(0, Today()));
    if (!FetchReportRows(m_definition, overdue, {QStringLiteral("+{libmember.memberid}")}, &all, &why)) {
        ShowMessage(why);
        return {};
    }
    QSet<QString> listed;
    const int member = m_definition.fieldIndex(QStringLiteral("libmember.memberid"));
    // Ids of the members in the list as shown, trimmed and upper-cased for comparison.
    for (int r = 0; r < m_rows->size(); ++r)
        listed.insert(m_rows->value(r, member).toString().trimmed().toUpper());
    QList<LetterMember> out;
    for (const LetterMember &m : LetterMembers(m_definition, all)) {
        // Only members who appear in the current list get a letter.
        if (listed.contains(m.id.toUpper()))
            out << m;
    }
    *ok = true;
    return out;
}

void FrmOverdue::letters(bool toPrinter)
{
    bool ok = false;
    const QList<LetterMember> members = letterMembers(&ok);
    if (!ok)
        return;
    if (members.isEmpty()) {
        ShowMessage(QStringLiteral("No books are overdue"));
        return;
    }
    // Index 1 is Hindi; anything else gives English.
    const LetterLanguage language = cmbLanguage->currentIndex() == 1 ? LetterLanguage::Hindi : LetterLanguage::English;
    const QDate today = Today();
    QString why;
    QString done;
    if (toPrinter) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(QStringLiteral("Reminder Letters"));
        QPrintDialog dialog(&printer, this);
        // A cancelled print dialog sends nothing and records no reminder.
        if (dialog.exec() != QDialog::Accepted)
            return;
        if (!PrintLetters(&printer, members, language, today, &why)) {
            ShowMessage(why);
            return;
        }
        done = QStringLiteral("%1 letters printed").arg(members.size());
    } else {
        const QString path = AskFileName({FileDialogKind::Save, QStringLiteral("Reminder Letters to PDF"),
                                          QDir(globals().AppFolder).absoluteFilePath(QStringLiteral("Reminder Letters.pdf")),
                                          QStringLiteral("PDF files (*.pdf)")},
                                         this);
        // A cancelled save dialog writes nothing and records no reminder.
        if (path.isEmpty())
            return;
        if (!WriteLettersPdf(path, members, language, today, &why)) {
            ShowMessage(why);
            return;
        }
        done = QStringLiteral("%1 letters written to %2").arg(members.size()).arg(QDir::toNativeSeparators(path));
    }
    // Only letters that went out are remembered.
    if (!RememberReminders(members, today, &why)) {
        // A failure with an empty message is not shown; in either case the list is not read again.
        if (!why.isEmpty())
            ShowMessage(QStringLiteral("Error :") + why);
        return;
    }
    // The list is read again after the reminders are recorded.
    refresh();
    ShowDone(done, this);
}

// One label per member listed: the label file narrows members by their
// earliest due date, as the list narrows loans.
void FrmOverdue::labels()
{
    // Prepared the same way as the overdue report, so the labels get the same selection and filter
    // line as the list.
    prepareReport(QStringLiteral("overduelabels.rpt"), QStringLiteral("Mailing Labels"));
    Report::main()->setAction(1);
}
