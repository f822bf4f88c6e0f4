# msi_property PACKAGE NAME prints NAME's value in the package's Property table, or nothing
# (sourced). msiinfo ends its lines with CR LF.
# shellcheck shell=bash
msi_property() { msiinfo export "$1" Property 2>/dev/null | tr -d '\r' | grep -P "^$2\t" | cut -f2; }
