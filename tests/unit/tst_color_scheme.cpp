// The Material 3 tonal-spot scheme (app/src/theme/material) against the
// reference values of @material/material-color-utilities 0.4.0 in
// tests/fixtures/color/schemes.json (regenerate with
// `node tests/fixtures/color/generate_schemes.mjs`). Every role of every
// seed, light and dark, must be equal to the integer.
#include "theme/material/TonalSpot.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QtTest>

namespace {

// The two parts are joined at compile time, so VELLIX_SOURCE_DIR must expand to a string literal.
// The tests also hand this path to QVERIFY2 as the message for an unreadable fixture.
const char *const kFixture = VELLIX_SOURCE_DIR "/tests/fixtures/color/schemes.json";

// "FF1E88E5" -> 0xFF1E88E5; false when the text is not 8 hexadecimal digits.
bool parseArgb(const QJsonValue &value, uint32_t *argb)
{
    const QString text = value.toString();
    bool ok = false;
    const uint parsed = text.toUInt(&ok, 16);
    // toUInt alone is too lenient: "1E88E5" parses to 0x001E88E5 but has 6 characters, so it is
    // refused here. A missing key reads as an empty string, for which ok is false. On failure
    // *argb keeps its value.
    if (!ok || text.size() != 8)
        return false;
    *argb = uint32_t(parsed);
    return true;
}

// Pads with zeros to eight digits so that a failure message shows the alpha too: 0x001E88E5 gives
// "001E88E5", not "1E88E5".
QString hex(uint32_t argb)
{
    return QStringLiteral("%1").arg(argb, 8, 16, QLatin1Char('0')).toUpper();
}

// A file that can't be opened, text that isn't JSON and JSON whose top level isn't an object all
// end as an empty object, so callers check isEmpty() first.
QJsonObject loadFixture()
{
    QFile file(QString::fromUtf8(kFixture));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

class TestColorScheme : public QObject
{
    Q_OBJECT

private slots:
    void fixtureMatchesRoleList();
    void themeSeedsArePresent();
    void tonalSpot_data();
    void tonalSpot();
    void alphaOfSeedIsIgnored();
};

// The fixture's role list is the library's names in material::Role order, so a
// role added, removed or reordered on either side fails here first.
void TestColorScheme::fixtureMatchesRoleList()
{
    const QJsonObject fixture = loadFixture();
    QVERIFY2(!fixture.isEmpty(), kFixture);
    QCOMPARE(fixture.value("library").toString(), QStringLiteral("@material/material-color-utilities@0.4.0"));
    const QJsonArray roles = fixture.value("roles").toArray();
    // The loop below runs over roleNames only, so extra names at the end of the fixture's list
    // would go unnoticed without this comparison.
    QCOMPARE(roles.size(), qsizetype(material::Role::Count));
    for (size_t i = 0; i < material::roleNames.size(); ++i) {
        const QString expected =
            QString::fromUtf8(material::roleNames[i].data(), qsizetype(material::roleNames[i].size()));
        QCOMPARE(roles.at(qsizetype(i)).toString(), expected);
    }
}

// The eight theme seeds of the app are all covered.
void TestColorScheme::themeSeedsArePresent()
{
    const QJsonObject fixture = loadFixture();
    QVERIFY2(!fixture.isEmpty(), kFixture);
    const QList<QPair<QString, QString>> themes = {
        {"blue", "FF1E88E5"},  {"light_blue", "FF29B6F6"}, {"green", "FF43A047"},    {"mint", "FF4DB6AC"},
        {"brown", "FF8D6E63"}, {"orange", "FFFB8C00"},     {"lavender", "FF9575CD"}, {"coral", "FFFF6F61"},
    };
    const QJsonArray seeds = fixture.value("seeds").toArray();
    for (const auto &[id, seed] : themes) {
        // The comparison in the loop runs only for a matching id. Without this flag a theme absent
        // from the fixture would pass unchecked.
        bool found = false;
        for (const QJsonValue &entry : seeds) {
            const QJsonObject object = entry.toObject();
            if (object.value("id").toString() == id) {
                QCOMPARE(object.value("seed").toString(), seed);
                found = true;
            }
        }
        QVERIFY2(found, qPrintable(id));
    }
}

void TestColorScheme::tonalSpot_data()
{
    QTest::addColumn<uint>("seed");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QJsonObject>("expected");

    const QJsonObject fixture = loadFixture();
    QVERIFY2(!fixture.isEmpty(), kFixture);
    const QJsonArray seeds = fixture.value("seeds").toArray();
    // A missing "seeds" key reads as an empty array, which would add no rows and so compare no
    // scheme at all.
    QVERIFY(seeds.size() >= 8);
    for (const QJsonValue &entry : seeds) {
        const QJsonObject object = entry.toObject();
        const QString id = object.value("id").toString();
        uint32_t seed = 0;
        QVERIFY2(parseArgb(object.value("seed"), &seed), qPrintable(id));
        // Each seed gives two rows, such as "blue-light" and "blue-dark". The streamed types must
        // match the columns declared above and the QFETCH types in tonalSpot().
        QTest::addRow("%s-light", qPrintable(id)) << uint(seed) << false << object.value("light").toObject();
        QTest::addRow("%s-dark", qPrintable(id)) << uint(seed) << true << object.value("dark").toObject();
    }
}

void TestColorScheme::tonalSpot()
{
    QFETCH(uint, seed);
    QFETCH(bool, dark);
    QFETCH(QJsonObject, expected);

    const material::Scheme scheme = material::tonalSpot(seed, dark);
    // Mismatches are gathered, because a QCOMPARE in the loop would return at the first one and
    // hide the scheme's other wrong roles.
    QStringList failures;
    for (size_t i = 0; i < scheme.size(); ++i) {
        const QString role =
            QString::fromUtf8(material::roleNames[i].data(), qsizetype(material::roleNames[i].size()));
        uint32_t want = 0;
        // want is still 0 when parsing fails, so the role is reported as missing instead of being
        // compared with 0.
        if (!parseArgb(expected.value(role), &want)) {
            failures << QStringLiteral("%1: missing in the fixture").arg(role);
            continue;
        }
        if (scheme[i] != want)
            failures << QStringLiteral("%1: got %2, want %3").arg(role, hex(scheme[i]), hex(want));
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
}

// Only the colour of the seed matters.
void TestColorScheme::alphaOfSeedIsIgnored()
{
    QCOMPARE(material::tonalSpot(0x001E88E5, false), material::tonalSpot(0xFF1E88E5, false));
    QCOMPARE(material::tonalSpot(0x808D6E63, true), material::tonalSpot(0xFF8D6E63, true));
    // The result has to be opaque whatever the seed's alpha. The literal is unsigned because
    // QCOMPARE wants both sides to have the same type.
    for (uint32_t argb : material::tonalSpot(0xFF43A047, true))
        QCOMPARE(argb >> 24, 0xFFu);
}

QTEST_GUILESS_MAIN(TestColorScheme)
#include "tst_color_scheme.moc"
