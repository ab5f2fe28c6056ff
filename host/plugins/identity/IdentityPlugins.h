#pragma once

#include <QObject>

class SecureStoreKeychain;
class FirebaseAuthClient;

// The host's secure store and its Firebase client, built from the build-time addresses.
struct IdentityPlugins
{
    SecureStoreKeychain *secureStore = nullptr;
    FirebaseAuthClient *firebase = nullptr; // both "firebase_auth" and "firebase_core"
};

IdentityPlugins createIdentityPlugins(QObject *owner);
