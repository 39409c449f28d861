// How many times longer than on a quiet machine the tests' waits may take: the load per core
// when the run starts, from 1 to 4. QUARN_TEST_PATIENCE sets it outright.
import { availableParallelism, loadavg } from "node:os";

export function patience(): number {
  const given = Number(process.env.QUARN_TEST_PATIENCE);
  if (Number.isFinite(given) && given > 0) return given;
  const perCore = loadavg()[0] / availableParallelism();
  return Math.min(4, Math.max(1, Math.round(perCore * 10) / 10));
}
