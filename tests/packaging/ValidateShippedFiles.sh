#!/bin/sh
# The desktop entry, the AppStream metainfo and the manual page as the validators of the desktop
# read them. $1: the source folder packaging/, $2: the configured manual page.
set -eu
src=$1
man=$2
status=0
desktop-file-validate "$src"/example.varsel.VarselLite.desktop || status=1
appstreamcli validate --no-net "$src"/example.varsel.VarselLite.metainfo.xml || status=1
# groff prints nothing for a clean page
warnings=$(groff -man -ww -z "$man" 2>&1)
if [ -n "$warnings" ]; then
    echo "$warnings"
    status=1
fi
# the metainfo names the desktop entry, the icon and the program that are shipped
grep -q '<launchable type="desktop-id">example.varsel.VarselLite.desktop</launchable>' \
    "$src"/example.varsel.VarselLite.metainfo.xml || { echo "launchable"; status=1; }
grep -qx 'Icon=example.varsel.VarselLite' "$src"/example.varsel.VarselLite.desktop ||
    { echo "icon name"; status=1; }
grep -qx 'Exec=varsel --user-data' "$src"/example.varsel.VarselLite.desktop ||
    { echo "Exec"; status=1; }
grep -qx 'Exec=varsel --choose-profile' "$src"/example.varsel.VarselLite.desktop ||
    { echo "the new profile window's Exec"; status=1; }
exit $status
