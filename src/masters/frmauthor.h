#pragma once

#include "masters/namelistwindow.h"

// The author list ("Authors"): the common name-list window with its own texts
// and rules (AuthorFamily()).
class FrmAuthor : public NameListWindow
{
    Q_OBJECT
public:
    explicit FrmAuthor(QWidget *parent = nullptr) : NameListWindow(AuthorFamily(), parent) {}
};
