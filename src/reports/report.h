#pragma once

#include "reports/reportdata.h"
#include "reports/selectionformula.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;
struct RenderedReport;

// Numbered texts (formulas, sort fields) that grow on demand when an index
// is written, so callers set Formulas[1] without sizing the list first.
class ReportTexts
{
public:
    QString &operator[](int index);
    QString operator[](int index) const { return value(index); }
    QString value(int index) const { return m_texts.value(index); }
    int size() const { return int(m_texts.size()); }
    QStringList toList() const { return m_texts; }
    void clear() { m_texts.clear(); }

private:
    QStringList m_texts;
};

// The report component of the main window: the program names a report file,
// narrows its records with a selection formula, fills formula fields, picks
// the sort order and starts it with Action 1. One instance belongs to the
// main window (Report::main()); every report window uses it.
//
//     PrepareReport();
//     Report *r = Report::main();
//     r->SortFields[0] = "+{libmember.name}";
//     r->ReportFileName = globals().AppFolder + "member.rpt";
//     r->WindowTitle = "Member Detail Report";
//     r->Formulas[0] = "libname = '" + globals().LibraryName + "'";
//     r->SelectionFormula = " {libmember.city} = " + FormulaQuote(city);
//     r->WindowState = 2;
//     r->setAction(1);
class Report : public QObject
{
    Q_OBJECT
public:
    explicit Report(QObject *parent = nullptr);
    ~Report() override;

    // The main window's instance. Until one is set, a program-wide instance
    // is created on first use so that a report never finds none.
    static Report *main();
    static void setMain(Report *report);

    // Where previews go: the main window puts them into its MDI area. The
    // preview's windowState() says how to show it (WindowState 2: maximised).
    // With no host a preview opens as a window of its own.
    static void setPreviewHost(std::function<void(QWidget *)> host);

    // Settings
    QString ReportFileName;   // full path of the report-definition file
    QString WindowTitle;      // caption of the preview window
    QString SelectionFormula; // empty: every record
    // Said instead of producing a report without records, when set ("No
    // loans for member 999 between ..."): nothing is shown, printed or written.
    QString NothingFoundText;
    ReportTexts Formulas;     // "name = 'value'" for the report's {@name}
    ReportTexts SortFields;   // "+{table.field}" or "-{table.field}"
    QString Connect;          // "dsn=<data source>;uid=...;pwd=..."
    int WindowState = 2;      // 0 normal, 1 minimised, 2 maximised
    int Destination = 0;      // 0 preview window, 1 printer, 2 file (PrintFileName)
    int PrintFileType = 0;    // file type for destination 2: 0 PDF, the only one
    QString PrintFileName;

    // Action 1 produces the report from the current data and sends it to its
    // destination; when it returns the settings may be changed at once. A
    // report that cannot be produced (missing file, formula that does not
    // read, data that cannot be read) is shown as a message and gives none.
    // A file (destination 2) is written under a progress window whose Cancel
    // leaves no file. Returns whether the report was produced.
    bool setAction(int action);
    int action() const { return m_action; }

    // Produces the report with the current settings straight into a PDF file.
    bool exportPdf(const QString &path, QString *error = nullptr);

    // Produces the report with the current settings, for printing or viewing.
    // progress may stop it (*stopped is then set).
    std::shared_ptr<RenderedReport> produce(QString *error, const ReportProgress &progress = {},
                                            bool *stopped = nullptr) const;

    // The report file after the data home's copies have been put in place.
    QString resolvedReportFile(QString *error) const;

private:
    int m_action = 0;
};

// Resets the main report component before a report is set up: formulas 1 to
// 4, the selection formula and sort fields 0 to 3 become empty, the
// connection text names the "library" data source, the two output settings
// go back to 0 and the window state to 2. Formula 0 is left as it is: a
// report that does not set it prints with the previous report's value.
void PrepareReport();

// The report-definition files that come with the program.
QStringList ShippedReportFiles();
// Copies every shipped report file that is missing into the folder (the data
// home by default). Existing files, which the user may have changed, stay.
// False with the reason when a copy fails.
bool InstallReportFiles(const QString &folder = QString(), QString *error = nullptr);
