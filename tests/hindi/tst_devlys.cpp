/*
 * Tests the Devlys converter between legacy-font text and Unicode Devanagari, in both directions.
 * initTestCase reads vectors once from a tab-separated file, and two data-driven tests use them:
 * one converts to Unicode and one checks the round trip back. The hand-written rows cover
 * reordering, where the short i sign is typed before its cluster and the reph after it. They also
 * cover typing slips that draw the same glyphs and characters outside the mapping that pass
 * through unchanged. The toLegacy rows fix which spelling is written where two exist.
 * typedTextShowsAsTyped requires each word to survive conversion to legacy and back.
 */
#include "hindi/devlys.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <QTest>

using namespace Qt::StringLiterals;

// Two levels make the preprocessor expand QUILLMERE_TEST_DATA before "#" turns it into a string
// literal.
#define QUILLMERE_STRINGIFY_(x) #x
#define QUILLMERE_STRINGIFY(x) QUILLMERE_STRINGIFY_(x)

namespace {

// One line of the vectors file: legacy text, its Unicode form, and a note used only in the row
// name.
struct Vector
{
    QString legacy;
    QString unicode;
    QString note;
};

// The directory given by QUILLMERE_TEST_DATA is used if it holds the file; otherwise QFINDTESTDATA
// looks for it relative to the test.
QString vectorsPath()
{
#ifdef QUILLMERE_TEST_DATA
    // Stringified so that the directory may be given with or without quotes.
    QString dir = QString::fromUtf8(QUILLMERE_STRINGIFY(QUILLMERE_TEST_DATA));
    // A definition that already carried quotes gives a string with them included, so one
    // surrounding pair is removed.
    if (dir.size() >= 2 && dir.startsWith(QLatin1Char('"')) && dir.endsWith(QLatin1Char('"')))
        dir = dir.mid(1, dir.size() - 2);
    const QString path = dir + QStringLiteral("/devlys-vectors.tsv");
    if (QFileInfo::exists(path))
        return path;
#endif
    return QFINDTESTDATA("data/devlys-vectors.tsv");
}

} // namespace

class TestDevlys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void vectorToUnicode_data();
    void vectorToUnicode();
    void vectorRoundTrip_data();
    void vectorRoundTrip();

    void toUnicode_data();
    void toUnicode();
    void toLegacy_data();
    void toLegacy();
    void typedTextShowsAsTyped_data();
    void typedTextShowsAsTyped();

private:
    void addVectorRows();

    // Filled by initTestCase, which QtTest runs before any _data function reads it.
    QList<Vector> m_vectors;
};

void TestDevlys::initTestCase()
{
    const QString path = vectorsPath();
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable("cannot read vectors at '" + path + "'"));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (qsizetype i = 1; i < lines.size(); ++i) { // line 0 is the header
        // Blank lines are skipped, including the empty piece left after a final newline.
        if (lines.at(i).isEmpty())
            continue;
        const QStringList cells = lines.at(i).split(QLatin1Char('\t'));
        // Every data line must split into exactly three cells. i + 1 reports the 1-based line
        // number of the file.
        QVERIFY2(cells.size() == 3, qPrintable(QStringLiteral("line %1: %2 cells").arg(i + 1).arg(cells.size())));
        m_vectors.append({cells.at(0), cells.at(1), cells.at(2)});
    }
    // An empty file fails here instead of letting the vector tests pass with no rows.
    QVERIFY(!m_vectors.isEmpty());
}

// Shared by both vector _data functions. Each row name holds the legacy text and the note, so
// failures can be told apart.
void TestDevlys::addVectorRows()
{
    QTest::addColumn<QString>("legacy");
    QTest::addColumn<QString>("unicode");
    for (const Vector &v : std::as_const(m_vectors))
        QTest::addRow("%s (%s)", qPrintable(v.legacy), qPrintable(v.note)) << v.legacy << v.unicode;
}

void TestDevlys::vectorToUnicode_data() { addVectorRows(); }

void TestDevlys::vectorToUnicode()
{
    QFETCH(QString, legacy);
    QFETCH(QString, unicode);
    QCOMPARE(Devlys::toUnicode(legacy), unicode);
}

void TestDevlys::vectorRoundTrip_data() { addVectorRows(); }

void TestDevlys::vectorRoundTrip()
{
    QFETCH(QString, legacy);
    // Converting to Unicode and back must give the same legacy text.
    QCOMPARE(Devlys::toLegacy(Devlys::toUnicode(legacy)), legacy);
}

