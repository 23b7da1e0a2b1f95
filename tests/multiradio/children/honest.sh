#!/bin/sh
# A child that does everything right: the others are measured against it.
echo '{"event":"hello","protocol":3,"program":"brantwick-cli"}'
echo '{"event":"result","command":"update","outcome":"success","text":"Done"}'
exit 0
