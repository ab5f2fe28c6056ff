// Sign-in forms, the verification check, the introduction and the rules agreement, driven
// through their controllers against an in-memory identity service and a loopback backend.

#include "screens/EmailLoginScreen.h"
#include "screens/EmailRegisterScreen.h"
#include "screens/EmailVerificationScreen.h"
#include "screens/LoginScreen.h"
#include "screens/OnboardingScreen.h"
#include "screens/PasswordResetScreen.h"
#include "screens/RulesAgreementScreen.h"
#include "signin/SignInStack.h"
#include "utils/Validators.h"

#include <QSignalSpy>
#include <QTest>

// Drives the sign-in, verification, introduction and rules screens through their public calls,
// without a user interface. Tests that need services first build a SignInStack, which bundles the
// identity service, scripted server, navigator and message bar; the screens are created without
// arguments, so the stack has to exist before them. A submit or button press starts asynchronous
// work, busy() marks its span, and QTRY macros spin the event loop until it ends. The results are
// then read from the screen, the navigator counters, the bar text and the server's request log.
class TestSignIn : public QObject
{
    Q_OBJECT

private slots:
    // A null message means the address is accepted. Plain literals fit the QString columns because
    // QtTest converts const char* row data to QString.
    void validateEmailRules_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("message");
        const QString empty = QStringLiteral("メールアドレスを入力してください");
        const QString malformed = QStringLiteral("メールアドレスの形式が正しくありません");
        QTest::newRow("plain") << "a@example.com" << QString();
        QTest::newRow("blanks around") << "  a@example.com \t" << QString();
        QTest::newRow("subdomain") << "a.b+c@mail.example.co.jp" << QString();
        QTest::newRow("empty") << "" << empty;
        // Blanks are stripped before the emptiness test, so this gets the "please enter" message
        // and not the malformed one.
        QTest::newRow("blanks only") << "   " << empty;
        QTest::newRow("no dot after @") << "a@example" << malformed;
        // A dot counts only in the part after the @; "a.b" in front does not help "example".
        QTest::newRow("dot only before @") << "a.b@example" << malformed;
        QTest::newRow("space inside") << "a b@example.com" << malformed;
        // U+3000 is the full-width space of Japanese input, and it is refused inside an address
        // just like the ASCII one.
        QTest::newRow("ideographic space inside") << QStringLiteral("a\u3000b@example.com") << malformed;
        QTest::newRow("two @") << "a@b@example.com" << malformed;
        QTest::newRow("no @") << "example.com" << malformed;
        QTest::newRow("nothing before @") << "@example.com" << malformed;
        QTest::newRow("dot last") << "a@example." << malformed;
    }
    void validateEmailRules()
    {
        QFETCH(QString, input);
        QFETCH(QString, message);
        QCOMPARE(validateEmail(input), message);
    }

    // What each form shows under its fields and what reaches the identity service.
    void forms_data()
    {
        // Picks the branch in forms(); the reset form ignores the password and confirmation
        // columns.
        QTest::addColumn<QString>("form"); // login, register, reset
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        // Three entries in fixed order, with a null string where a field shows no error. A form
        // that lacks a field is padded with a null string in forms(), so one list shape serves the
        // three forms.
        QTest::addColumn<QStringList>("errors"); // e-mail, password, confirmation
        QTest::addColumn<bool>("sent");
        const QString noEmail = QStringLiteral("メールアドレスを入力してください");
        const QString badEmail = QStringLiteral("メールアドレスの形式が正しくありません");
        const QString noPassword = QStringLiteral("パスワードを入力してください");
        const QString shortPassword = QStringLiteral("パスワードは6文字以上で入力してください");
        const QString mismatch = QStringLiteral("パスワードが一致しません");
        const QStringList none{QString(), QString(), QString()};

        QTest::newRow("login ok, address trimmed") << "login"
                                                   << " old@example.com "
                                                   << "secret1"
                                                   << "" << none << true;
        // The six-character minimum belongs to registration. Login sends a shorter password as
        // typed, so an account that has one can still get in.
        QTest::newRow("login short password is sent") << "login"
                                                      << "short@example.com"
                                                      << "abc"
                                                      << "" << none << true;
        QTest::newRow("login empty password") << "login"
                                              << "old@example.com"
                                              << ""
                                              << "" << QStringList{QString(), noPassword, QString()} << false;
        // Both fields are checked in one submit; the first error does not hide the second.
        QTest::newRow("login both wrong") << "login"
                                          << ""
                                          << ""
                                          << "" << QStringList{noEmail, noPassword, QString()} << false;
        QTest::newRow("register ok") << "register"
                                     << " new@example.com"
                                     << "secret1"
                                     << "secret1" << none << true;
        // "12345" is one character short of six. The confirmation matches, so the length message
        // is the only one expected.
        QTest::newRow("register five characters")
            << "register"
            << "new@example.com"
            << "12345"
            << "12345" << QStringList{QString(), shortPassword, QString()} << false;
        QTest::newRow("register different passwords")
            << "register"
            << "new@example.com"
            << "secret1"
            << "secret2" << QStringList{QString(), QString(), mismatch} << false;
        // "x@y" has no dot after the @. The empty password gets the "please enter" text rather
        // than the length text, and two empty passwords are equal, so no mismatch is shown.
        QTest::newRow("register empty") << "register"
                                        << "x@y"
                                        << ""
                                        << "" << QStringList{badEmail, noPassword, QString()} << false;
        QTest::newRow("reset ok") << "reset"
                                  << " old@example.com  "
                                  << ""
                                  << "" << none << true;
        QTest::newRow("reset bad address") << "reset"
                                           << "old@@example.com"
                                           << ""
                                           << "" << QStringList{badEmail, QString(), QString()} << false;
    }
    void forms()
    {
        QFETCH(QString, form);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QStringList, errors);
        QFETCH(bool, sent);
        SignInStack stack;
        stack.identity.addUser(QStringLiteral("old@example.com"), QStringLiteral("secret1"), true);
        // Added straight to the identity service, which bypasses the registration form and its
        // length rule.
        stack.identity.addUser(QStringLiteral("short@example.com"), QStringLiteral("abc"), true);

        if (form == QLatin1String("login")) {
            EmailLoginScreen screen;
            screen.submit(email, password);
            // Checked right after submit() without waiting, so field validation has to finish
            // before that call returns.
            QCOMPARE((QStringList{screen.emailError(), screen.passwordError(), QString()}), errors);
            if (sent) {
                // Signed in with the trimmed address; the screens close back to the home screen.
                QTRY_VERIFY(!screen.busy());
                QCOMPARE(stack.authProvider->email(), email.trimmed());
                QCOMPARE(stack.navigator.popAlls, 1);
                // Polled because the account request may reach the server after busy has cleared.
                QTRY_COMPARE(stack.requestsTo("/account/me"), 1);
            }
        } else if (form == QLatin1String("register")) {
            EmailRegisterScreen screen;
            screen.submit(email, password, confirmation);
            QCOMPARE((QStringList{screen.emailError(), screen.passwordError(), screen.confirmationError()}),
                     errors);
            if (sent) {
                QTRY_VERIFY(!screen.busy());
                QVERIFY(stack.identity.byEmail.contains(email.trimmed()));
                // The address is trimmed on the way, but the password must arrive exactly as
                // typed.
                QCOMPARE(stack.identity.byEmail[email.trimmed()].password, password);
                // A new address starts out unverified; the backend learns of the account later, as
                // verificationTimer() shows.
                QVERIFY(stack.authProvider->needsEmailVerification());
                QCOMPARE(stack.navigator.popAlls, 1);
                // Registration makes no backend call.
                QCOMPARE(stack.server.requests().size(), 0);
            }
        } else {
            PasswordResetScreen screen;
            screen.submit(email);
            QCOMPARE((QStringList{screen.emailError(), QString(), QString()}), errors);
            // In a rejected row nothing was started, so this passes at once.
            QTRY_VERIFY(!screen.busy());
            QCOMPARE(screen.sent(), sent);
            if (sent)
                QCOMPARE(screen.sentText(), QStringLiteral("old@example.com "
                                                           "宛に再設定用のメールを送信しました。\nメール内の"
                                                           "リンクからパスワードを再設定してください。"));
        }
        // A rejected form must leave no trace outside itself: nobody signed in and no screen
        // closed.
        if (!sent) {
            QCOMPARE(stack.authProvider->signedIn(), false);
            QCOMPARE(stack.navigator.popAlls, 0);
        }
        // Holds for accepted and rejected rows alike: field errors appear under the fields, not in
        // the message bar.
        QVERIFY(stack.bar().isEmpty());
    }

    // An empty message means the row accepts any text in the bar, as long as there is one.
    void failuresKeepTheFormAndReenable_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password")
            << "login" << QStringLiteral("メールアドレスまたはパスワードが正しくありません");
        QTest::newRow("address taken") << "register" << QString();
        QTest::newRow("unknown address for reset") << "reset" << QString();
    }
    void failuresKeepTheFormAndReenable()
    {
        QFETCH(QString, form);
        QFETCH(QString, message);
        SignInStack stack;
        stack.identity.addUser(QStringLiteral("old@example.com"), QStringLiteral("secret1"), true);
        // The three forms are held through their common QObject base, so the checks below read
        // busy and sent as Qt properties. Declared after the stack, it is destroyed first, while
        // the services still exist.
        std::unique_ptr<QObject> screen;
        if (form == QLatin1String("login")) {
            auto *s = new EmailLoginScreen;
            screen.reset(s);
            s->submit(QStringLiteral("old@example.com"), QStringLiteral("wrong!"));
        } else if (form == QLatin1String("register")) {
            auto *s = new EmailRegisterScreen;
            screen.reset(s);
            s->submit(QStringLiteral("old@example.com"), QStringLiteral("secret1"),
                      QStringLiteral("secret1"));
        } else {
            auto *s = new PasswordResetScreen;
            screen.reset(s);
            s->submit(QStringLiteral("nobody@example.com"));
        }
        QTRY_VERIFY(!screen->property("busy").toBool());
        QVERIFY(!stack.bar().isEmpty());
        if (!message.isEmpty())
            QCOMPARE(stack.bar(), message);
        QVERIFY(!stack.authProvider->signedIn() || form == QLatin1String("register"));
        QCOMPARE(stack.navigator.popAlls, 0);
        // property() returns an invalid QVariant for a name the object lacks, and that also
        // converts to false, so the line works for forms without this property.
        QCOMPARE(screen->property("sent").toBool(), false);
    }

    // A second submit while the first waits for the backend is ignored.
    void submitWhileBusy()
    {
        SignInStack stack;
        stack.identity.addUser(QStringLiteral("old@example.com"), QStringLiteral("secret1"), true);
        EmailLoginScreen screen;
        screen.submit(QStringLiteral("old@example.com"), QStringLiteral("secret1"));
        // busy has to be set before submit() returns; otherwise the second call could slip in
        // ahead of the first one's work.
        QVERIFY(screen.busy());
        screen.submit(QStringLiteral("old@example.com"), QStringLiteral("secret1"));
        // Navigation is blocked as well, which the empty pushed list confirms further down.
        screen.openRegister();
        QTRY_VERIFY(!screen.busy());
        // One sync request shows that the second submit was dropped and not queued.
        QCOMPARE(stack.requestsTo("/auth/sync"), 1);
        QVERIFY(stack.navigator.pushed.isEmpty());
        QCOMPARE(stack.navigator.popAlls, 1);
    }

    void loginChoices()
    {
        SignInStack stack;
        LoginScreen screen;
        QSignalSpy busy(&screen, &LoginScreen::busyChanged);
        screen.openEmailLogin();
        // Opening the form works here because nothing is in progress yet; the same call after
        // signInAnonymously() must do nothing.
        QTRY_COMPARE(stack.navigator.pushed, QStringList{QStringLiteral("EmailLoginScreen")});
        screen.signInAnonymously();
        QVERIFY(screen.busy());
        screen.signInAnonymously(); // ignored while busy
        screen.openEmailLogin();    // ignored while busy
        QTRY_VERIFY(!screen.busy());
        // One change to busy and one back. A second accepted sign-in would add two more.
        QCOMPARE(busy.count(), 2);
        QVERIFY(stack.authProvider->isAnonymousUser());
        QCOMPARE(stack.navigator.pushed.size(), 1);
        // An anonymous user has no address to verify, and is registered with the backend straight
        // away.
        QTRY_COMPARE(stack.requestsTo("/auth/sync"), 1);
        QVERIFY(stack.bar().isEmpty());
    }

    void verificationButtons_data()
    {
        QTest::addColumn<QString>("action");
        // Selects the failure to inject: a failed reload for "check", a refused mail for "resend".
        QTest::addColumn<bool>("fail");
        QTest::addColumn<QString>("bar");
        QTest::newRow("check, still unverified")
            << "check" << false << QStringLiteral("まだ確認が完了していません");
        QTest::newRow("check, no network")
            << "check" << true << QStringLiteral("通信エラーが発生しました。時間をおいて再度お試しください");
        QTest::newRow("resend") << "resend" << false << QStringLiteral("確認メールを再送信しました");
        QTest::newRow("resend, too many")
            << "resend" << true
            << QStringLiteral("試行回数が上限に達しました。時間をおいて再度お試しください");
    }
    void verificationButtons()
    {
        QFETCH(QString, action);
        QFETCH(bool, fail);
        QFETCH(QString, bar);
        SignInStack stack;
        // The second argument leaves the address unverified, which keeps the account from being
        // registered and the request log empty.
        stack.signIn(QStringLiteral("v@example.com"), false);
        EmailVerificationScreen screen;
        QCOMPARE(screen.message(),
                 QStringLiteral(
                     "v@example.com "
                     "宛に確認メールを送信しました。\nメール内のリンクを開いて認証を完了してください。"));
        if (action == QLatin1String("check")) {
            // failReload carries an error code, while failVerificationMail below is a plain
            // switch; the screen turns both into the text expected in the bar.
            if (fail)
                stack.identity.failReload = QStringLiteral("network-request-failed");
            screen.check();
        } else {
            stack.identity.failVerificationMail = fail;
            screen.resend();
        }
        QTRY_VERIFY(!screen.busy());
        QCOMPARE(stack.bar(), bar);
        // Both buttons talk to the identity service alone, so the backend sees nothing while the
        // address is unverified.
        QCOMPARE(stack.server.requests().size(), 0);
    }

    // The quiet check runs on its timer, shows nothing when it fails or finds nothing, and
    // stops with the screen.
    void verificationTimer()
    {
        SignInStack stack;
        stack.signIn(QStringLiteral("v@example.com"), false);
        auto *screen = new EmailVerificationScreen;
        QCOMPARE(screen->checkIntervalMs(), 10000);
        QVERIFY(screen->timerActive());
        // Shortened from 10000 ms so that several checks fit into the default wait of the QTRY
        // macros.
        screen->setCheckIntervalMs(40);

        // Two reloads, not one, show that the timer repeats.
        QTRY_VERIFY(stack.identity.reloads >= 2); // unverified: nothing shown
        stack.identity.failReload = QStringLiteral("network-request-failed");
        const int before = stack.identity.reloads;
        // Counts on from the value taken after the failure was switched on. With before at 3, for
        // example, it waits for 5, so the failing path runs repeatedly.
        QTRY_VERIFY(stack.identity.reloads >= before + 2); // failing: nothing shown either
        QVERIFY2(stack.bar().isEmpty(), qPrintable(stack.bar()));
        QVERIFY(!stack.authProvider->hasAccount());

        // Verified: the authentication state registers the account, and the screen itself
        // does not navigate.
        stack.identity.failReload.reset();
        // The failure is removed first, since the reload has to succeed for the address to become
        // verified.
        stack.identity.verifyOnReload = true;
        QTRY_VERIFY(!stack.authProvider->needsEmailVerification());
        QTRY_VERIFY(stack.authProvider->hasAccount());
        // A lower bound, because the number of sync requests depends on how the timer and the
        // state change interleave.
        QVERIFY(stack.requestsTo("/auth/sync") >= 1);
        QCOMPARE(stack.navigator.popAlls + stack.navigator.pops, 0);
        QVERIFY(stack.bar().isEmpty());

        // Waits for a running check to end, so a reload already under way cannot blur the count
        // taken after the delete.
        QTRY_VERIFY(!screen->busy());
        delete screen;
        const int atClose = stack.identity.reloads;
        // 200 ms spans five intervals of 40 ms; a timer that outlived the screen would raise the
        // count.
        QTest::qWait(200);
        QCOMPARE(stack.identity.reloads, atClose);
    }

    // A check still waiting when the screen closes touches nothing afterwards.
    void verificationClosedWhileChecking()
    {
        SignInStack stack;
        stack.signIn(QStringLiteral("v@example.com"), false);
        stack.identity.verifyOnReload = true;
        // Created on the heap so that the test can destroy it in the middle of its own check.
        auto *screen = new EmailVerificationScreen;
        screen->check();
        QVERIFY(screen->busy()); // waiting for the backend
        delete screen;
        // The account still arrives, because the provider registers it in reaction to the identity
        // state and does not need the screen.
        QTRY_VERIFY(stack.authProvider->hasAccount());
        // Gives a late continuation of the deleted screen the chance to run and show itself.
        QTest::qWait(50);
        QVERIFY(stack.bar().isEmpty());
    }

    void onboardingPages()
    {
        SignInStack stack;
        // Loads the stored flags first; the screen finishes by changing them through this
        // provider.
        stack.rules.load();
        OnboardingScreen screen;
        QCOMPARE(screen.pages().size(), 3);
        QCOMPARE(screen.currentIndex(), 0);
        QCOMPARE(screen.buttonLabel(), QStringLiteral("次へ"));
        screen.advance();
        QCOMPARE(screen.currentIndex(), 1);
        screen.setCurrentIndex(2); // a swipe
        QCOMPARE(screen.buttonLabel(), QStringLiteral("はじめる"));
        screen.setCurrentIndex(1); // swiping back
        QCOMPARE(screen.buttonLabel(), QStringLiteral("次へ"));
        // Index 5 is pulled back to 2, the last of the three pages.
        screen.setCurrentIndex(5); // past the end stays on the last page
        QCOMPARE(screen.currentIndex(), 2);
        // Reaching the last page is not enough. The introduction ends when advance() is called
        // there.
        QVERIFY(!stack.rules.onboardingDone());
        screen.advance();
        QVERIFY(stack.rules.onboardingDone());
        // Stored on the machine: the next start skips the introduction.
        RulesProvider again;
        again.load();
        QVERIFY(again.onboardingDone());
        // The two flags are stored separately: finishing the introduction does not imply agreement
        // to the rules.
        QVERIFY(!again.rulesAgreed());
    }

    void rulesAgreement_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("exact") << QStringLiteral("ルールを遵守します") << true;
        QTest::newRow("blanks around") << QStringLiteral("  ルールを遵守します\t ") << true;
        // The trim has to cover U+3000 too, since a Japanese keyboard easily adds it.
        QTest::newRow("ideographic blanks around")
            << QStringLiteral("\u3000ルールを遵守します\u3000") << true;
        QTest::newRow("punctuation added") << QStringLiteral("ルールを遵守します。") << false;
        QTest::newRow("character missing") << QStringLiteral("ルールを遵守しま") << false;
        // Blanks are removed at the ends and not inside, so this text differs from the required
        // sentence.
        QTest::newRow("blank inside") << QStringLiteral("ルールを 遵守します") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void rulesAgreement()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enabled);
        SignInStack stack;
        stack.rules.load();
        RulesAgreementScreen screen;
        QSignalSpy changed(&screen, &RulesAgreementScreen::changed);
        screen.setText(typed);
        QCOMPARE(screen.confirmed(), enabled);
        // Called even when the text does not match: agree() must refuse by itself and not rely on
        // a disabled button.
        screen.agree();
        QCOMPARE(stack.rules.rulesAgreed(), enabled);
        // A second provider reads the stored value, so the check covers what was saved and not
        // just what is in memory.
        RulesProvider again; // what the next start reads
        again.load();
        QCOMPARE(again.rulesAgreed(), enabled);
    }

    // Confirmation is recomputed for each text. A match that is edited away must not stay valid
    // for a later agree().
    void rulesAgreementFollowsEveryEdit()
    {
        SignInStack stack;
        RulesAgreementScreen screen;
        screen.setText(QStringLiteral("ルールを遵守します"));
        QVERIFY(screen.confirmed());
        screen.setText(QStringLiteral("ルールを遵守しま"));
        QVERIFY(!screen.confirmed());
        screen.agree();
        QVERIFY(!stack.rules.rulesAgreed());
    }
};

// Unlike the shell tests, this uses QTEST_MAIN, which creates a GUI-capable application object
// when the GUI modules are linked.
QTEST_MAIN(TestSignIn)
#include "tst_signin.moc"