void TestDevlys::toUnicode_data()
{
    QTest::addColumn<QString>("legacy");
    QTest::addColumn<QString>("unicode");

    // ि typed first, placed after the whole cluster.
    QTest::newRow("short i past a half form") << u"ifjfLFkfr"_s << u"परिस्थिति"_s;
    QTest::newRow("short i past two half forms") << u"efU=eaMy"_s << u"मन्त्रिमंडल"_s;
    QTest::newRow("short i past a subscript ra") << u"fiz;"_s << u"प्रिय"_s;
    QTest::newRow("short i before =k") << u"f=kdks.k"_s << u"त्रिकोण"_s;
    QTest::newRow("short i with a nukta letter") << u"fQ+Ye"_s << u"फ़िल्म"_s;
    QTest::newRow("short i then anusvara") << u"flag"_s << u"सिंह"_s;
    QTest::newRow("short i with anusvara in one glyph") << u"\u00C7lg"_s << u"सिंह"_s;
    // A short i sign with no consonant after it is kept as a bare sign.
    QTest::newRow("short i with nothing after it") << u"f"_s << u"ि"_s;

    // Reph typed last, placed before the whole cluster.
    QTest::newRow("reph over a two-consonant cluster") << u"oYMZ"_s << u"वर्ल्ड"_s;
    QTest::newRow("reph over a three-consonant cluster") << u"oRL;Z"_s << u"वर्त्स्य"_s;
    QTest::newRow("reph past half forms and vowel sign") << u"'kh\"kZd"_s << u"शीर्षक"_s;
    QTest::newRow("reph past vowel signs and anusvara") << u"/keksZa"_s << u"धर्मों"_s;
    QTest::newRow("reph before a conjunct glyph") << u"dk;Z\u00D8e"_s << u"कार्यक्रम"_s;
    QTest::newRow("reph and short i in one cluster") << u"vkfFkZd"_s << u"आर्थिक"_s;
    QTest::newRow("reph with ii in one glyph") << u"rqd\u00CA"_s << u"तुर्की"_s;
    QTest::newRow("reph with anusvara in one glyph") << u"/ke\u00B1"_s << u"धर्मं"_s;
    QTest::newRow("reph with short i in one glyph") << u"vk\u00C6Fkd"_s << u"आर्थिक"_s;
    QTest::newRow("reph past a nukta typed after the vowel sign") << u"Mh+Z"_s << u"र्डी\u093C"_s;
    // A reph with no consonant before it is dropped.
    QTest::newRow("reph with nothing before it") << u"Zd"_s << u"क"_s;
    QTest::newRow("reph alone") << u"Z"_s << QString();

    // Typing slips that draw the same glyphs.
    QTest::newRow("e sign on both sides of anusvara") << u"esas"_s << u"में"_s;
    QTest::newRow("anusvara before e sign") << u"eas"_s << u"में"_s;
    QTest::newRow("candrabindu before uu sign") << u"g\u00A1w"_s << u"हूँ"_s;
    QTest::newRow("anusvara before o sign") << u"daks"_s << u"कों"_s;
    // Doubled marks collapse into one.
    QTest::newRow("doubled anusvara") << u"gaa"_s << u"हं"_s;
    QTest::newRow("doubled reph") << u"deZZ"_s << u"कर्म"_s;
    QTest::newRow("doubled aa after =") << u"Nk=kk"_s << u"छात्रा"_s;

    // Where several sequences could match, the longest one is converted as a single unit.
    QTest::newRow("longest sequence wins") << u"vkS"_s << u"औ"_s;
    QTest::newRow("nukta typed after the consonant") << u"d+"_s << u"क़"_s;
    QTest::newRow("visarga after a blank") << u"uke %"_s << u"नाम:"_s;

    QTest::newRow("Latin digits kept") << u"2024"_s << u"2024"_s;
    // Characters with no mapping, including other scripts, pass through unchanged.
    QTest::newRow("unidentified glyphs kept") << u"\u00A4\u00A7\u00DA\u00F0"_s << u"\u00A4\u00A7\u00DA\u00F0"_s;
    QTest::newRow("other scripts kept") << u"\u0436 \U0001F4D6"_s << u"\u0436 \U0001F4D6"_s;

    // Raw bytes read as Latin-1.
    QTest::newRow("byte 0x83 is a numeral") << u"\u0083\u0084"_s << u"१२"_s;
    QTest::newRow("byte 0x91 is half sha") << u"\u0091k"_s << u"ष"_s;
    QTest::newRow("byte 0x99 is half nna") << u"\u0099"_s << u"न्न्"_s;
    QTest::newRow("unassigned byte 0x81 kept") << u"\u0081"_s << u"\u0081"_s;
}

void TestDevlys::toUnicode()
{
    QFETCH(QString, legacy);
    QFETCH(QString, unicode);
    QCOMPARE(Devlys::toUnicode(legacy), unicode);
}

