// The Drive remote against a stand-in Drive on 127.0.0.1, through the real HTTP plug-in of
// the test host.
import { afterAll, beforeAll, beforeEach, describe, expect, test } from "vitest";
import { fetch as shellFetch, setShellTransport } from "../pages/shell";
import { FakeDrive, FOLDER } from "../test/google-drive-server";
import { useTestHost } from "../test/library-fixture";
import {
  driveAccessLost,
  driveDidNotRespond,
  driveFullOrBusy,
  driveRefusedUpload,
  escapeQueryValue,
  GoogleDriveRemote,
} from "./google-drive-remote";

const host = useTestHost();
const drive = new FakeDrive();
const text = (value: string) => new TextEncoder().encode(value);
const read = (bytes: Uint8Array | null) => (bytes === null ? null : new TextDecoder().decode(bytes));

let tokenCalls = 0;
function remote(accessToken: () => Promise<string> = async () => "token-1"): GoogleDriveRemote {
  return new GoogleDriveRemote({
    fetch: (input, init) => shellFetch(input, init),
    accessToken: () => {
      tokenCalls++;
      return accessToken();
    },
    apiOrigin: drive.origin,
  });
}

beforeAll(() => drive.start());
afterAll(() => drive.close());
beforeEach(() => {
  setShellTransport({ kind: "test-host", url: host.url });
  drive.reset();
  tokenCalls = 0;
});

describe("folders", () => {
  test("four first uploads at once into an empty Drive create Quarn, items and each item's folders once", async () => {
    const cloud = remote();
    await Promise.all([
      cloud.upload("items/a/item.json", text("a")),
      cloud.upload("items/a/files/photo.jpg", text("pic")),
      cloud.upload("items/b/item.json", text("b")),
      cloud.upload("library.json", text("{}")),
    ]);
    // Quarn, items, items/a, items/a/files, items/b
    expect(drive.folderCreations).toBe(5);
    const quarn = drive.at("Quarn")!;
    expect(quarn).toMatchObject({ parent: "root", mimeType: FOLDER });
    expect(read(drive.at("Quarn/items/a/files/photo.jpg")!.bytes)).toBe("pic");
    expect(read(drive.at("Quarn/items/b/item.json")!.bytes)).toBe("b");
    expect(read(drive.at("Quarn/library.json")!.bytes)).toBe("{}");
    const folderLookups = drive.calls.filter((c) => c.q?.mimeType === FOLDER);
    const perFolder = new Map<string, number>();
    for (const c of folderLookups) perFolder.set(`${c.q!.parent}/${c.q!.name}`, (perFolder.get(`${c.q!.parent}/${c.q!.name}`) ?? 0) + 1);
    expect([...perFolder.values()].every((n) => n === 1)).toBe(true);
  });

  test("a lookup asks for one id in the Drive space, with its parameters in order", async () => {
    await remote().download("library.json");
    const [first] = drive.calls;
    expect(first.method).toBe("GET");
    expect(first.path).toBe("/drive/v3/files");
    expect([...first.query.keys()]).toEqual(["spaces", "q", "fields", "pageSize"]);
    expect(first.query.get("spaces")).toBe("drive");
    expect(first.query.get("q")).toBe(
      "'root' in parents and name = 'Quarn' and trashed = false and mimeType = 'application/vnd.google-apps.folder'",
    );
    expect(first.query.get("fields")).toBe("files(id)");
    expect(first.query.get("pageSize")).toBe("1");
  });

  test("a download under a missing folder answers null and creates nothing", async () => {
    await expect(remote().download("items/none/item.json")).resolves.toBeNull();
    expect(drive.folderCreations).toBe(0);
    expect(drive.calls.every((c) => c.method === "GET")).toBe(true);
  });

  test("a trashed Quarn is ignored and a new one is made in the root", async () => {
    const trashed = drive.add("Quarn", "root", { mimeType: FOLDER, trashed: true });
    await remote().upload("library.json", text("{}"));
    const live = drive.at("Quarn")!;
    expect(live.id).not.toBe(trashed.id);
    expect(drive.folderCreations).toBe(1);
  });

  test("of two files with one name the first answers", async () => {
    const quarn = drive.add("Quarn", "root", { mimeType: FOLDER });
    drive.add("library.json", quarn.id, { bytes: text("first") });
    drive.add("library.json", quarn.id, { bytes: text("second") });
    expect(read(await remote().download("library.json"))).toBe("first");
  });
});

describe("names", () => {
  test.each([
    ["it's.txt", "it\\'s.txt"],
    ["back\\slash", "back\\\\slash"],
    ["\\'", "\\\\\\'"],
  ])("%s is escaped as %s and found exactly", async (name, escaped) => {
    expect(escapeQueryValue(name)).toBe(escaped);
    const cloud = remote();
    await cloud.upload(`items/a/files/${name}`, text("one"));
    await cloud.upload(`items/a/files/${name}`, text("two"));
    expect(read(await remote().download(`items/a/files/${name}`))).toBe("two");
    expect([...drive.files.values()].filter((f) => f.name === name)).toHaveLength(1);
  });
});

