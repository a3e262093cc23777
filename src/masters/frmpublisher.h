#pragma once

#include "masters/namelistwindow.h"

// The publisher list ("Publishers"): the common name-list window with its own texts
// and rules (PublisherFamily()).
class FrmPublisher : public NameListWindow
{
    Q_OBJECT
public:
    explicit FrmPublisher(QWidget *parent = nullptr) : NameListWindow(PublisherFamily(), parent) {}
};
