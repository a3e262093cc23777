#pragma once

#include "masters/namelist.h"

#include <QWidget>

class FlexGrid;
class HindiLineEdit;
class QLabel;
class QLineEdit;
class QRadioButton;

// Book titles, English and Hindi side by side ("Titles").
//
// Each side is a control array told apart by its index, 0 for English and
// 1 for Hindi; a control's objectName is its array name followed by the
// index: TxtName0 / TxtName1 (name boxes), MSFTitle0 / MSFTitle1 (grids),
// LblLanguage0 / LblLanguage1 ("English Titles" / "Hindi Titles").
// The option buttons OptStart and OptEmbed choose between titles starting
// with the typed text and titles containing it.
//
// Hindi titles are stored in the legacy DevLys encoding; TxtName1 is a
// HindiLineEdit and MSFTitle1 shows its column converted (shell/hinditext.h).
// Typed characters keep their case. One rename in progress serves both
// sides; ids are shared by both languages.
class FrmTitle : public QWidget
{
    Q_OBJECT
public:
    enum Side { English = 0, Hindi = 1 };

    explicit FrmTitle(QWidget *parent = nullptr);

    NameListSide *titleList(int side) const { return m_lists[side]; }

    static NameListRules titleRules(int side);
    // "'kh"kZd": the Hindi word for title in the legacy encoding.
    static QString hindiHeading();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setupUi();
    void onOptStartToggled(bool checked);

    QLabel *Label1 = nullptr;
    QLabel *LblLanguage[2] = {};
    QLineEdit *TxtName[2] = {};
    HindiLineEdit *m_hindiName = nullptr; // TxtName[Hindi]
    FlexGrid *MSFTitle[2] = {};
    QRadioButton *OptStart = nullptr;
    QRadioButton *OptEmbed = nullptr;
    RenameState m_rename;
    NameListSide *m_lists[2] = {};
};
