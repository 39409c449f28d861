// At the end of a file, happy-dom's window is torn down only once no page timer or task is left.
// Work that outlives its test (a timer loop re-armed by a late answer) would hold the worker, and
// its place in the pool, for good: after a while the window is closed anyway, and the file named.
import { appendFileSync } from "node:fs";
import { clearTimeout as clearNodeTimeout, setTimeout as nodeTimeout } from "node:timers";
import { expect } from "vitest";

const settleMs = 15_000;
const page = globalThis as { happyDOM?: { abort?: () => Promise<void> } };
const api = page.happyDOM;

if (api?.abort) {
  const abort = api.abort.bind(api);
  const file = expect.getState().testPath ?? "a test file";
  api.abort = () =>
    new Promise<void>((done) => {
      const late = nodeTimeout(() => {
        const line = `${file}: the page's timers had not settled ${settleMs / 1000} s after its tests; its window was closed anyway\n`;
        process.stderr.write(line);
        if (process.env.QUARN_SLOW_FILES_LOG) appendFileSync(process.env.QUARN_SLOW_FILES_LOG, line);
        done();
      }, settleMs);
      const settled = () => {
        clearNodeTimeout(late);
        done();
      };
      abort().then(settled, settled);
    });
}
