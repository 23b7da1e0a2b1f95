#!/bin/sh
# A child that will not be stopped: SIGTERM is ignored. With the port named
# "past-erase" (or a path ending so) it has got as far as the erase.
trap '' TERM
echo '{"event":"hello","protocol":3,"program":"brantwick-cli"}'
if [ "${3##*/}" = past-erase ]; then
    echo '{"event":"step","step":"erase-pause","text":{"id":"otErasePause","args":["30"]},"secondsLeft":30}'
else
    echo '{"event":"step","step":"checking-radio","text":{"id":"otCheckingTarget","args":[]}}'
fi
while :; do sleep 0.1; done
