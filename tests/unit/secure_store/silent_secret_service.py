# Owns the secret service's bus name and never answers a call: the keychain that hangs.
import time
import dbus

bus = dbus.SessionBus()
bus.request_name("org.freedesktop.secrets")
time.sleep(120)
