#pragma once

#include <QDate>

#include <functional>

// The day the desk works on. Whatever stamps or checks "today" asks here, so
// a test can move the desk past midnight without waiting for it.
QDate Today();

// Replaces where Today() comes from; an empty function gives the system
// clock back. Tests set it and reset it when they end.
void SetTodaySource(std::function<QDate()> source);
