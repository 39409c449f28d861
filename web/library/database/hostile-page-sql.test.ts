// The library index's connections run in SQLite's defensive mode: the whole migration chain and a
// rebuild from the folder go through under it, while page SQL that writes the schema table by hand
// is refused and leaves the index working.
import { describe, expect, test } from "vitest";
import { useLibraryFixture } from "../../test/library-fixture";
import { openLibraryService } from "../library-service";

const fixture = useLibraryFixture(["info", "warn", "error"]);

const fileText = (value: unknown) => `${JSON.stringify(value, null, 2)}\n`;

function writeRecords(count: number): void {
  for (let n = 0; n < count; n++) {
    const id = `item-${String(n).padStart(4, "0")}`;
    fixture.writeFile(
      `items/${id}/item.json`,
      fileText({
        id,
        title: `Saved note ${n}`,
        content: { kind: "note", note: { text: `Saved note ${n}` } },
        note: "",
        tags: [`Topic ${n % 3}`],
        collectionIds: [],
        createdAt: new Date(Date.UTC(2026, 0, 1) + n * 60_000).toISOString(),
        favorite: false,
        status: "active",
        appearance: { dominantColor: "#cfc8b9" },
        changedAt: `2026-01-02T00:00:00.000Z#dev_elsewhere${n}`,
      }),
    );
  }
}

const hostileStatements = [
  ["PRAGMA writable_schema=ON", "UPDATE sqlite_master SET sql = 'CREATE TABLE items(' WHERE name = 'items'"],
  ["PRAGMA writable_schema=1", "DELETE FROM sqlite_master WHERE name = 'items'"],
];

describe("defensive mode on the library index", () => {
  test("the migration chain and a rebuild of 30 records run under it", async () => {
    writeRecords(30);
    const opening = fixture.opening();
    await openLibraryService(opening);
    expect(opening.driver.transactions.length).toBeGreaterThan(2);
    expect(await fixture.rows("SELECT count(*) FROM items")).toEqual([[30]]);
    expect(await fixture.rows("SELECT count(*) FROM tags")).toEqual([[3]]);
    expect(await fixture.rows("PRAGMA integrity_check")).toEqual([["ok"]]);
  });

  test.each(hostileStatements)("page SQL %s then %s leaves the index as it was", async (pragma, write) => {
    writeRecords(5);
    await openLibraryService(fixture.opening());

    const driver = fixture.opening().driver;
    await expect(driver.executeTransaction([{ sql: pragma, params: [] }, { sql: write, params: [] }])).rejects.toBe(
      "Library index: table sqlite_master may not be modified",
    );
    await driver.queryRows({ sql: pragma, params: [] });
    await expect(driver.queryRows({ sql: write, params: [] })).rejects.toBe(
      "Library index: table sqlite_master may not be modified",
    );

    expect(await fixture.rows("SELECT count(*) FROM items")).toEqual([[5]]);
    expect(await fixture.rows("PRAGMA integrity_check")).toEqual([["ok"]]);
    // A later opening finds its migrations applied and the rows in place.
    const again = fixture.opening();
    const library = await openLibraryService(again);
    expect(library.deviceId).toMatch(/^dev_/);
    expect(await fixture.rows("SELECT count(*) FROM items")).toEqual([[5]]);
  });
});
