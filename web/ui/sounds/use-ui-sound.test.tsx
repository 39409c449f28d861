// @vitest-environment happy-dom
import { act, cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, test, vi } from "vitest";
import { SoundSettingsFromPreference } from "./sound-settings-provider";
import { useUiSound } from "./use-sound-patch";

afterEach(() => {
  cleanup();
  localStorage.clear();
  vi.unstubAllGlobals();
});

function Player({ onReady }: { onReady: (play: ReturnType<typeof useUiSound>) => void }) {
  onReady(useUiSound());
  return null;
}

function mount() {
  let play: ReturnType<typeof useUiSound> = () => {};
  render(
    <SoundSettingsFromPreference>
      <Player onReady={(p) => (play = p)} />
    </SoundSettingsFromPreference>,
  );
  return () => play;
}

describe("useUiSound", () => {
  test("with quarn.sounds off no audio context is made; switching on takes effect with the next play", () => {
    const made = vi.fn();
    vi.stubGlobal(
      "AudioContext",
      class {
        constructor() {
          made();
          throw new Error("no audio device");
        }
      },
    );
    localStorage.setItem("quarn.sounds", '"off"');
    const play = mount();
    play()("itemSaved");
    expect(made).not.toHaveBeenCalled();
    act(() => {
      localStorage.setItem("quarn.sounds", '"on"');
      window.dispatchEvent(new StorageEvent("storage", { key: "quarn.sounds", storageArea: localStorage }));
    });
    // The context fails to start: the play stays silent and does not throw into the caller.
    expect(() => play()("itemSaved")).not.toThrow();
    expect(made).toHaveBeenCalledTimes(1);
  });

  test("under reduced motion nothing plays even with sounds on", () => {
    const made = vi.fn();
    vi.stubGlobal("AudioContext", class {
      constructor() {
        made();
      }
    });
    vi.stubGlobal("matchMedia", (query: string) => ({
      matches: query === "(prefers-reduced-motion: reduce)",
      addEventListener() {},
      removeEventListener() {},
    }));
    const play = mount();
    play()("copied");
    expect(made).not.toHaveBeenCalled();
  });
});
