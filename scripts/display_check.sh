#!/usr/bin/env bash
# Exits 0 when a window can open here: a Wayland socket, or an X display that
# is set and, when it is local, has its socket. Otherwise says why on stderr.
set -u
rt="${XDG_RUNTIME_DIR:-/run/user/$(id -u)}"
if [ -n "${WAYLAND_DISPLAY:-}" ]; then
  case "$WAYLAND_DISPLAY" in /*) sock="$WAYLAND_DISPLAY" ;; *) sock="$rt/$WAYLAND_DISPLAY" ;; esac
  [ -S "$sock" ] && exit 0
fi
if [ -n "${DISPLAY:-}" ]; then
  case "$DISPLAY" in
    :* | unix:*)
      n="${DISPLAY#*:}"; n="${n%%.*}"
      [ -S "/tmp/.X11-unix/X$n" ] && exit 0
      echo "No display: DISPLAY is $DISPLAY, but no X server listens there." >&2
      exit 1 ;;
    *) exit 0 ;;  # a display on another host (ssh -X): taken as given
  esac
fi
if [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: WAYLAND_DISPLAY is $WAYLAND_DISPLAY, but there is no such socket." >&2
else
  echo "No display: neither DISPLAY nor WAYLAND_DISPLAY is set." >&2
fi
exit 1
