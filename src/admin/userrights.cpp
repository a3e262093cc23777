/*
 * Defines the menu tree that user rights are granted over and the rules for checking items in it.
 * RightsItems lists each menu entry's caption and object name in display order, with leading dots
 * marking depth. CountLevel turns those dots into a level, and ApplyCheckRules uses a list of such
 * levels to keep parents and sub-items in step after one item's check changes.
 */
#include "admin/userrights.h"

const QList<RightsItem> &RightsItems()
{
    // Order matters: an item's sub-items are the entries after it with more dots, up to the next
    // entry at its depth or above. Each depth adds four dots. The static list is built on the
    // first call and shared after that.
    static const QList<RightsItem> items{
        {QStringLiteral("File"), QStringLiteral("mnufile")},
        {QStringLiteral("....Library Detail"), QStringLiteral("MnuLibDtl")},
        {QStringLiteral("....Vendors"), QStringLiteral("MnuVendor")},
        {QStringLiteral("....Back Up Library"), QStringLiteral("MnuBackup")},
        {QStringLiteral("....Restore Library"), QStringLiteral("MnuRestore")},
        {QStringLiteral("....Import from Access"), QStringLiteral("mnuImportAccess")},
        {QStringLiteral("Book Masters"), QStringLiteral("MnuBookMaster")},
        {QStringLiteral("....Authors"), QStringLiteral("mnuAuthor")},
        {QStringLiteral("....Publishers"), QStringLiteral("mnuPublisher")},
        {QStringLiteral("....Titles"), QStringLiteral("MnuTitle")},
        {QStringLiteral("....Subjects"), QStringLiteral("MnuSub")},
        {QStringLiteral("Members"), QStringLiteral("MnuMembers")},
        {QStringLiteral("....Member Details"), QStringLiteral("MnuMem")},
        {QStringLiteral("....Card Transactions"), QStringLiteral("mnucardreturn")},
        {QStringLiteral("....Print Member Cards"), QStringLiteral("mnuMemberCards")},
        {QStringLiteral("Book"), QStringLiteral("MnuBook")},
        {QStringLiteral("....Purchase"), QStringLiteral("mnupurchase")},
        {QStringLiteral("....Find and Update"), QStringLiteral("mnubookdetail")},
        {QStringLiteral("....Transactions"), QStringLiteral("mnutransaction")},
        {QStringLiteral("....Overdue Books"), QStringLiteral("mnuOverdue")},
        {QStringLiteral("....Print Labels"), QStringLiteral("mnuLabels")},
        {QStringLiteral("Report"), QStringLiteral("mnureport")},
        {QStringLiteral("....Member Reports"), QStringLiteral("mnumem1")},
        {QStringLiteral("........Member Details"), QStringLiteral("MnuMemDtl")},
        {QStringLiteral("........Member History"), QStringLiteral("mnumemlogdtl")},
        {QStringLiteral("....Book Reports"), QStringLiteral("MnuBookPurchase")},
        {QStringLiteral("........Book Details"), QStringLiteral("mnubk")},
        {QStringLiteral("........Issued Books"), QStringLiteral("mnuissbk")},
        {QStringLiteral("........Book History"), QStringLiteral("mnubklogdtl")},
        {QStringLiteral("........Lost Book Detail"), QStringLiteral("mnulostbook")},
        {QStringLiteral("....Publishers' List"), QStringLiteral("MnuPublRep")},
        {QStringLiteral("....Authors' List"), QStringLiteral("MnuAuthRep")},
        {QStringLiteral("....Subjects' List"), QStringLiteral("MnuSubRep")},
        {QStringLiteral("....Vendor Reports"), QStringLiteral("MnuVendRep")},
        {QStringLiteral("........Vendor Detail"), QStringLiteral("MnuVendorDtl")},
        {QStringLiteral("........Vendor Labels"), QStringLiteral("MnuVendMail")},
        {QStringLiteral("........Purchase Report"), QStringLiteral("MnuPurchDtl")},
        {QStringLiteral("....Day's Collection"), QStringLiteral("MnuCollection")},
        {QStringLiteral("....Today"), QStringLiteral("MnuToday")},
        {QStringLiteral("Tools"), QStringLiteral("MnuTool")},
        {QStringLiteral("....Software Users"), QStringLiteral("MnuCreateUser")},
        {QStringLiteral("....Add New Library"), QStringLiteral("MnuAddLib")},
    };
    return items;
}

int CountLevel(const QString &text)
{
    // Only leading dots count. For example, "........Book Details" has 8 dots and is level 3,
    // "....Authors" has 4 and is level 2, and "Book" has none and is level 1.
    int dots = 0;
    while (dots < text.size() && text.at(dots) == QLatin1Char('.'))
        ++dots;
    // The bands are: 0 to 3 dots give 1, exactly 4 give 2, 5 to 8 give 3, 9 to 12 give 4, 13 to 16
    // give 5, and 17 or more give 0.
    if (dots < 4)
        return 1;
    if (dots < 5)
        return 2;
    if (dots < 9)
        return 3;
    if (dots < 13)
        return 4;
    if (dots < 17)
        return 5;
    return 0;
}

QVector<bool> ApplyCheckRules(const QVector<int> &levels, QVector<bool> checked, int index)
{
    // Works on the shorter of the two lists; an index outside it returns checked unchanged.
    const int n = int(qMin(levels.size(), checked.size()));
    if (index < 0 || index >= n)
        return checked;
    const int level = levels.at(index);

    // A parent is checked only through one of its sub-items.
    bool hasSub = false;
    bool subChecked = false;
    // The items right after index with a deeper level are its sub-items. The scan stops at the
    // first checked one.
    for (int i = index + 1; i < n && levels.at(i) > level; ++i) {
        hasSub = true;
        if (checked.at(i)) {
            subChecked = true;
            break;
        }
    }
    // Checking a parent with no checked sub-item undoes itself. An item with no sub-items keeps
    // the state it was given.
    if (hasSub && !subChecked)
        checked[index] = false;

    if (checked.at(index)) {
        // Check the chain of parents up to the top-level item.
        int current = level;
        // Walks backwards and checks each earlier item whose level is lower than the last one
        // checked, stopping at a level-1 item. For example, with levels 1, 2, 3 at indexes 0, 1, 2
        // and index 2 checked, index 1 is checked and then index 0.
        for (int i = index - 1; i >= 0; --i) {
            if (levels.at(i) < current) {
                checked[i] = true;
                current = levels.at(i);
            }
            if (levels.at(i) == 1)
                break;
        }
    } else {
        // Unchecking clears every sub-item too, so nothing stays checked under an unchecked
        // parent.
        for (int i = index + 1; i < n && levels.at(i) > level; ++i)
            checked[i] = false;
    }
    return checked;
}
