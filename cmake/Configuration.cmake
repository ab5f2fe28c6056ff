# Build-time configuration: every address and identifier the product uses.
# `dev` points everything at 127.0.0.1 (devserver on 8790, Firebase Auth Emulator on 9099);
# `release` takes production values from -D and refuses to configure while one is missing.
# Secrets (API key, OAuth client secret) never live in source: in release they come from -D only.

set(VELLIX_PROFILE "dev" CACHE STRING "Configuration profile: dev or release")
set_property(CACHE VELLIX_PROFILE PROPERTY STRINGS dev release)

set(_dev_backend "http://127.0.0.1:8790")
set(_dev_auth "http://127.0.0.1:9099")

# name | dev value | release default ("" = must be given) | description
set(_vellix_settings
  "VELLIX_API_BASE_URL|${_dev_backend}||Backend base URL (origin, no trailing slash)"
  "VELLIX_FIREBASE_API_KEY|demo-api-key||Firebase web API key"
  "VELLIX_FIREBASE_APP_ID|1:000000000000:web:0000000000000000000000||Firebase web app id"
  "VELLIX_FIREBASE_MESSAGING_SENDER_ID|000000000000||Firebase messaging sender id"
  "VELLIX_FIREBASE_PROJECT_ID|demo-vellix|vellix-app|Firebase project id"
  "VELLIX_IDENTITY_TOOLKIT_URL|${_dev_auth}/identitytoolkit.googleapis.com|https://identitytoolkit.googleapis.com|Identity Toolkit base address"
  "VELLIX_SECURE_TOKEN_URL|${_dev_auth}/securetoken.googleapis.com|https://securetoken.googleapis.com|Secure Token base address"
  "VELLIX_GOOGLE_CLIENT_ID|vellix-dev-desktop||Google OAuth client id for desktop sign-in"
  "VELLIX_GOOGLE_CLIENT_SECRET|vellix-dev-desktop-secret||Google OAuth client secret for desktop sign-in"
  "VELLIX_GOOGLE_AUTH_URL|${_dev_backend}/oauth/google/authorize|https://accounts.google.com/o/oauth2/v2/auth|Google authorisation page"
  "VELLIX_GOOGLE_TOKEN_URL|${_dev_backend}/oauth/google/token|https://oauth2.googleapis.com/token|Google token endpoint"
  "VELLIX_APPLE_CLIENT_ID|vellix-dev-apple||Sign in with Apple service id"
  "VELLIX_APPLE_AUTH_URL|${_dev_backend}/oauth/apple/authorize|https://appleid.apple.com/auth/authorize|Sign in with Apple authorisation page"
  "VELLIX_APPLE_TOKEN_URL|${_dev_backend}/oauth/apple/token|https://appleid.apple.com/auth/token|Sign in with Apple token endpoint"
  "VELLIX_WEB_BILLING_URL|${_dev_backend}/dev/billing||Web billing page of the coin offering"
  "VELLIX_WEBSITE_URL|${_dev_backend}/site||Community website"
  "VELLIX_PUBLISHER_URL|${_dev_backend}/publisher||Publisher's website (privacy policy)"
  "VELLIX_WIKI_URL|${_dev_backend}/wiki||Community wiki"
  "VELLIX_MAP_URL|${_dev_backend}/map||World map site"
  "VELLIX_DISCORD_INVITE_URL|${_dev_backend}/dev/discord-invite||Discord invitation address"
  "VELLIX_DISCORD_CHAT_CHANNEL_URL|${_dev_backend}/dev/discord-channel||Discord in-server chat channel address"
  "VELLIX_AVATAR_BASE_URL|${_dev_backend}/heads||Player head picture service"
  "VELLIX_GAME_SERVER_ADDRESS|127.0.0.1||Minecraft server address shown in the join guide"
  "VELLIX_BEDROCK_FRIEND|vellix7|vellix7|Bedrock friend name for joining"
)

set(_vellix_missing "")
foreach(_entry IN LISTS _vellix_settings)
  string(REPLACE "|" ";" _parts "${_entry}")
  list(GET _parts 0 _name)
  list(GET _parts 1 _dev)
  list(GET _parts 2 _release)
  list(GET _parts 3 _doc)
  if(VELLIX_PROFILE STREQUAL "dev")
    set(_default "${_dev}")
  elseif(VELLIX_PROFILE STREQUAL "release")
    set(_default "${_release}")
  else()
    message(FATAL_ERROR "VELLIX_PROFILE must be 'dev' or 'release', not '${VELLIX_PROFILE}'")
  endif()
  if(NOT DEFINED ${_name} OR "${${_name}}" STREQUAL "")
    set(${_name} "${_default}" CACHE STRING "${_doc}" FORCE)
  endif()
  if("${${_name}}" STREQUAL "")
    list(APPEND _vellix_missing "${_name} (${_doc})")
  endif()
endforeach()

if(_vellix_missing)
  list(JOIN _vellix_missing "\n  -D" _msg)
  message(FATAL_ERROR "The release configuration needs these values on the command line:\n  -D${_msg}")
endif()

if(VELLIX_PROFILE STREQUAL "release")
  # Every request carries the user's ID token: plain http only to this machine itself.
  if(NOT VELLIX_API_BASE_URL MATCHES "^https://[^/]+$"
     AND NOT VELLIX_API_BASE_URL MATCHES "^http://(127\\.0\\.0\\.1|localhost|\\[::1\\])(:[0-9]+)?$")
    message(FATAL_ERROR "VELLIX_API_BASE_URL must be an https origin (or a loopback http origin) without a path or trailing slash")
  endif()
  # Pages the app links to as the community's own: a plain-http address could be swapped on the
  # way, like the API's.
  foreach(_name VELLIX_WEBSITE_URL VELLIX_PUBLISHER_URL)
    if(NOT ${_name} MATCHES "^https://[^/?#]+([/?#].*)?$"
       AND NOT ${_name} MATCHES "^http://(127\\.0\\.0\\.1|localhost|\\[::1\\])(:[0-9]+)?([/?#].*)?$")
      message(FATAL_ERROR "${_name} must be an https address (or a loopback http one)")
    endif()
  endforeach()
endif()

# The values end up in C++ string literals.
foreach(_entry IN LISTS _vellix_settings)
  string(REPLACE "|" ";" _parts "${_entry}")
  list(GET _parts 0 _name)
  if("${${_name}}" MATCHES "[\"\\\\\n]")
    message(FATAL_ERROR "${_name} must not contain quotes, backslashes or line breaks")
  endif()
endforeach()
