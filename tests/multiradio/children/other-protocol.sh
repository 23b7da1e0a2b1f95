#!/bin/sh
# A child of another build. With the port named "unsaid" (or a path ending
# so) it names no protocol at all, as the children before there was one.
if [ "${3##*/}" != unsaid ]; then
    echo '{"event":"hello","protocol":4,"program":"brantwick-cli"}'
fi
echo '{"event":"step","step":1,"text":{"id":"otExtracting","args":[]}}'
echo '{"event":"result","command":"update","outcome":"success","text":"Done"}'
exit 0
