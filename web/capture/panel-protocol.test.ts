import { expect, test } from "vitest";
import { canSaveDraft, emptyDraft, isSavableLink, normaliseDraft, type FormDraft } from "./panel-protocol";

test.each([
  ["https://example.com/a?b=1", true],
  ["  http://news.example.org  ", true],
  ["example .com", false],
  ["example.com", false],
  ["ftp://example.com/file", false],
  ["https://localhost:3000/", false],
  ["https://exa mple.com", false],
  ["", false],
])("the link %j can be saved: %s", (url, allowed) => {
  expect(isSavableLink(url)).toBe(allowed);
});

test.each<[FormDraft, FormDraft, boolean]>([
  [{ kind: "note", text: "  # Title\n\nbody " }, { kind: "note", text: "  # Title\n\nbody " }, true],
  [{ kind: "note", text: "   \n " }, { kind: "note", text: "   \n " }, false],
  [{ kind: "link", url: " https://example.com/x " }, { kind: "link", url: "https://example.com/x" }, true],
  [{ kind: "quote", text: " Words. ", by: "  " }, { kind: "quote", text: "Words.", by: "" }, true],
  [{ kind: "code", filename: "", code: "   " }, { kind: "code", filename: "", code: "   " }, false],
  [{ kind: "code", filename: " a.py ", code: "x = 1\n", theme: "nord" }, { kind: "code", filename: " a.py ", code: "x = 1\n", theme: "nord" }, true],
  [
    { kind: "checklist", title: " Trip ", entries: [{ text: "Tickets", checked: true }, { text: "", checked: false }, { text: "  Bags  ", checked: false }] },
    { kind: "checklist", title: "Trip", entries: [{ text: "Tickets", checked: true }, { text: "Bags", checked: false }] },
    true,
  ],
  [{ kind: "checklist", title: "Only a title", entries: [{ text: "  ", checked: false }] }, { kind: "checklist", title: "Only a title", entries: [] }, false],
  [{ kind: "media", files: [] }, { kind: "media", files: [] }, false],
])("%j normalises to %j (savable: %s)", (draft, normalised, savable) => {
  expect(normaliseDraft(draft)).toEqual(normalised);
  expect(canSaveDraft(draft)).toBe(savable);
});

test("a code draft whose theme was never chosen has no theme key at all", () => {
  const draft = normaliseDraft({ kind: "code", filename: "", code: "a" });
  expect(Object.keys(draft)).toEqual(["kind", "filename", "code"]);
});

test("empty drafts", () => {
  expect(emptyDraft("checklist")).toEqual({ kind: "checklist", title: "", entries: [{ text: "", checked: false }] });
  expect(emptyDraft("code")).toEqual({ kind: "code", filename: "", code: "" });
});
