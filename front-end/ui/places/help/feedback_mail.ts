// The feedback e-mail the Help place hands to the system's mail program. The firm's address is
// a build setting; the subject and message always travel percent-encoded.

/** Used when the build names no address of its own. */
export const DEFAULT_FEEDBACK_ADDRESS = "feedback@kelvor.example";

// Only a plain address may stand before the query, so a setting can never add fields of its own.
const PLAIN_ADDRESS = /^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+$/;

export function feedbackAddress(configured: unknown = import.meta.env.VITE_ZELTOR_FEEDBACK_ADDRESS): string {
  return typeof configured === "string" && PLAIN_ADDRESS.test(configured) ? configured : DEFAULT_FEEDBACK_ADDRESS;
}

export type FeedbackOutcome = { kind: "refused" } | { kind: "mailto"; address: string };

/** The `mailto:` text for the trimmed subject and message, or a refusal when either is empty. */
export function feedbackMailto(subject: string, message: string, to: string = feedbackAddress()): FeedbackOutcome {
  const cleanSubject = subject.trim();
  const cleanMessage = message.trim();
  if (cleanSubject === "" || cleanMessage === "") return { kind: "refused" };
  return {
    kind: "mailto",
    address: `mailto:${to}?subject=${encodeURIComponent(cleanSubject)}&body=${encodeURIComponent(cleanMessage)}`,
  };
}

/** Without the shell's hand-off, a link that is never added to the page is clicked; a failure is ignored. */
export function openMailto(address: string): void {
  try {
    const link = document.createElement("a");
    link.href = address;
    link.rel = "noreferrer";
    link.click();
  } catch {
    // the mail program may be missing; the status line already shows the address
  }
}
