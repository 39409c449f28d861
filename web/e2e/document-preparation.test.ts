// A PDF dropped on the main window is saved, then prepared in the background by the real
// document helper: its card shows the drawn first page, and its words and page count are stored.
import { copyFileSync, existsSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, expect, test } from "vitest";
import { generatedPdf } from "../test/generated-pdf";
import { pageLoaded, type RunningApp, startApp, waitFor } from "./app";
import { libraryReady, savedItems } from "./library-pages";
import { artifacts, screenshot } from "./screens";

let app: RunningApp;

const script = <T>(body: string, ...args: unknown[]): Promise<T> => app.driver.executeScript(body, ...args) as Promise<T>;
const itemTitled = (title: string) => savedItems(app).find((item) => item.record.title === title);

beforeAll(async () => {
  app = await startApp();
  await pageLoaded(app);
  await libraryReady(app);
}, 120000);

afterAll(async () => {
  await app?.stop();
});

test("a dropped PDF gets its thumbnail card, page count and words from the preparation job", async () => {
  const pdf = Buffer.from(generatedPdf(["Harbour survey: tide tables", "Second page of the survey"])).toString("base64");
  await script(
    `const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
     const transfer = new DataTransfer();
     transfer.items.add(new File([bytes], "harbour-survey.pdf", { type: "application/pdf" }));
     const target = document.querySelector("[data-region='content']");
     for (const type of ["dragenter", "dragover", "drop"]) target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer }));`,
    pdf,
  );
  await waitFor(async () => itemTitled("harbour-survey.pdf") !== undefined, "the dropped PDF's item", 20000);
  const { id } = itemTitled("harbour-survey.pdf")!;
  await waitFor(async () => itemTitled("harbour-survey.pdf")?.record.thumbnail === "files/thumbnail.jpg", "the prepared thumbnail", 60000);
  const { record } = itemTitled("harbour-survey.pdf")!;
  expect(record.content).toMatchObject({ kind: "document", extension: "pdf", pages: 2, text: "Harbour survey: tide tables Second page of the survey" });
  expect(existsSync(join(app.home, "Quarn/items", id, "files/thumbnail.jpg"))).toBe(true);

  const cardPicture = `return (() => { const img = document.querySelector('[data-item-card="${id}"] [data-card-kind="document"] img'); return !!img && img.complete && img.naturalWidth > 0; })()`;
  await waitFor(() => script<boolean>(cardPicture), "the card's drawn first page", 30000);
  await new Promise((resolve) => setTimeout(resolve, 1000));
  await screenshot(app, "document-prepared-card.png");
  copyFileSync(join(app.home, "Quarn/items", id, "files/thumbnail.jpg"), join(artifacts, "document-prepared-thumbnail.jpg"));
}, 150000);
