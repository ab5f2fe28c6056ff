import QtQuick
import Zelora

// The home of the window: a gate (sign-in, verification, introduction, rules, first game-account
// link) or the five sections with the layout the width calls for. While a screen is pushed
// on top, everything here is disabled: Tab, shortcuts (F5) and clicks reach only that screen.
Item {
    id: home
    enabled: Navigator.depth === 0
    // Scrolling keys nothing in the section used scroll its page.
    Keys.onPressed: function(event) {
        event.accepted = shown.item !== null && KeyScroll.scroll(shown.item, event.key, event.modifiers)
    }

    HomeScreenController {
        id: controller
        windowWidth: home.width
        onViewChanged: shown.show()
    }

    // Each change of view creates the new content afresh.
    Loader {
        id: shown
        objectName: "homeContent"
        anchors.fill: parent

        function show() {
            shown.sourceComponent = null
            shown.source = ""
            switch (controller.view) {
            case HomeScreenController.Login:
                shown.setSource("LoginScreen.qml")
                break
            case HomeScreenController.EmailVerification:
                shown.setSource("EmailVerificationScreen.qml")
                break
            case HomeScreenController.Onboarding:
                shown.setSource("OnboardingScreen.qml")
                break
            case HomeScreenController.RulesAgreement:
                shown.setSource("RulesAgreementScreen.qml")
                break
            case HomeScreenController.JoinServer:
                shown.sourceComponent = controller.optionalScreen("JoinServerScreen", "linkRequired: true")
                break
            case HomeScreenController.Wide:
                shown.setSource("HomeScreenWide.qml", { home: controller })
                break
            default:
                shown.setSource("HomeScreenNarrow.qml", { home: controller })
                break
            }
        }
        Component.onCompleted: show()
    }
}