describe("files", () => {
  test("a new file opens a POST session with its name and folder, then PUTs the bytes to its location", async () => {
    await remote().upload("library.json", text("{}"));
    const sessions = drive.calls.filter((c) => c.path.startsWith("/upload"));
    expect(sessions.map((c) => [c.method, c.path, c.query.get("uploadType")])).toEqual([
      ["POST", "/upload/drive/v3/files", "resumable"],
      ["PUT", "/upload-session/s1", null],
    ]);
  });

  test("re-uploading an existing file PATCHes a session on the same id and keeps it", async () => {
    await remote().upload("items/a/item.json", text("one"));
    const id = drive.at("Quarn/items/a/item.json")!.id;
    await remote().upload("items/a/item.json", text("two"));
    expect(drive.calls.some((c) => c.method === "PATCH" && c.path === `/upload/drive/v3/files/${id}`)).toBe(true);
    expect(drive.at("Quarn/items/a/item.json")).toMatchObject({ id, bytes: text("two") });
  });

  test("a download reads the bytes with alt=media", async () => {
    await remote().upload("items/a/files/blob.bin", new Uint8Array([0, 1, 254, 255]));
    drive.calls.length = 0;
    const bytes = await remote().download("items/a/files/blob.bin");
    expect([...bytes!]).toEqual([0, 1, 254, 255]);
    const media = drive.calls.at(-1)!;
    expect(media.path).toMatch(/^\/drive\/v3\/files\/f\d+$/);
    expect(media.query.get("alt")).toBe("media");
  });

  test("deleting an item's folder removes its files and forgets its cached folders", async () => {
    const cloud = remote();
    await cloud.upload("items/a/files/x.txt", text("x"));
    await cloud.delete("items/a");
    expect(drive.at("Quarn/items/a")).toBeUndefined();
    expect([...drive.files.values()].some((f) => f.name === "x.txt")).toBe(false);
    await cloud.upload("items/a/files/x.txt", text("again"));
    expect(read(drive.at("Quarn/items/a/files/x.txt")!.bytes)).toBe("again");
    // items/a and items/a/files made twice; Quarn and items once.
    expect(drive.folderCreations).toBe(6);
  });

  test("deleting a path that isn't there is no error", async () => {
    await expect(remote().delete("items/none")).resolves.toBeUndefined();
    expect(drive.calls.some((c) => c.method === "DELETE")).toBe(false);
  });

  test("every request asks for the token once and carries it", async () => {
    await remote().upload("library.json", text("{}"));
    expect(tokenCalls).toBe(drive.calls.length);
    expect(drive.calls.every((c) => c.token === "token-1")).toBe(true);
  });
});

describe("failures", () => {
  test.each([
    [401, driveAccessLost],
    [403, driveFullOrBusy],
    [429, driveDidNotRespond],
    [500, driveDidNotRespond],
  ])("a %i answer says %s", async (status, message) => {
    drive.fail(() => true, { status });
    await expect(remote().download("library.json")).rejects.toThrow(message);
  });

  test("a stale token is answered 401 and reported as lost access", async () => {
    await expect(remote(async () => "stale").upload("library.json", text("{}"))).rejects.toThrow(driveAccessLost);
  });

  test("a dropped connection rejects with the fetch's network error", async () => {
    drive.fail(() => true, { drop: true }, true);
    await expect(remote().download("library.json")).rejects.toThrow("error sending request");
  });

  test("a session without a location isn't accepted", async () => {
    drive.fail((c) => c.path.startsWith("/upload"), { noLocation: true });
    await expect(remote().upload("library.json", text("{}"))).rejects.toThrow(driveRefusedUpload);
  });

  test.each([
    ["another host", "http://localhost:1/upload-session/s1"],
    ["another port", "http://127.0.0.1:1/upload-session/s1"],
    ["another scheme", "https://127.0.0.1/upload-session/s1"],
  ])("a session on %s isn't accepted and gets no token", async (_what, location) => {
    drive.fail((c) => c.path.startsWith("/upload"), { location });
    await expect(remote().upload("library.json", text("{}"))).rejects.toThrow(driveRefusedUpload);
    expect(drive.calls.some((c) => c.method === "PUT")).toBe(false);
  });

  test("a folder that can't be made names its path", async () => {
    drive.fail((c) => c.method === "POST" && c.path === "/drive/v3/files", { status: 500 });
    await expect(remote().upload("items/a/item.json", text("a"))).rejects.toThrow(driveDidNotRespond);
  });
});
