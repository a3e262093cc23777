#pragma once

#include "masters/namelistwindow.h"

// The subject list ("Subjects"): the common name-list window with its own texts
// and rules (SubjectFamily()).
class FrmSubject : public NameListWindow
{
    Q_OBJECT
public:
    explicit FrmSubject(QWidget *parent = nullptr) : NameListWindow(SubjectFamily(), parent) {}
};
