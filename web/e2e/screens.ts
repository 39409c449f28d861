// Screenshots of the application's windows, kept under artifacts/ to be looked at.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { repoRoot, type RunningApp } from "./app";

export const artifacts = join(repoRoot, "artifacts");

// Saves what the driver's current window shows as artifacts/<name>.
export async function screenshot(app: Pick<RunningApp, "driver">, name: string): Promise<void> {
  mkdirSync(artifacts, { recursive: true });
  writeFileSync(join(artifacts, name), Buffer.from(await app.driver.takeScreenshot(), "base64"));
}
