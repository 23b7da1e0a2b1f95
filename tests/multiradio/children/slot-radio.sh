#!/bin/sh
# A child for a slot whose radio is whatever serial number $SLOT_DIR/serial
# holds (an empty file: no radio). It notes in $SLOT_DIR/runs each command it
# ran and whether the password it was given was the one expected, never the
# password itself.
command=$1
if IFS= read -r given; then
    if [ "$given" = "$SLOT_PASSWORD" ]; then password=right; else password=wrong; fi
else
    password=none
fi
echo "$command $password" >> "$SLOT_DIR/runs"
serial=$(cat "$SLOT_DIR/serial")
echo '{"event":"hello","protocol":3,"program":"brantwick-cli"}'
if [ -z "$serial" ]; then
    echo "{\"event\":\"result\",\"command\":\"$command\",\"outcome\":\"no-answer\",\"text\":\"silent\"}"
    exit "$NO_ANSWER_EXIT"
fi
echo "{\"event\":\"radio\",\"serialNumber\":\"$serial\",\"afterUpdate\":false,\"versions\":[]}"
echo "{\"event\":\"result\",\"command\":\"$command\",\"outcome\":\"success\",\"text\":\"Done\"}"
exit 0
