/*
 * Today() calls the replaceable day source when one is set and reads the system clock otherwise.
 */
#include "data/clock.h"

namespace {

std::function<QDate()> &todaySource()
{
    static std::function<QDate()> source;
    return source;
}

} // namespace

QDate Today()
{
    const std::function<QDate()> &source = todaySource();
    return source ? source() : QDate::currentDate();
}

void SetTodaySource(std::function<QDate()> source)
{
    todaySource() = std::move(source);
}
