# Runs the release configuration with one address setting replaced and reports whether it was
# accepted.
#   cmake -DVELLIX_SOURCE_DIR=... -DWORK=<dir> -DNAME=<setting> -DURL=<address> -P check_address.cmake
set(_defaults
  VELLIX_API_BASE_URL=https://api.example
  VELLIX_FIREBASE_API_KEY=k VELLIX_FIREBASE_APP_ID=a VELLIX_FIREBASE_MESSAGING_SENDER_ID=1
  VELLIX_GOOGLE_CLIENT_ID=g VELLIX_GOOGLE_CLIENT_SECRET=s VELLIX_APPLE_CLIENT_ID=a
  VELLIX_WEB_BILLING_URL=https://b.example VELLIX_WEBSITE_URL=https://w.example VELLIX_PUBLISHER_URL=https://p.example
  VELLIX_WIKI_URL=https://wiki.example VELLIX_MAP_URL=https://map.example
  VELLIX_DISCORD_INVITE_URL=https://d.example VELLIX_DISCORD_CHAT_CHANNEL_URL=https://d.example/c
  VELLIX_AVATAR_BASE_URL=https://h.example VELLIX_GAME_SERVER_ADDRESS=mc.example)
set(_values -DVELLIX_PROFILE=release -D${NAME}=${URL})
foreach(_d IN LISTS _defaults)
  string(REGEX REPLACE "=.*" "" _n "${_d}")
  if(NOT _n STREQUAL NAME)
    list(APPEND _values -D${_d})
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/probe -B ${WORK} -DVELLIX_SOURCE_DIR=${VELLIX_SOURCE_DIR} ${_values}
  RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_VARIABLE _err)
if(_rc EQUAL 0)
  message("accepted: ${NAME}=${URL}")
else()
  message("refused: ${NAME}=${URL}\n${_err}")
endif()
