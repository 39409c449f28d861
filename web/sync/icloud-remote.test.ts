// The iCloud Drive remote over the real file commands of the root "icloud", with a stand-in
// folder for the container.
import { mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { beforeEach, describe, expect, test, vi } from "vitest";
import { setShellTransport } from "../pages/shell";
import { useTestHost } from "../test/library-fixture";
import { ICloudRemote, icloudFolderPath, requestICloudDownload } from "./icloud-remote";

const host = useTestHost({ icloudFolder: true });

beforeEach(() => {
  setShellTransport({ kind: "test-host", url: host.url });
  rmSync(host.icloudFolder!, { recursive: true, force: true });
  mkdirSync(join(host.icloudFolder!, "items/n1"), { recursive: true });
});

function remoteWithRequests() {
  const requested: string[] = [];
  const remote = new ICloudRemote(undefined, async (path) => {
    requested.push(path);
    await requestICloudDownload(path);
  });
  return { remote, requested };
}

describe("ICloudRemote", () => {
  test("a file beside its own placeholder is read", async () => {
    writeFileSync(join(host.icloudFolder!, "items/n1/photo.jpg"), "bytes");
    writeFileSync(join(host.icloudFolder!, "items/n1/.photo.jpg.icloud"), "");
    const { remote, requested } = remoteWithRequests();
    expect(new TextDecoder().decode((await remote.download("items/n1/photo.jpg"))!)).toBe("bytes");
    expect(requested).toEqual([]);
  });

  test("a placeholder alone asks for the download and reads as absent", async () => {
    writeFileSync(join(host.icloudFolder!, "items/n1/.item.json.icloud"), "");
    const { remote, requested } = remoteWithRequests();
    expect(await remote.download("items/n1/item.json")).toBe(null);
    expect(requested).toEqual(["items/n1/item.json"]);
    expect(remote.isDownloadPending("items/n1/item.json")).toBe(true);
  });

  test("on the stand-in, the download request turns the placeholder into its file for the next read", async () => {
    writeFileSync(join(host.icloudFolder!, "items/n1/.item.json.icloud"), '{"id":"n1"}');
    const remote = new ICloudRemote();
    expect(await remote.download("items/n1/item.json")).toBe(null);
    expect(new TextDecoder().decode((await remote.download("items/n1/item.json"))!)).toBe('{"id":"n1"}');
    expect(remote.isDownloadPending("items/n1/item.json")).toBe(false);
  });

  test("a path in a folder that doesn't exist reads as absent", async () => {
    const { remote, requested } = remoteWithRequests();
    expect(await remote.download("items/missing/item.json")).toBe(null);
    expect(requested).toEqual([]);
  });

  test("upload writes through the file commands and delete removes a whole folder", async () => {
    const { remote } = remoteWithRequests();
    await remote.upload("items/n2/files/a.txt", new TextEncoder().encode("hello"));
    expect(readFileSync(join(host.icloudFolder!, "items/n2/files/a.txt"), "utf8")).toBe("hello");
    await remote.delete("items/n2");
    expect(await remote.download("items/n2/files/a.txt")).toBe(null);
    await remote.delete("items/never-there");
  });

  test("a download request that climbs out of the folder is refused by the path rules", async () => {
    await expect(requestICloudDownload("../outside.txt")).rejects.toBe("That path is outside the library.");
  });

  test("the folder path is the stand-in folder", async () => {
    expect(await icloudFolderPath()).toBe(host.icloudFolder);
  });
});

describe("without a container", () => {
  const bare = useTestHost();
  test("the folder path is null and the file commands say iCloud Drive isn't available", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    setShellTransport({ kind: "test-host", url: bare.url });
    expect(await icloudFolderPath()).toBe(null);
    await expect(new ICloudRemote().download("library.json")).rejects.toBe("iCloud Drive isn't available on this device.");
  });
});
