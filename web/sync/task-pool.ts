// Runs tasks at most `limit` at a time. The first failure starts no further task; the pool
// still waits for the tasks already started to settle before it rejects with that failure, so
// nothing of this run overlaps whatever follows it.
export async function runPooled<T>(values: readonly T[], limit: number, task: (value: T) => Promise<void>): Promise<void> {
  let next = 0;
  let failure: { error: unknown } | undefined;
  const worker = async () => {
    while (failure === undefined && next < values.length) {
      const value = values[next++];
      try {
        await task(value);
      } catch (error) {
        failure ??= { error };
      }
    }
  };
  await Promise.all(Array.from({ length: Math.min(limit, values.length) }, worker));
  if (failure !== undefined) throw failure.error;
}
