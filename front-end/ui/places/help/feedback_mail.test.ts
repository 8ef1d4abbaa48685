import { describe, expect, it } from "vitest";
import { DEFAULT_FEEDBACK_ADDRESS, feedbackAddress, feedbackMailto } from "./feedback_mail";

describe("the feedback e-mail", () => {
  it("percent-encodes the trimmed subject and message, ampersands and question marks included", () => {
    expect(feedbackMailto("  Tax & fees? ", " Line one\nline two & more ", "desk@kelvor.example")).toEqual({
      kind: "mailto",
      address: "mailto:desk@kelvor.example?subject=Tax%20%26%20fees%3F&body=Line%20one%0Aline%20two%20%26%20more",
    });
  });

  it.each([
    ["   ", "message"],
    ["subject", " \n "],
    ["", ""],
  ])("refuses subject %j with message %j", (subject, message) => {
    expect(feedbackMailto(subject, message)).toEqual({ kind: "refused" });
  });

  it("takes only a plain address from the build's setting", () => {
    expect(feedbackAddress("support@kelvor.example")).toBe("support@kelvor.example");
    expect(feedbackAddress("x@kelvor.example?cc=other@example.com")).toBe(DEFAULT_FEEDBACK_ADDRESS);
    expect(feedbackAddress("")).toBe(DEFAULT_FEEDBACK_ADDRESS);
    expect(feedbackAddress(undefined)).toBe(DEFAULT_FEEDBACK_ADDRESS);
  });
});
