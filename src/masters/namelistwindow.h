#pragma once

#include "masters/namelist.h"

#include <QWidget>

class FlexGrid;
class QLabel;
class QLineEdit;

// One row of the family of plain name lists (subjects, authors,
// publishers): the window's texts and its list's rules.
struct NameListFamily
{
    QString caption;
    QString heading;
    QString label;
    QString gridName;
    QString columnHeading;
    NameListRules rules;
};

const NameListFamily &SubjectFamily();
const NameListFamily &AuthorFamily();
const NameListFamily &PublisherFamily();

// The window of one plain name list: a heading, a name box (Label3,
// TxtName) and the grid of names. Typed letters become capitals; releasing
// Esc closes the window.
class NameListWindow : public QWidget
{
    Q_OBJECT
public:
    explicit NameListWindow(const NameListFamily &family, QWidget *parent = nullptr);

    const NameListFamily &family() const { return m_family; }
    NameListSide *nameList() const { return m_list; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setupUi();

    const NameListFamily &m_family;
    QLabel *Label1 = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *TxtName = nullptr;
    FlexGrid *m_grid = nullptr; // MSFAuthor or MSFPub
    RenameState m_rename;
    NameListSide *m_list = nullptr;
};
