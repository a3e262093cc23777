/*
 * Builds the member-details window on the common report window: three combo boxes of cities,
 * states and names narrow or search the member list, and a pair of radio buttons picks a detail
 * report or mailing labels. Changing city or state reloads the list from the database, and
 * choosing a name ticks that member if the list holds it. print then fills the shared report
 * component, by place when all members are chosen or by the ticked member ids otherwise, and
 * starts it as a maximised preview.
 */
#include "reports/repmember.h"

#include "data/globals.h"
#include "data/statements.h"
#include "widgets/checklistmodel.h"
#include "widgets/memberpicklist.h"
#include "reports/report.h"
#include "shell/childwindows.h"
#include "widgets/message.h"
#include "widgets/routines.h"

#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QTreeView>
#include <QVBoxLayout>

QUILLMERE_CHILD_WINDOW(RepMember)

namespace {

// The first entry of each combo; a combo showing it adds no condition for its column.
const QString kAll = QStringLiteral("ALL");

RepWindowSpec spec()
{
    RepWindowSpec s;
    s.caption = QStringLiteral("Member Details");
    s.listHeadings = {QStringLiteral("Name"), QStringLiteral("Member Id")};
    s.criteriaFrame = QStringLiteral("Criteria");
    s.allCaption = QStringLiteral("All Members");
    s.selectedCaption = QStringLiteral("Selected Members");
    s.sortItems = {QStringLiteral("Name"), QStringLiteral("City"), QStringLiteral("State")};
    s.sortFields = {{QStringLiteral("city"), QStringLiteral("{libmember.city}")},
                    {QStringLiteral("state"), QStringLiteral("{libmember.state}")},
                    {QString(), QStringLiteral("{libmember.name}")}};
    return s;
}

// A list of names from the members, "ALL" first and chosen.
void fillWithAll(QComboBox *combo, const QString &statement)
{
    // ALL is put in after the statement's rows, so it stays first whatever their order; the name
    // statement has no order by, so names come in whatever order the engine gives.
    FillCombo(combo, statement);
    combo->insertItem(0, kAll);
    combo->setCurrentIndex(0);
}

} // namespace

RepMember::RepMember(QWidget *parent) : RepWindow(spec(), parent)
{
    CmbCity = new QComboBox(criteriaFrame());
    CmbCity->setObjectName(QStringLiteral("CmbCity"));
    CmbState = new QComboBox(criteriaFrame());
    CmbState->setObjectName(QStringLiteral("CmbState"));
    CmbName = new QComboBox(criteriaFrame());
    CmbName->setObjectName(QStringLiteral("CmbName"));
    criteriaLayout()->addWidget(labelled(criteriaFrame(), QStringLiteral("City"), CmbCity));
    criteriaLayout()->addWidget(labelled(criteriaFrame(), QStringLiteral("State"), CmbState));
    criteriaLayout()->addWidget(labelled(criteriaFrame(), QStringLiteral("Find Member"), CmbName));

    auto *type = new QGroupBox(QStringLiteral("Report Type"), this);
    type->setObjectName(QStringLiteral("fraReportType"));
    auto *typeLayout = new QVBoxLayout(type);
    OptRpt = new QRadioButton(QStringLiteral("Detail"), type);
    OptRpt->setObjectName(QStringLiteral("OptRpt"));
    RptLabel = new QRadioButton(QStringLiteral("Mailing Labels"), type);
    RptLabel->setObjectName(QStringLiteral("RptLabel"));
    // Detail is checked from the start, so a detail report is what print produces unless labels
    // are picked.
    OptRpt->setChecked(true);
    typeLayout->addWidget(OptRpt);
    typeLayout->addWidget(RptLabel);
    addOptionsFrame(type);

    // In order, and without the blank of members who gave no city or state.
    fillWithAll(CmbCity, QStringLiteral("select distinct city from libmember where trim(city) <> '' order by city"));
    fillWithAll(CmbState,
                QStringLiteral("select distinct state from libmember where trim(state) <> '' order by state"));
    fillWithAll(CmbName, QStringLiteral("select name from libmember"));
    // Runs after the combos are filled so that it reads ALL from both and lists every member.
    fillMembers();

    connect(CmbCity, &QComboBox::activated, this, [this] { fillMembers(); });
    connect(CmbState, &QComboBox::activated, this, [this] { fillMembers(); });
    connect(CmbName, &QComboBox::activated, this, &RepMember::onCmbNameActivated);
}

void RepMember::fillMembers()
{
    m_list->clear();
    QString error;
    // ALL is passed as an empty string rather than as a place name.
    const Recordset rs = MembersByPlace(CmbCity->currentText() == kAll ? QString() : CmbCity->currentText(),
                                        CmbState->currentText() == kAll ? QString() : CmbState->currentText(),
                                        &error);
    // On failure the list stays empty, since it was cleared above.
    if (rs.failed()) {
        ShowMessage(QStringLiteral("Error :") + error);
        return;
    }
    m_list->setRows(rs);
}

void RepMember::onCmbNameActivated(int)
{
    // The name combo lists every member while the list may be narrowed by place, so a name outside
    // the current list is not found and nothing changes.
    const int row = m_list->findText(0, CmbName->currentText());
    if (row < 0)
        return;
    const QModelIndex at = m_list->index(row, 0);
    LvwName->scrollTo(at);
    LvwName->setCurrentIndex(at);
    // The found member is ticked in addition to any already ticked; nothing here unticks the
    // others.
    m_list->setChecked(row, true);
}

void RepMember::print()
{
    PrepareReport();
    Report *report = Report::main();
    report->SortFields[0] = sortSetting();

    QString s;
    // With All Members chosen, only the city and state combos narrow the records; with Selected
    // Members, only the ticked ids in list column 1 do, and a false return from applyPickList
    // leaves the report unstarted.
    if (!selectedChosen()) {
        const QString city = CmbCity->currentText().trimmed();
        const QString state = CmbState->currentText().trimmed();
        if (city != kAll)
            AppendCondition(&s, QStringLiteral(" {libmember.city} = ") + FormulaQuote(city));
        if (state != kAll)
            AppendCondition(&s, QStringLiteral(" {libmember.state} = ") + FormulaQuote(state));
    } else if (!applyPickList(&s, QStringLiteral("{libmember.memberid}"), 1,
                              QStringLiteral("No Member Selected. Do You Want to See All Members?"))) {
        return;
    }

    if (OptRpt->isChecked()) {
        report->ReportFileName = globals().AppFolder + QStringLiteral("member.rpt");
        report->WindowTitle = QStringLiteral("Member Detail Report");
    } else {
        report->ReportFileName = globals().AppFolder + QStringLiteral("labels.rpt");
        report->WindowTitle = QStringLiteral("Mailing Labels");
    }
    report->Formulas[0] = LibraryNameSetting();
    report->SelectionFormula = s;
    // Example: city X with state ALL gives places = [X], so the nothing-found text ends with "in
    // X"; with Selected Members places stays empty.
    QStringList places;
    for (const QComboBox *place : {CmbCity, CmbState}) {
        if (!selectedChosen() && place->currentText().trimmed() != kAll)
            places << place->currentText().trimmed();
    }
    report->NothingFoundText = nothingFound(QStringLiteral("No members"), QStringLiteral("member"), 1,
                                            places.isEmpty() ? QString() : QStringLiteral("in ") + places.join(QStringLiteral(", ")));
    report->WindowState = 2;
    report->setAction(1);
}
