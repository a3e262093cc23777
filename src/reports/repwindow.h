#pragma once

#include "reports/reportselection.h"

#include <QStringList>
#include <QWidget>

class CheckListModel;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QModelIndex;
class QPushButton;
class QRadioButton;
class QTreeView;
class QVBoxLayout;

// What one report selection window has of the shared pattern: a pick list
// with check boxes, the All / Selected choice, a period, a sort field and
// its direction, Print and Exit. Empty texts leave a part out.
struct RepWindowSpec
{
    QString caption;
    QStringList listHeadings;   // LvwName's columns; empty: no pick list
    bool clickSelects = false;  // clicking an item also chooses OptSelected
    QString criteriaFrame;      // frame of OptAll / OptSelected; empty: none
    QString allCaption;
    QString selectedCaption;
    QString periodFrame;        // frame of OptFull / OptRange and the date pickers; empty: none
    QString fullCaption;
    QString rangeCaption;
    QStringList sortItems;      // CmbSort; empty: no sort choice
    SortFieldTable sortFields;  // lower-cased sort text -> field; the last pair is "anything else"
};

// The report selection windows' common layout and rules. Each window adds
// its own frames and writes print(); the settings it gives the report come
// from the helpers here, in the order its print() calls them.
class RepWindow : public QWidget
{
    Q_OBJECT
public:
    explicit RepWindow(const RepWindowSpec &spec, QWidget *parent = nullptr);

protected:
    virtual void print() = 0;

    // A frame of the window's own, above the shared ones (in call order).
    void addOptionsFrame(QGroupBox *frame);
    // The criteria frame's layout, under OptAll / OptSelected, for the
    // window's own choices (a combo of names, city and state).
    QVBoxLayout *criteriaLayout() const { return m_criteriaLayout; }
    QWidget *criteriaFrame() const;

    // Sort field 0 as the sort choice and CmdSort's caption give it.
    QString sortSetting() const;
    bool rangeChosen() const;
    bool selectedChosen() const;
    // With the period chosen: the period on the field joined to the
    // selection, and formula 1 set on the report.
    void applyPeriod(QString *selection, const QString &field) const;
    // With "Selected" chosen: the picked items' values of a column as one
    // selection on the field. With nothing picked, asks the question: false
    // for No (print nothing), true with the selection left as it is for Yes.
    bool applyPickList(QString *selection, const QString &field, int column, const QString &question) const;
    // What an empty report of this window's choices would have shown, in
    // words: `what` ("No loans"), then the items picked in the list by
    // their texts in `pickColumn` (`noun` for one, e.g. "member 999"),
    // `more` (e.g. "of book 12"), and the period when one is chosen.
    QString nothingFound(const QString &what, const QString &noun = QString(), int pickColumn = -1,
                         const QString &more = QString()) const;

    // Label + control on one row.
    static QWidget *labelled(QWidget *parent, const QString &caption, QWidget *field);

    CheckListModel *m_list = nullptr;
    QTreeView *LvwName = nullptr;
    QRadioButton *OptAll = nullptr;
    QRadioButton *OptSelected = nullptr;
    QRadioButton *OptFull = nullptr;
    QRadioButton *OptRange = nullptr;
    QDateEdit *DtpFdt = nullptr;
    QDateEdit *DtpTdt = nullptr;
    QComboBox *CmbSort = nullptr;
    QPushButton *CmdSort = nullptr;
    QPushButton *CmdPrint = nullptr;
    QPushButton *CmdExit = nullptr;

private:
    void setupUi();
    void onCmdSortClicked();
    void onPeriodToggled();
    void onLvwNameClicked(const QModelIndex &index);

    const RepWindowSpec m_spec;
    QVBoxLayout *m_options = nullptr;
    QVBoxLayout *m_criteriaLayout = nullptr;
    QGroupBox *m_criteria = nullptr;
    int m_ownFrames = 0;
};
