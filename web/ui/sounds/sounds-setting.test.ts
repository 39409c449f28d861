import { describe, expect, test } from "vitest";
import { soundsSetting, soundsStore } from "./sounds-setting";

function memoryHost(initial?: string) {
  const values = new Map<string, string>();
  if (initial !== undefined) values.set("quarn.sounds", initial);
  const storage = {
    getItem: (k: string) => values.get(k) ?? null,
    setItem: (k: string, v: string) => void values.set(k, v),
  } as unknown as Storage;
  return { values, host: { storage: () => storage, events: () => undefined } };
}

describe("the sounds setting", () => {
  test.each<[string | undefined, boolean]>([
    [undefined, true],
    ['"on"', true],
    ['"off"', false],
    ["off", false],
    ['"loud"', true],
    ["true", true],
  ])("stored %s reads as enabled %s", (stored, enabled) => {
    const { host } = memoryHost(stored);
    expect(soundsSetting(soundsStore(host))[0]).toBe(enabled);
  });

  test('the setter writes "on" for true and "off" for false', () => {
    const { host, values } = memoryHost();
    const store = soundsStore(host);
    soundsSetting(store)[1](false);
    expect(values.get("quarn.sounds")).toBe('"off"');
    expect(soundsSetting(store)[0]).toBe(false);
    soundsSetting(store)[1](true);
    expect(values.get("quarn.sounds")).toBe('"on"');
  });
});
