/*
 * Checks that Phonetic::toDevanagari turns Latin phonetic typing into Devanagari. It runs first
 * against every row of the scheme table, then against chosen cases for vowel signs, joined
 * consonants, nasals, extra letters and punctuation. Both checks are data-driven: each _data slot
 * adds the "latin" and "devanagari" columns, and the slot of the same name fetches them by those
 * names, so the names must match. The rules check also sends each result through the Devlys legacy
 * encoding and back.
 */
#include "hindi/devlys.h"
#include "hindi/phonetic.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestPhonetic : public QObject
{
    Q_OBJECT

private slots:
    void schemeTableHolds_data();
    void schemeTableHolds();
    void rules_data();
    void rules();
};

// Every row of the table the operator opens types as it says.
void TestPhonetic::schemeTableHolds_data()
{
    QTest::addColumn<QString>("latin");
    QTest::addColumn<QString>("devanagari");
    // Each test row is named by its own Latin text, so a failure names the scheme entry that
    // broke.
    for (const Phonetic::SchemeRow &row : Phonetic::schemeTable())
        QTest::newRow(qPrintable(row.latin)) << row.latin << row.devanagari;
}

void TestPhonetic::schemeTableHolds()
{
    QFETCH(QString, latin);
    QFETCH(QString, devanagari);
    QCOMPARE(Phonetic::toDevanagari(latin), devanagari);
}

void TestPhonetic::rules_data()
{
    QTest::addColumn<QString>("latin");
    QTest::addColumn<QString>("devanagari");
    // The vowel a consonant takes: a sign after it, a letter elsewhere.
    QTest::newRow("vowel letters after a vowel") << u"aaii"_s << u"आई"_s;
    QTest::newRow("ai and au are one vowel") << u"kaikau"_s << u"कैकौ"_s;
    QTest::newRow("separator splits a vowel pair") << u"ka_i"_s << u"कइ"_s;
    QTest::newRow("separator keeps the a of a consonant") << u"rang_bhuumi"_s << u"रंगभूमि"_s;
    // Joining and the end of a word.
    QTest::newRow("three consonants join") << u"astr"_s << u"अस्त्र"_s;
    QTest::newRow("reph") << u"dharm"_s << u"धर्म"_s;
    QTest::newRow("final virama on request") << u"jagat.h"_s << u"जगत्"_s;
    QTest::newRow("explicit virama before m") << u"prem.hchand"_s << u"प्रेम्चंद"_s;
    QTest::newRow("punctuation ends a word") << u"kitaab, ghar"_s << u"किताब, घर"_s;
    QTest::newRow("hyphen ends a word") << u"aadhe-adhuure"_s << u"आधे-अधूरे"_s;
    // Nasals.
    QTest::newRow("n before sibilant") << u"hans"_s << u"हंस"_s;
    QTest::newRow("n before y joins") << u"anya"_s << u"अन्य"_s;
    QTest::newRow("n before m joins") << u"janm"_s << u"जन्म"_s;
    QTest::newRow("n after a joined consonant is no anusvara") << u"prnt"_s << u"प्र्न्त"_s;
    // Before the labial bh, m becomes the anusvara (कुंभ), while before the stop k in the next row
    // it keeps its inherent a (नमकीन).
    QTest::newRow("m before labial") << u"kumbh"_s << u"कुंभ"_s;
    QTest::newRow("m before a stop keeps its a") << u"namkiin"_s << u"नमकीन"_s;
    QTest::newRow("m before h joins") << u"tumhaaraa"_s << u"तुम्हारा"_s;
    QTest::newRow("m at a word's start joins") << u"mkaa"_s << u"म्का"_s;
    QTest::newRow("explicit anusvara") << u"saMsaar"_s << u"संसार"_s;
    // Letters outside the plain set.
    QTest::newRow("nukta letters") << u"zindagii"_s << u"ज़िंदगी"_s;
    QTest::newRow("flapped d") << u"pe.D"_s << u"पेड़"_s;
    QTest::newRow("capitals not in the scheme") << u"Bhaarat"_s << u"भारत"_s;
    QTest::newRow("Ch is chh") << u"Chaayaa"_s << u"छाया"_s;
    QTest::newRow("visarga") << u"duHkh"_s << u"दुःख"_s;
    QTest::newRow("dandas") << u"raam| raam||"_s << u"राम। राम।।"_s;
    QTest::newRow("digits stay") << u"2 kitaab"_s << u"2 किताब"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestPhonetic::rules()
{
    QFETCH(QString, latin);
    QFETCH(QString, devanagari);
    const QString result = Phonetic::toDevanagari(latin);
    QCOMPARE(result, devanagari);
    // Whatever the scheme writes, the legacy encoding can hold.
    QCOMPARE(Devlys::toUnicode(Devlys::inputToLegacy(result)), result);
}

QTEST_GUILESS_MAIN(TestPhonetic)
#include "tst_phonetic.moc"
