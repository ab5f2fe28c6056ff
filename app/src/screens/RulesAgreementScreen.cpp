/*
 * Compares the typed text with the fixed sentence and, once they match, passes the user's
 * agreement to RulesProvider.
 */
#include "screens/RulesAgreementScreen.h"

#include "providers/RulesProvider.h"
#include "screens/HomeScreen.h"
#include "services/MessageBars.h"

void RulesAgreementScreen::setText(const QString &text)
{
    if (text == _text)
        return;
    _text = text;
    // Worked out on each change of the text, so agree() can go by the flag alone. Extra blanks
    // inside the sentence still count as a mismatch.
    _confirmed = _text.trimmed() == sentence();
    emit changed();
}

void RulesAgreementScreen::agree()
{
    if (!_confirmed)
        return;
    RulesProvider *rules = RulesProvider::instance();
    if (!rules)
        return;
    try {
        rules->agreeRules();
    } catch (...) {
        // The flag applies for this run even when it could not be stored.
        showErrorSnackBar(this, std::current_exception());
    }
}

QQmlComponent *RulesAgreementScreen::rulesContent()
{
    return HomeScreen::optionalComponent(this, QStringLiteral("RulesContent"));
}
