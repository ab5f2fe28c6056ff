# Sourced by the Wine scripts: one headless, quiet, private Wine for the cross-built tests.
# Set VELLIX_WINE_PREFIX (inside the build tree) before sourcing.
export WINEPREFIX="${VELLIX_WINE_PREFIX:?}"
export WINEDEBUG=-all
export LANG=C.UTF-8 LC_ALL=C.UTF-8
# No Mono or Gecko installers, no desktop menu entries.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
WINE=${VELLIX_WINE:-wine}
WINESERVER=${VELLIX_WINESERVER:-wineserver}
