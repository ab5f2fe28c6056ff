import QtQuick
import Zelora

// A player's profile card as the membership card.
MembershipCard {
    objectName: "playerCardView"
}
