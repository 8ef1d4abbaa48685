import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { PlaceRouter } from "./place_router";

describe("the place router", () => {
  it("renders nothing for a place it does not know", () => {
    expect(renderToStaticMarkup(<PlaceRouter place="archive" lang="en" />)).toBe("");
    expect(renderToStaticMarkup(<PlaceRouter place="" lang="en" />)).toBe("");
  });

  it.each(["trash", "passwords", "locations", "help"])("shows the %s place under its own name", (place) => {
    expect(renderToStaticMarkup(<PlaceRouter place={place} lang="en" />)).toContain(`data-screen="${place}"`);
  });
});
