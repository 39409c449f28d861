import { expect, test } from "vitest";
import { createFieldSaver } from "./field-saver";

function held() {
  const sent: [string, unknown][] = [];
  const releases: (() => void)[] = [];
  const send = (id: string, fields: unknown) => {
    sent.push([id, fields]);
    return new Promise<void>((resolve) => releases.push(resolve));
  };
  return { sent, send, release: async () => { releases.shift()?.(); await new Promise((r) => setTimeout(r, 0)); } };
}

test("edits made while a save is on its way merge into one save, and the last value wins", async () => {
  const host = held();
  const saver = createFieldSaver(host.send);
  saver.save("q", { title: "A" });
  saver.save("q", { title: "AB" });
  saver.save("q", { title: "ABC", note: "n" });
  expect(host.sent).toEqual([["q", { title: "A" }]]);
  await host.release();
  expect(host.sent).toEqual([["q", { title: "A" }], ["q", { title: "ABC", note: "n" }]]);
  await host.release();
  await saver.settled();
  expect(host.sent).toHaveLength(2);
});

test("edits of two items are saved apart, in order", async () => {
  const host = held();
  const saver = createFieldSaver(host.send);
  saver.save("a", { title: "1" });
  saver.save("b", { title: "2" });
  saver.save("a", { title: "3" });
  await host.release();
  await host.release();
  await host.release();
  await saver.settled();
  expect(host.sent).toEqual([["a", { title: "1" }], ["b", { title: "2" }], ["a", { title: "3" }]]);
});

test("a failed save does not stop the later ones", async () => {
  const sent: string[] = [];
  const saver = createFieldSaver(async (_id, fields) => {
    sent.push(fields.title ?? "");
    if (fields.title === "bad") throw new Error("disk full");
  });
  const quiet = console.error;
  console.error = () => {};
  saver.save("a", { title: "bad" });
  saver.save("a", { title: "good" });
  await saver.settled();
  await saver.settled();
  console.error = quiet;
  expect(sent).toEqual(["bad", "good"]);
});
