/*
 * Pins down how an account record is read from JSON and what its small label helpers return. The
 * parsing tests feed object literals to Account::fromJson and separate three cases: absent or null
 * fields take defaults, well-formed fields are kept, and a wrong type makes the whole parse throw.
 * The remaining tests are tables of inputs and expected results for the provider check, the choice
 * of game link, the Discord name and the expiry label. Each test builds its own values, so they
 * share no state and can run in any order.
 */
#include "models/Account.h"
#include "utils/JsonReader.h"

#include <QJsonDocument>
#include <QTest>

namespace {
// Turns a fixture into an object and ends the whole run when the text is not a JSON object, so a
// typo in a fixture cannot pass for a result of the parser.
QJsonObject json(const char *text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        qFatal("bad fixture: %s", text);
    return doc.object();
}
} // namespace

class TestAccount : public QObject
{
    Q_OBJECT

private slots:
    // An empty object is a valid record: nothing is required, optional parts stay unset and lists
    // stay empty.
    void emptyObjectGivesDefaults()
    {
        const Account a = Account::fromJson({});
        QVERIFY(!a.uid);
        QVERIFY(a.providers.isEmpty());
        QVERIFY(!a.minecraftMain && !a.minecraftSub && !a.discord && !a.guild && !a.profileCard);
        QVERIFY(a.activeDevices.isEmpty() && a.deviceHistory.isEmpty() && a.equippedTitles.isEmpty());
        QVERIFY(!a.isBanned);
        QVERIFY(!a.isAnonymous());
        QVERIFY(!a.subscription.isSubscription);
        QVERIFY(!a.subscription.autoRenew);
        // The period label is the one text with a non-empty default here, so callers can show it
        // without a check.
        QCOMPARE(a.subscription.periodLabel, QStringLiteral("1か月"));
        QVERIFY(!a.subscription.expiresAt && !a.subscription.productId && !a.subscription.target);
    }

    // One record with almost every part filled in. The gaps are deliberate material for the
    // checks: the sub account is null and the history device has no platform.
    void fullRecord()
    {
        const Account a = Account::fromJson(json(R"({
            "uid": "u1", "providers": ["google", "email"],
            "minecraft": {"main": {"mc_name": "Steve", "mc_uuid": "uuid-1", "linked_at": "2025-01-01T00:00:00Z"},
                          "sub": null},
            "discord": {"user_id": "42", "name": "steve", "global_name": "Steve!", "supporter_role_granted": true},
            "guild": {"id": 7, "name": "Builders", "role": "master", "visibility": "public"},
            "devices": {"active": [{"udid": "fp-1", "platform": "windows"}], "history": [{"udid": "fp-0"}]},
            "profile_card": {"card_number": 12, "points": 300, "head_image_url": "x", "registered_at": "y"},
            "equipped_titles": [{"slot": 1, "title_id": 5, "name": "Pioneer", "icon_url": null}],
            "is_banned": false,
            "subscription": {"is_subscription": true, "auto_renew": true, "product_id": 3, "product_name": "Plus",
                             "price_coins": 500, "expires_at": "2025-04-01T09:30:00Z", "target": "sub",
                             "target_mc_name": "Alex", "period_label": "1年"}
        })"));
        QCOMPARE(a.uid.value(), QStringLiteral("u1"));
        QCOMPARE(a.providers, (QStringList{"google", "email"}));
        QCOMPARE(a.minecraftMain->mcName, QStringLiteral("Steve"));
        QCOMPARE(a.minecraftMain->linkedAt.value(), QStringLiteral("2025-01-01T00:00:00Z"));
        // An explicit null for the sub account reads the same as a missing one.
        QVERIFY(!a.minecraftSub);
        // The global name is preferred to the plain name, which is "steve" here.
        QCOMPARE(a.discord->displayName(), QStringLiteral("Steve!"));
        QCOMPARE(a.guild->name, QStringLiteral("Builders"));
        QCOMPARE(a.activeDevices.size(), 1);
        QCOMPARE(a.activeDevices[0].platform, QStringLiteral("windows"));
        // The history entry gives only a udid, so the platform falls back to "unknown".
        QCOMPARE(a.deviceHistory[0].platform, QStringLiteral("unknown"));
        QCOMPARE(a.equippedTitles[0].titleId, 5);
        QCOMPARE(a.profileCard->cardNumber.value(), 12);
        QVERIFY(a.subscription.isSubscription && a.subscription.autoRenew);
        QCOMPARE(a.subscription.priceCoins.value(), 500);
        QCOMPARE(a.subscription.periodLabel, QStringLiteral("1年"));
        // Only the label is reformatted, down to the minute and without the zone; the stored date
        // is ordinary text, as linkedAt above shows.
        QCOMPARE(a.subscription.expiresAtLabel().value(), QStringLiteral("2025/04/01 09:30"));
    }

