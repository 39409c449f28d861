// Sync benchmark: a generated library (BENCH_ITEMS, default 10,000) synced through the test host
// into an empty stand-in iCloud Drive folder, then an unchanged second run. Prints the cloud
// calls by kind (reads of library.json apart), the time per item and the manifest's size.
import { statSync } from "node:fs";
import { join } from "node:path";
import { generateLibrary } from "./generated-library";
import { startSyncDevices, TestCloud } from "../test/sync-devices";

const ITEM_COUNT = Number(process.env.BENCH_ITEMS ?? 10_000);

console.info = () => {};
console.warn = () => {};

const devices = await startSyncDevices();
try {
  generateLibrary(devices.hosts[0].libraryFolder, ITEM_COUNT);
  const openedAt = performance.now();
  const device = await devices.open("dev_A");
  const openSeconds = (performance.now() - openedAt) / 1000;

  for (const label of ["first sync into an empty folder", "unchanged second run"]) {
    const cloud = new TestCloud(device.remote());
    const started = performance.now();
    const transferred = await device.library.sync.syncWith(cloud);
    const ms = performance.now() - started;
    const manifestReads = cloud.count("download", /^library\.json$/);
    process.stdout.write(
      `${label}: ${JSON.stringify(transferred)} in ${(ms / 1000).toFixed(1)} s, ${(ms / ITEM_COUNT).toFixed(2)} ms per item; ` +
        `calls: ${cloud.count("download")} downloads (${manifestReads} of library.json), ` +
        `${cloud.count("upload")} uploads (${cloud.count("upload", /^library\.json$/)} of library.json), ${cloud.count("delete")} deletes\n`,
    );
  }
  const size = statSync(join(devices.cloudFolder, "library.json")).size;
  process.stdout.write(`items: ${ITEM_COUNT}; library opened (index rebuilt) in ${openSeconds.toFixed(1)} s; embedding index ${device.library.embeddingIndex.isAvailable() ? "on" : "off"}; library.json: ${size} bytes (${(size / ITEM_COUNT).toFixed(0)} per item)\n`);
} finally {
  await devices.stop();
}
