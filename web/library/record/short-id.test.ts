import { expect, test } from "vitest";
import { shortId, shortIdAlphabet, shortIdFromUuid } from "./short-id";

test.each([
  ["00000000-0000-4000-8000-000000000000", "111111114Ay6byqtQtQyDN"],
  ["ffffffff-ffff-4fff-bfff-ffffffffffff", "xBuEXKpzVpVzLaDrb3orAX"],
  ["9b2c1f4e-3a5d-4c6b-8e7f-0a1b2c3d4e5f", "kamL5HfyXKwQtTh4qSoPq4"],
  ["00000000-0000-0000-0000-00000000003a", "1111111111111111111121"],
])("the UUID %s is written as %s", (uuid, id) => {
  expect(shortIdFromUuid(uuid)).toBe(id);
});

test("new ids are 22 characters of the alphabet with the lower-case letters first", () => {
  expect(shortIdAlphabet.slice(9, 12)).toBe("abc");
  const ids = new Set(Array.from({ length: 200 }, () => shortId()));
  expect(ids.size).toBe(200);
  for (const id of ids) expect(id).toMatch(/^[1-9a-km-zA-HJ-NP-Z]{22}$/);
});
