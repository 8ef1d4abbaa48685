#!/usr/bin/env bash
# Runs the app as WebKitWebDriver asks and records how it ended, so a test can see the exit status.
# Its error output is kept beside the status too, for a start that ends early.
"$ZELTOR_E2E_APP" "$@" 2> >(tee "$ZELTOR_E2E_EXIT_FILE.stderr" >&2)
status=$?
echo "$status" > "$ZELTOR_E2E_EXIT_FILE"
exit "$status"
