#!/usr/bin/env bash
# Runs the app as WebKitWebDriver asks and records how it ended, so a test can see the exit status.
"$ZELTOR_E2E_APP" "$@"
status=$?
echo "$status" > "$ZELTOR_E2E_EXIT_FILE"
exit "$status"