    // Each row has a single wrong value, some nested two or three levels deep, and has to sink the
    // whole record instead of just losing that field.
    void wrongTypesFailTheWholeParse_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("providers not array") << QByteArray(R"({"providers": "google"})");
        QTest::newRow("is_banned as text") << QByteArray(R"({"is_banned": "false"})");
        QTest::newRow("minecraft as array") << QByteArray(R"({"minecraft": []})");
        QTest::newRow("main as text") << QByteArray(R"({"minecraft": {"main": "Steve"}})");
        QTest::newRow("mc_name as number") << QByteArray(R"({"minecraft": {"main": {"mc_name": 5}}})");
        QTest::newRow("discord name as bool") << QByteArray(R"({"discord": {"name": true}})");
        QTest::newRow("unused guild id as text") << QByteArray(R"({"guild": {"id": "7"}})");
        // A JSON number is not enough for an id: 7.5 has to be refused, not rounded to 7 or 8.
        QTest::newRow("guild id with fraction") << QByteArray(R"({"guild": {"id": 7.5}})");
        QTest::newRow("devices as array") << QByteArray(R"({"devices": []})");
        QTest::newRow("device entry not object") << QByteArray(R"({"devices": {"active": ["fp-1"]}})");
        // Null is accepted for a whole field, as nullsTakeDefaults shows, but not as an entry of
        // the device list.
        QTest::newRow("device entry null") << QByteArray(R"({"devices": {"history": [null]}})");
        QTest::newRow("title_id as text") << QByteArray(R"({"equipped_titles": [{"title_id": "5"}]})");
        QTest::newRow("unused card number as text")
            << QByteArray(R"({"profile_card": {"card_number": "1"}})");
        QTest::newRow("subscription flag as number")
            << QByteArray(R"({"subscription": {"is_subscription": 1}})");
        // 1e300 is a valid JSON number but far too large for an integer price, so it must throw
        // and not wrap or clamp.
        QTest::newRow("price beyond exact range")
            << QByteArray(R"({"subscription": {"price_coins": 1e300}})");
        QTest::newRow("period label as number") << QByteArray(R"({"subscription": {"period_label": 1}})");
    }
    void wrongTypesFailTheWholeParse()
    {
        QFETCH(QByteArray, body);
        const QJsonObject o = QJsonDocument::fromJson(body).object();
        // Text that is not valid JSON would give an empty object, which parses without an
        // exception. This check reports such a row as a bad fixture first.
        QVERIFY(!o.isEmpty());
        QVERIFY_THROWS_EXCEPTION(JsonParseError, Account::fromJson(o));
    }

    // Null counts as absent at the top level and inside devices, where a value of another wrong
    // type would throw.
    void nullsTakeDefaults()
    {
        const Account a = Account::fromJson(json(R"({"uid": null, "providers": null, "minecraft": null,
            "discord": null, "devices": {"active": null}, "is_banned": null, "subscription": null})"));
        QVERIFY(a.providers.isEmpty());
        QVERIFY(!a.discord);
        QVERIFY(!a.isBanned);
        QCOMPARE(a.subscription.periodLabel, QStringLiteral("1か月"));
    }

    void providersInTextForm()
    {
        // Entries of the list are turned into text whatever their simple type, so 3 becomes "3"
        // and null becomes "null". The list itself must still be an array.
        const Account a = Account::fromJson(json(R"({"providers": ["apple", 3, true, null]})"));
        QCOMPARE(a.providers, (QStringList{"apple", "3", "true", "null"}));
    }

    // An account is anonymous only if "anonymous" is its sole provider; an empty list does not
    // count.
    void isAnonymous_data()
    {
        QTest::addColumn<QStringList>("providers");
        QTest::addColumn<bool>("anonymous");
        QTest::newRow("only anonymous") << QStringList{"anonymous"} << true;
        QTest::newRow("anonymous and google") << QStringList{"anonymous", "google"} << false;
        QTest::newRow("none") << QStringList{} << false;
        QTest::newRow("email") << QStringList{"email"} << false;
    }
    void isAnonymous()
    {
        QFETCH(QStringList, providers);
        QFETCH(bool, anonymous);
        Account a;
        // Set directly, so this test does not depend on the parser.
        a.providers = providers;
        QCOMPARE(a.isAnonymous(), anonymous);
    }

    // Only the exact text "sub" picks the second account. An empty, unknown or upper-case type
    // falls back to the main one.
    void linkOf_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::newRow("main") << "main"
                              << "Steve";
        QTest::newRow("sub") << "sub"
                             << "Alex";
        QTest::newRow("empty") << ""
                               << "Steve";
        QTest::newRow("other") << "third"
                               << "Steve";
        QTest::newRow("upper-case SUB") << "SUB"
                                        << "Steve";
    }
    void linkOf()
    {
        QFETCH(QString, type);
        QFETCH(QString, name);
        const Account a = Account::fromJson(
            json(R"({"minecraft": {"main": {"mc_name": "Steve"}, "sub": {"mc_name": "Alex"}}})"));
        // Both accounts are present in the fixture, so the result can be dereferenced for each
        // row.
        QCOMPARE(a.linkOf(type)->mcName, name);
    }

    void discordDisplayName_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        QTest::newRow("global name") << QByteArray(R"({"name": "a", "global_name": "A"})") << "A";
        // An empty global name is treated like a missing one, so the plain name is shown.
        QTest::newRow("empty global name") << QByteArray(R"({"name": "a", "global_name": ""})") << "a";
        QTest::newRow("no global name") << QByteArray(R"({"name": "a"})") << "a";
        QTest::newRow("nothing") << QByteArray("{}") << "";
    }
    void discordDisplayName()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        QCOMPARE(DiscordLink::fromJson(QJsonDocument::fromJson(body).object()).displayName(), shown);
    }

    // A date is reformatted from 16 characters on, the length of "2025-04-01T09:30". One character
    // less and the text comes back unchanged.
    void expiresAtLabel_data()
    {
        QTest::addColumn<QVariant>("expiresAt"); // invalid = absent
        QTest::addColumn<QVariant>("label");
        QTest::newRow("absent") << QVariant() << QVariant();
        QTest::newRow("date only") << QVariant("2025-04-01") << QVariant("2025-04-01");
        QTest::newRow("15 characters") << QVariant("2025-04-01T09:3") << QVariant("2025-04-01T09:3");
        QTest::newRow("minutes") << QVariant("2025-04-01T09:30") << QVariant("2025/04/01 09:30");
        QTest::newRow("full") << QVariant("2025-04-01T09:30:00Z") << QVariant("2025/04/01 09:30");
        // The digits are copied as they stand: 23:59 at +09:00 stays 23:59 and is not converted to
        // another zone.
        QTest::newRow("zone kept out")
            << QVariant("2025-12-31T23:59:59+09:00") << QVariant("2025/12/31 23:59");
        QTest::newRow("empty") << QVariant("") << QVariant("");
    }
    void expiresAtLabel()
    {
        QFETCH(QVariant, expiresAt);
        QFETCH(QVariant, label);
        SubscriptionStatus s;
        // An invalid variant leaves the date unset, which is a different case from the empty text
        // in the last row.
        if (expiresAt.isValid())
            s.expiresAt = expiresAt.toString();
        const auto got = s.expiresAtLabel();
        // Presence is compared first, so an absent label cannot pass for an empty one.
        QCOMPARE(got.has_value(), label.isValid());
        if (got)
            QCOMPARE(*got, label.toString());
    }
};

// No GUI application is needed, since these tests only touch values.
QTEST_GUILESS_MAIN(TestAccount)
#include "tst_account.moc"
