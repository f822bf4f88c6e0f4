# What the planted-DLL tests share (sourced, with their arguments PROBE_EXE PLANTED_DLL
# WORK_DIR): a fresh work folder holding the probe, and the marker file that a plant writes
# when it is loaded (QV_PLANTED_MARKER, as a Windows path).
# shellcheck shell=bash
probe=$1
planted=$2
work=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
rm -rf "$work"
mkdir -p "$work"
cp "$probe" "$work/probe.exe"
marker="$work/planted-was-loaded"
export QV_PLANTED_MARKER="Z:${marker//\//\\}"
