# Runs the release configuration with one backend base URL and reports whether it was accepted.
#   cmake -DVELLIX_SOURCE_DIR=... -DWORK=<dir> -DURL=<base url> -P check_base_url.cmake
set(_values
  -DVELLIX_PROFILE=release -DVELLIX_API_BASE_URL=${URL}
  -DVELLIX_FIREBASE_API_KEY=k -DVELLIX_FIREBASE_APP_ID=a -DVELLIX_FIREBASE_MESSAGING_SENDER_ID=1
  -DVELLIX_GOOGLE_CLIENT_ID=g -DVELLIX_GOOGLE_CLIENT_SECRET=s -DVELLIX_APPLE_CLIENT_ID=a
  -DVELLIX_WEB_BILLING_URL=https://b.example -DVELLIX_WEBSITE_URL=https://w.example -DVELLIX_PUBLISHER_URL=https://p.example
  -DVELLIX_WIKI_URL=https://wiki.example -DVELLIX_MAP_URL=https://map.example
  -DVELLIX_DISCORD_INVITE_URL=https://d.example -DVELLIX_DISCORD_CHAT_CHANNEL_URL=https://d.example/c
  -DVELLIX_AVATAR_BASE_URL=https://h.example -DVELLIX_GAME_SERVER_ADDRESS=mc.example)
file(REMOVE_RECURSE ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/probe -B ${WORK} -DVELLIX_SOURCE_DIR=${VELLIX_SOURCE_DIR} ${_values}
  RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_VARIABLE _err)
if(_rc EQUAL 0)
  message("accepted: ${URL}")
else()
  message("refused: ${URL}\n${_err}")
endif()
