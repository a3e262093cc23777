#pragma once

#include <QIcon>
#include <QString>

// The side bar's pictures: one drawn set, one size, one look, each showing
// what its item does. Keys are the items' picture names (ImgQuery, ...).
QIcon SideBarIcon(const QString &imageName);
