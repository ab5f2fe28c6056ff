// Text and symbols of the shared elements against what they are drawn on, in all eight themes
// in light and dark: WCAG AA, 4.5:1 for text, 3:1 for large text, symbols and the lines that
// show a control's state (focus ring, selection indicator, outlines). Disabled controls are
// exempt, as WCAG has it.
#include "theme/AppThemes.h"

#include <QImage>
#include <QList>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <cmath>

using material::Role;

namespace {

// Table rows must use these two constants and not their own numbers: lowestContrast() sorts rows
// into text and graphic by comparing the threshold with this one for equality.
constexpr double text = 4.5;
constexpr double graphic = 3.0;

// The opacity ScreenBackground draws its picture with.
constexpr double pictureLight = 0.18;
// measure() picks one of the two by scheme.isDark(). They have to follow ScreenBackground, or the
// picture rows are measured against a blend that is never drawn.
constexpr double pictureDark = 0.24;

// Turns an 8-bit sRGB channel into linear light from 0 to 1, as luminance has to be summed in
// linear values. The straight part covers 0 to 10 (10 / 255 = 0.0392); from 11 (0.0431) the power
// curve applies.
double channel(int c)
{
    const double s = c / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white gives 1. Alpha is ignored: a translucent
// colour has to go through over() first.
double luminance(QRgb c)
{
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// The lighter colour is always the numerator, so the order of the arguments doesn't matter. The
// result runs from 1 for equal colours to 1.05 / 0.05 = 21 for black and white.
double ratio(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `top` at `opacity` over `under`, as the scene graph blends it.
QRgb over(QRgb top, double opacity, QRgb under)
{
    // Each channel is rounded to the nearest 8-bit value, so white at 0.6 over black gives 153.
    // The alpha stored in top plays no part and the result is opaque; a caller with a translucent
    // colour multiplies its alpha into opacity.
    const auto mix = [opacity](int t, int u) { return int(std::lround(t * opacity + u * (1 - opacity))); };
    return qRgb(mix(qRed(top), qRed(under)), mix(qGreen(top), qGreen(under)), mix(qBlue(top), qBlue(under)));
}

// One row of the table: an ink, what it lies on and the contrast it must reach. Rows are filled by
// position, so the order of the fields is part of the table; the last two have defaults and can be
// left out.
struct Pair
{
    const char *element;
    Role ink;
    // Opacity of the ink itself. Below 1 the ink is mixed with the ground and its layer before it
    // is measured, as for the tab bar label at 0.8.
    double opacity;
    Role ground;
    bool overPicture; // the ground with ScreenBackground's picture on it
    // The lowest ratio that passes, either text or graphic from above.
    double needed;
    // A translucent layer over the ground, under the ink (a highlighted row).
    Role layer = Role::surface;
    // 0 means that there is no layer, and the role in layer is then not read.
    double layerOpacity = 0;
};

// What each shared element draws, and on what. Keep in step with app/qml/widgets and the home
// screen's rail and tab bar.
const QList<Pair> &pairs()
{
    // Built on the first call and shared from then on, so an index handed out by the data function
    // means the same row in the test function. The element string becomes the name of the test
    // row. Example of the longest form: "RankingTile highlighted name" is onSurface on surface
    // with the picture over it, then primaryContainer at 0.4, and must reach 4.5.
    static const QList<Pair> table{
        {"AppTitleBar title", Role::onSurface, 1, Role::surface, false, text},
        {"AppBar back arrow", Role::onSurface, 1, Role::surface, false, graphic},
        {"IconButton", Role::onSurfaceVariant, 1, Role::surface, false, graphic},
        {"FilledButton", Role::onPrimary, 1, Role::primary, false, text},
        {"FilledButton danger", Role::onError, 1, Role::error, false, text},
        {"TonalButton", Role::onSecondaryContainer, 1, Role::secondaryContainer, false, text},
        {"TextButton / OutlinedButton", Role::primary, 1, Role::surface, false, text},
        {"TextButton on a card", Role::primary, 1, Role::surfaceContainerLow, false, text},
        {"TextButton in a dialog", Role::primary, 1, Role::surfaceContainerHigh, false, text},
        {"TextButton on a notice", Role::primary, 1, Role::secondaryContainer, false, text},
        {"TextButton danger", Role::error, 1, Role::surface, false, text},
        {"TextButton danger in a dialog", Role::error, 1, Role::surfaceContainerHigh, false, text},
        {"OutlinedButton outline", Role::outline, 1, Role::surface, false, graphic},
        {"AppChip selected", Role::onSecondaryContainer, 1, Role::secondaryContainer, false, text},
        {"AppChip", Role::onSurfaceVariant, 1, Role::surface, false, text},
        {"AppChip symbol", Role::primary, 1, Role::surface, false, graphic},
        {"AppChip outline", Role::outline, 1, Role::surface, false, graphic},
        {"AppTabBar selected", Role::primary, 1, Role::surface, false, text},
        {"AppTabBar", Role::onSurfaceVariant, 1, Role::surface, false, text},
        {"AppTextField text", Role::onSurface, 1, Role::surfaceContainerHighest, false, text},
        {"AppTextField hint", Role::onSurfaceVariant, 1, Role::surfaceContainerHighest, false, text},
        {"AppTextField outline", Role::outline, 1, Role::surface, false, graphic},
        {"AppTextField focused outline", Role::primary, 1, Role::surface, false, graphic},
        {"AppTextField support text", Role::onSurfaceVariant, 1, Role::surface, false, text},
        {"AppTextField support text on a card", Role::onSurfaceVariant, 1, Role::surfaceContainerLow, false,
         text},
        {"AppTextField error", Role::error, 1, Role::surface, false, text},
        {"AppTextField error on a card", Role::error, 1, Role::surfaceContainerLow, false, text},
        {"SegmentedButtons selected", Role::onSecondaryContainer, 1, Role::secondaryContainer, false, text},
        {"SegmentedButtons", Role::onSurface, 1, Role::surface, false, text},
        {"EmptyState symbol", Role::onSurfaceVariant, 1, Role::surface, false, graphic},
        {"EmptyState message", Role::onSurfaceVariant, 1, Role::surface, false, text},
        {"AppCard text", Role::onSurface, 1, Role::surfaceContainerLow, false, text},
        {"AppCard secondary text", Role::onSurfaceVariant, 1, Role::surfaceContainerLow, false, text},
        {"AppCard symbol", Role::primary, 1, Role::surfaceContainerLow, false, graphic},
        {"MarkdownView in a dialog", Role::onSurface, 1, Role::surfaceContainerHigh, false, text},
        {"MarkdownView link in a dialog", Role::primary, 1, Role::surfaceContainerHigh, false, text},
        {"MarkdownView link on a card", Role::primary, 1, Role::surfaceContainerLow, false, text},
        {"Dialog title", Role::onSurface, 1, Role::surfaceContainerHigh, false, text},
        {"Dialog message", Role::onSurfaceVariant, 1, Role::surfaceContainerHigh, false, text},
        {"Message bar", Role::inverseOnSurface, 1, Role::inverseSurface, false, text},
        {"Message bar action", Role::inversePrimary, 1, Role::inverseSurface, false, text},
        {"Notice (rules, commands)", Role::onSecondaryContainer, 1, Role::secondaryContainer, false, text},
        {"Notes box", Role::onSurface, 1, Role::surfaceContainerHighest, false, text},
        {"Notes box marker", Role::primary, 1, Role::surfaceContainerHighest, false, text},
        {"PlayerHead placeholder", Role::onSurfaceVariant, 1, Role::surfaceContainerHighest, false, graphic},
        {"PullToRefresh", Role::primary, 1, Role::surfaceContainerHigh, false, graphic},
        {"AppBusyIndicator", Role::primary, 1, Role::surface, false, graphic},
        {"Rail selected symbol", Role::onSecondaryContainer, 1, Role::secondaryContainer, false, graphic},
        {"Rail symbol", Role::onSurfaceVariant, 1, Role::surface, false, graphic},
        {"Rail selected label", Role::onSurface, 1, Role::surface, false, text},
        {"Rail label", Role::onSurfaceVariant, 1, Role::surface, false, text},
        {"Tab bar selected label", Role::onPrimary, 1, Role::primary, false, text},
        {"Tab bar label", Role::onPrimary, 0.8, Role::primary, false, text},
        {"Tab bar symbol", Role::onPrimary, 0.8, Role::primary, false, graphic},
        {"Tab bar raised symbol", Role::onPrimary, 1, Role::primary, false, graphic},
        {"Introduction symbol", Role::primary, 1, Role::surface, false, graphic},
        {"Introduction title", Role::onSurface, 1, Role::surface, false, text},
        {"Introduction text", Role::onSurfaceVariant, 1, Role::surface, false, text},
        {"Introduction current dot", Role::primary, 1, Role::surface, false, graphic},
        {"Introduction dot", Role::outline, 1, Role::surface, false, graphic},
        {"Focus ring", Role::primary, 1, Role::surface, false, graphic},
        {"Focus ring on a card", Role::primary, 1, Role::surfaceContainerLow, false, graphic},
        {"Focus ring in a dialog", Role::primary, 1, Role::surfaceContainerHigh, false, graphic},
        {"Focus ring on a notice", Role::primary, 1, Role::secondaryContainer, false, graphic},
        {"Focus ring on the tab bar", Role::onPrimary, 1, Role::primary, false, graphic},
        {"ScreenBackground text", Role::onSurface, 1, Role::surface, true, text},
        {"ScreenBackground secondary text", Role::onSurfaceVariant, 1, Role::surface, true, text},
        {"ScreenBackground TextButton", Role::primary, 1, Role::surface, true, text},
        {"ScreenBackground symbol", Role::onSurfaceVariant, 1, Role::surface, true, graphic},
        {"ScreenBackground focus ring", Role::primary, 1, Role::surface, true, graphic},
        {"AppChip outline on a card", Role::outline, 1, Role::surfaceContainerLow, false, graphic},
        // 20 px bold is large text: 3:1.
        {"GuildCard rank number", Role::outline, 1, Role::surfaceContainerLow, false, graphic},
        {"RankingTile rank number", Role::onSurfaceVariant, 1, Role::surface, true, text},
        {"RankingTile value", Role::primary, 1, Role::surface, true, text},
        {"RankingTile highlighted name", Role::onSurface, 1, Role::surface, true, text,
         Role::primaryContainer, 0.4},
        {"RankingTile highlighted value", Role::primary, 1, Role::surface, true, text, Role::primaryContainer,
         0.4},
        {"RankingTile highlighted rank", Role::onSurfaceVariant, 1, Role::surface, true, text,
         Role::primaryContainer, 0.4},
        // The trade board's card. A finished request's card fades its head and the fills of its
        // boxes and note to 55 % over the card; its texts are drawn in full on those fills.
        {"TradeCard name", Role::onSurface, 1, Role::surfaceContainerLow, false, text},
        {"TradeCard date", Role::onSurfaceVariant, 1, Role::surfaceContainerLow, false, text},
        {"TradeCard star", Role::outline, 1, Role::surfaceContainerLow, false, graphic},
        {"TradeCard chat", Role::primary, 1, Role::surfaceContainerLow, false, graphic},
        {"TradeCard finished badge", Role::onSecondaryContainer, 1, Role::secondaryContainer, false, text},
        {"TradeCard withdrawn badge", Role::onErrorContainer, 1, Role::errorContainer, false, text},
        {"TradeCard goods", Role::onPrimaryContainer, 1, Role::primaryContainer, false, text},
        {"TradeCard payment", Role::onSurface, 1, Role::surfaceContainerHighest, false, text},
        {"TradeCard payment label", Role::onSurfaceVariant, 1, Role::surfaceContainerHighest, false, text},
        {"TradeCard note", Role::onSurface, 1, Role::surfaceContainer, false, text},
        {"TradeCard finished goods", Role::onPrimaryContainer, 1, Role::surfaceContainerLow, false, text,
         Role::primaryContainer, 0.55},
        {"TradeCard finished payment", Role::onSurface, 1, Role::surfaceContainerLow, false, text,
         Role::surfaceContainerHighest, 0.55},
        {"TradeCard finished payment label", Role::onSurfaceVariant, 1, Role::surfaceContainerLow, false,
         text, Role::surfaceContainerHighest, 0.55},
        {"TradeCard finished note", Role::onSurface, 1, Role::surfaceContainerLow, false, text,
         Role::surfaceContainer, 0.55},
    };
    return table;
}

// Every colour of the background picture, once.
QList<QRgb> pictureColours()
{
    // Read from the build's output and not from the source tree. A file that can't be loaded gives
    // a null image of height 0, so the loops don't run and the result is empty, which
    // initTestCase() catches.
    const QImage picture(QStringLiteral(VELLIX_OUTPUT_DIR "/data/assets/images/profile_background.png"));
    QSet<QRgb> seen;
    // ARGB32 is not premultiplied, so a pixel can be read as a QRgb with its true colour and its
    // own alpha. measure() needs both.
    const QImage rgb = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            seen.insert(line[x]);
    }
    // The order of a set is unspecified, which does no harm because measure() takes a minimum over
    // it. Dropping duplicates matters for time: the list is walked for each picture row in each
    // scheme.
    return {seen.cbegin(), seen.cend()};
}

// The lowest ratio found so far and the row, theme and brightness it belongs to.
struct Worst
{
    // The highest ratio possible, so the first lower one measured replaces it.
    double ratio = 21;
    QString where;
};

} // namespace

// Measures the rows of pairs() in the schemes that AppThemes builds. The picture's colours are
// loaded once, before the tests, and only read afterwards.
class TestContrast : public QObject
{
    Q_OBJECT

    QList<QRgb> _picture;

    // The lowest contrast of one pair in one scheme: over the picture, against every colour it
    // holds, blended as it is drawn (a translucent picture pixel under the text).
    double measure(const Pair &pair, const ColorScheme &scheme) const
    {
        QRgb ground = scheme.argb(pair.ground);
        // Puts the row's layer, if it has one, on whatever it is given. Plain and picture rows
        // share it, so the layer lies above the picture and below the ink in both.
        const auto layered = [&](QRgb under) {
            return pair.layerOpacity > 0 ? over(scheme.argb(pair.layer), pair.layerOpacity, under) : under;
        };
        // The ink is mixed with the layered plain ground. At opacity 1 this returns the ink's own
        // colour unchanged.
        const QRgb ink = over(scheme.argb(pair.ink), pair.opacity, layered(ground));
        // A plain row has a single ground, so one comparison settles it.
        if (!pair.overPicture)
            return ratio(ink, layered(ground));
        const double opacity = scheme.isDark() ? pictureDark : pictureLight;
        // With no picture colours the loop wouldn't run and 21 would be returned, letting each
        // picture row pass. initTestCase() has to rule that out.
        double lowest = 21;
        for (QRgb pixel : _picture) {
            // The pixel's own alpha scales the opacity of the picture: in a light scheme a pixel
            // of alpha 128 counts with 0.18 * 128 / 255, about 0.09. The layer comes last, over
            // the blended picture.
            const QRgb under = layered(over(pixel, opacity * qAlpha(pixel) / 255.0, ground));
            // The ink is opaque in every picture row, so it does not mix with the picture.
            lowest = std::min(lowest, ratio(ink, under));
        }
        return lowest;
    }

private slots:
    // Qt Test calls this once before the first test and runs none of the tests if it fails, so
    // measure() can rely on a filled _picture.
    void initTestCase()
    {
        _picture = pictureColours();
        QVERIFY2(_picture.size() > 1, "the background picture is missing: build the app first");
    }

    void everyPairMeetsAaInAllSixteenSchemes_data()
    {
        // The row carries only its position in pairs(); the test function looks the pair up again
        // in the same static list.
        QTest::addColumn<int>("index");
        for (int i = 0; i < pairs().size(); ++i)
            QTest::newRow(pairs()[i].element) << i;
    }

    void everyPairMeetsAaInAllSixteenSchemes()
    {
        QFETCH(int, index);
        const Pair &pair = pairs()[index];
        // An opaque ink on its own role would be 1:1 in each theme. This reports such a slip as a
        // fault of the table and not of the colours.
        QVERIFY(pair.ink != pair.ground);
        // Collected over the themes and both brightnesses, so that one run names each scheme in
        // which the pair falls short.
        QStringList failures;
        for (const AppThemeDefinition &theme : AppThemes::all()) {
            for (auto brightness : {AppThemes::Brightness::Light, AppThemes::Brightness::Dark}) {
                const ColorScheme scheme = AppThemes::build(theme, brightness).colors;
                const double r = measure(pair, scheme);
                // The unrounded ratio decides, while the message shows two decimals: 4.497 fails
                // against 4.5 and is printed as 4.50:1.
                if (r < pair.needed)
                    failures << QStringLiteral("%1 %2: %3:1")
                                    .arg(theme.id,
                                         scheme.isDark() ? QStringLiteral("dark") : QStringLiteral("light"))
                                    .arg(r, 0, 'f', 2);
            }
        }
        QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("needs %1:1; ").arg(pair.needed)
                                                + failures.join(QStringLiteral(", "))));
    }