void TestDevlys::toLegacy_data()
{
    QTest::addColumn<QString>("unicode");
    QTest::addColumn<QString>("legacy");

    // The spellings chosen where the encoding has two.
    QTest::newRow("pra as i z") << u"प्रश्न"_s << u"iz'u"_s;
    QTest::newRow("kta as half ka") << u"भक्ति"_s << u"HkfDr"_s;
    QTest::newRow("pha nukta half keeps the nukta") << u"फ़्"_s << u"\u00B6+"_s;
    QTest::newRow("reph as Z after the vowel signs") << u"तुर्की"_s << u"rqdhZ"_s;
    QTest::newRow("anusvara after the reph") << u"धर्मों"_s << u"/keksZa"_s;
    QTest::newRow("short i and anusvara apart") << u"सिंह"_s << u"flag"_s;

    QTest::newRow("short i before a half form") << u"परिस्थिति"_s << u"ifjfLFkfr"_s;
    QTest::newRow("short i before a conjunct glyph") << u"मन्त्रिमंडल"_s << u"efU=eaMy"_s;
    QTest::newRow("short i and reph in one cluster") << u"आर्थिक"_s << u"vkfFkZd"_s;
    QTest::newRow("reph after a whole cluster") << u"वर्त्स्य"_s << u"oRL;Z"_s;
    QTest::newRow("ra with nothing after it") << u"र्"_s << u"j~"_s;
    QTest::newRow("subscript ra is no reph") << u"श्रम"_s << u"Je"_s;

    // A precomposed nukta letter and the same letter in two pieces give the same legacy text.
    QTest::newRow("nukta letter precomposed") << u"\u095E\u093F"_s << u"fQ+"_s;
    QTest::newRow("nukta letter in two pieces") << u"\u092B\u093C\u093F"_s << u"fQ+"_s;
    QTest::newRow("nukta half form in pieces") << u"\u091C\u093C\u094D\u091E"_s << u"T+\u00A5"_s;

    // Mixed text: only Devanagari is converted.
    QTest::newRow("legacy text already typed") << u"Hkkjr एक"_s << u"Hkkjr ,d"_s;
    QTest::newRow("Latin digits and punctuation") << u"भाग 2 (१९९०), A-Z."_s << u"Hkkx 2 (\u0192\u2039\u2039\u00E5), A-Z."_s;
    QTest::newRow("danda") << u"नाम।"_s << u"ukeA"_s;
    // Empty input gives empty output.
    QTest::newRow("empty") << QString() << QString();
}

void TestDevlys::toLegacy()
{
    QFETCH(QString, unicode);
    QFETCH(QString, legacy);
    QCOMPARE(Devlys::toLegacy(unicode), legacy);
}

void TestDevlys::typedTextShowsAsTyped_data()
{
    QTest::addColumn<QString>("unicode");

    // At least one word for every conjunct glyph input writes.
    const QStringList words = {
        u"अस्त्र"_s, u"उत्तम"_s, u"उत्त्पत्ति"_s, u"क्षत्रिय"_s, u"रक्षा"_s, u"पत्र्य"_s,
        u"प्रसन्न्य"_s, u"ज़्यादा"_s, u"भक्त"_s, u"चिह्न"_s, u"सह्य"_s, u"हृदय"_s,
        u"ब्रह्म"_s, u"उद्देश्य"_s, u"ज्ञान"_s, u"कुछ्य"_s, u"नाट्य"_s, u"पाठ्य"_s,
        u"आढ्य"_s, u"विद्या"_s, u"द्वार"_s, u"श्री"_s, u"राष्ट्र"_s, u"ड्रम"_s,
        u"ढ्रक"_s, u"छ्रम"_s, u"क्रम"_s, u"फ्रांस"_s, u"चंद्र"_s, u"प्रिया"_s,
        u"ग्राम"_s, u"पक्का"_s, u"चिट्ठी"_s, u"लट्टू"_s, u"गड्ढा"_s, u"अड्डा"_s,
        u"बुद्धि"_s, u"अन्न"_s, u"ह्रास"_s, u"हृषीकेश"_s, u"कृपा"_s, u"दृश्य"_s,
        u"विश्व"_s, u"ज़िक्र"_s, u"ख़्वाब"_s, u"ख़त"_s, u"ग़ज़ल"_s, u"पढ़ाई"_s,
        u"लड़की"_s, u"याद"_s, u"ऑफ़िस"_s, u"ओऔऐईआऊऋ"_s, u"०१२३४५६७८९"_s,
        u"रुपया"_s, u"रूप"_s, u"दुःख"_s, u"सोऽहम्"_s, u"डॉ॰"_s, u"कॅ"_s,
        u"दर्शन"_s, u"निर्माण"_s, u"पर्व्य"_s, u"मर्ज़ी"_s, u"कीर्ति"_s, u"वर्षों"_s,
    };
    for (const QString &word : words)
        QTest::newRow(qPrintable(word)) << word;
}

void TestDevlys::typedTextShowsAsTyped()
{
    QFETCH(QString, unicode);
    // Converting back to Unicode must restore the word. Converting again must give the same legacy
    // text, so that text is stable.
    const QString legacy = Devlys::toLegacy(unicode);
    QCOMPARE(Devlys::toUnicode(legacy), unicode);
    QCOMPARE(Devlys::toLegacy(Devlys::toUnicode(legacy)), legacy);
}

QTEST_GUILESS_MAIN(TestDevlys)
#include "tst_devlys.moc"
