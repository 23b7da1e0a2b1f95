#!/bin/sh
# A child whose exit status does not agree with its result line. With the
# port named "no-result" (or a path ending so) it ends without one.
echo '{"event":"hello","protocol":3,"program":"brantwick-cli"}'
if [ "${3##*/}" = no-result ]; then
    exit 0
fi
echo '{"event":"result","command":"update","outcome":"success","text":"Done"}'
exit 8
