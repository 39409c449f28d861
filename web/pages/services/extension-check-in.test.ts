import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { QueryClient, QueryObserver } from "@tanstack/react-query";
import { LibraryFileAccess } from "../../library/native-command-bridge";
import { startTestHost, type TestHost } from "../../test/test-host";
import { setShellTransport } from "../shell";
import { EXTENSION_CHECK_IN_FILE, extensionCheckInQuery, parseExtensionCheckIn, readExtensionCheckIn } from "./extension-check-in";

describe("parsing the check-in file", () => {
  test.each([
    ["no file", null, null],
    ["an empty text", "", null],
    ["text that is not JSON", "{lastSeenAt: 5", null],
    ["JSON that is no object", "17", null],
    ["JSON null", "null", null],
    ["a text lastSeenAt", '{"lastSeenAt":"1765800000000"}', null],
    ["no lastSeenAt", '{"seen":true}', null],
    ["the number 0", '{"lastSeenAt":0}', 0],
    ["the host's own file", '{"lastSeenAt":1765800000000}', 1765800000000],
  ])("%s", (_case, text, expected) => {
    expect(parseExtensionCheckIn(text)).toBe(expected);
  });
});

describe("reading the check-in through the test host", () => {
  let host: TestHost;
  beforeAll(async () => {
    host = await startTestHost();
    setShellTransport({ kind: "test-host", url: host.url });
  });
  afterAll(async () => {
    await host?.stop();
  });

  test("no file reads as null; the file the host writes reads as its time", async () => {
    expect(await readExtensionCheckIn()).toBeNull();
    mkdirSync(join(host.libraryFolder, ".local"), { recursive: true });
    writeFileSync(join(host.libraryFolder, EXTENSION_CHECK_IN_FILE), JSON.stringify({ lastSeenAt: 1765800000123 }));
    expect(await readExtensionCheckIn()).toBe(1765800000123);
  });

  test("a failed read keeps the last answer", async () => {
    let fail = false;
    const files = {
      readText: (path: string) => (fail ? Promise.reject("Couldn't read it.") : new LibraryFileAccess("library").readText(path)),
    };
    const client = new QueryClient({ defaultOptions: { queries: { retry: 1, retryDelay: 0 } } });
    const options = extensionCheckInQuery(files);
    expect(options.queryKey).toEqual(["browser-extension"]);
    expect(options.refetchInterval).toBe(5000);
    expect(options.refetchIntervalInBackground).toBe(true);
    expect(await client.fetchQuery(options)).toBe(1765800000123);
    fail = true;
    const observer = new QueryObserver(client, options);
    await observer.refetch();
    expect(observer.getCurrentResult().isError).toBe(true);
    expect(observer.getCurrentResult().data).toBe(1765800000123);
    observer.destroy();
    client.clear();
  });
});