    // The figures behind the table: the lowest text and graphic contrast found, and where.
    void lowestContrast()
    {
        // Walks the whole table again, because the data-driven test above runs one row at a time
        // and has no view of the lowest value over all rows.
        Worst worstText, worstGraphic;
        for (const Pair &pair : pairs()) {
            for (const AppThemeDefinition &theme : AppThemes::all()) {
                for (auto brightness : {AppThemes::Brightness::Light, AppThemes::Brightness::Dark}) {
                    const ColorScheme scheme = AppThemes::build(theme, brightness).colors;
                    const double r = measure(pair, scheme);
                    // An exact comparison of doubles works here because the rows hold the constant
                    // itself. A row with another threshold would be counted as graphic.
                    Worst &worst = pair.needed == text ? worstText : worstGraphic;
                    // Strictly lower, so of several equal results the first in table order is the
                    // one named.
                    if (r < worst.ratio)
                        worst = {
                            r, QStringLiteral("%1 (%2 %3)")
                                   .arg(QLatin1String(pair.element), theme.id,
                                        scheme.isDark() ? QStringLiteral("dark") : QStringLiteral("light"))};
                }
            }
        }
        // Printed on success too, which shows how much room is left before a change of colour
        // breaks a row.
        qInfo("lowest text contrast %.2f:1 at %s", worstText.ratio, qPrintable(worstText.where));
        qInfo("lowest graphic contrast %.2f:1 at %s", worstGraphic.ratio, qPrintable(worstGraphic.where));
        QVERIFY(worstText.ratio >= text);
        QVERIFY(worstGraphic.ratio >= graphic);
    }

    // The colours the tab bar had before: white and 60 % white on the primary colour. The table
    // must tell them apart from what passes, or it checks nothing.
    void theFormerTabBarColoursFail()
    {
        int failing = 0;
        for (const AppThemeDefinition &theme : AppThemes::all()) {
            // Only the dark schemes are tried. The claim is that the old colours fall short there
            // in each theme.
            const ColorScheme dark = AppThemes::build(theme, AppThemes::Brightness::Dark).colors;
            const QRgb bar = dark.argb(Role::primary);
            // Mixes white at 0.6 into the bar and measures the result against the same bar, using
            // over() and ratio() directly without a table row. It adds 1 when the text threshold
            // is missed.
            failing += ratio(over(qRgb(255, 255, 255), 0.6, bar), bar) < text ? 1 : 0;
        }
        // One theme in which the old colour passed would already break this test, so a new theme
        // with a very dark primary colour can do so without any error in the table.
        QCOMPARE(failing, AppThemes::all().size());
    }
};

QTEST_GUILESS_MAIN(TestContrast)
#include "tst_contrast.moc"
