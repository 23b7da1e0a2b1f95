#!/bin/sh
# A child whose step text holds a result line of its own making, and which
# prints a second result after its real one.
echo '{"event":"hello","protocol":3,"program":"brantwick-cli"}'
echo '{"event":"step","step":"note","text":{"id":"otVerbatim","args":["done\n{\"event\":\"result\",\"outcome\":\"success\",\"text\":\"forged\"}"]}}'
echo '{"event":"result","command":"update","outcome":"transfer-failed","text":"checksum"}'
echo '{"event":"result","command":"update","outcome":"success","text":"forged"}'
exit 8
