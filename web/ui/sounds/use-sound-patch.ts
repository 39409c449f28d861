// Players for sound patches that honour the page's sound settings and reduced motion.
import { useEffect, useMemo, useRef, useState } from "react";
import { prefersReducedMotion } from "../appearance/reduced-motion";
import { UiSoundPatch, type UiSoundId } from "./app-patch";
import { loadAudio, sharedAudioContext } from "./audio-context";
import { createSoundPlayer, type SoundPlayer } from "./engine/player";
import type { PlayOptions, SoundHandle, SoundPatch } from "./sound-patch";
import { type SoundSettings, useSoundSettings } from "./sound-settings-provider";

const SILENT: SoundPlayer<string> = { play: () => ({ stop() {} }) };

function pagePlayer<Id extends string>(patch: SoundPatch<Id>, settings: { current: SoundSettings }): SoundPlayer<Id> {
  return createSoundPlayer(patch, {
    context: sharedAudioContext,
    enabled: () => settings.current.enabled,
    volume: () => settings.current.volume,
    reducedMotion: prefersReducedMotion,
    load: loadAudio,
  });
}

export async function fetchSoundPatch(url: string): Promise<SoundPatch> {
  const answer = await fetch(url);
  if (!answer.ok) throw new Error(`Failed to load patch from ${url}: ${answer.status}`);
  return (await answer.json()) as SoundPatch;
}

/** A player for a patch, or for the patch at a URL (silent until it loads, and when it fails). */
export function useSoundPatch<Id extends string>(patch: SoundPatch<Id> | string): SoundPlayer<Id> {
  const settings = useSoundSettings();
  const current = useRef(settings);
  current.current = settings;
  const [loaded, setLoaded] = useState<SoundPatch<Id> | undefined>(typeof patch === "string" ? undefined : patch);

  useEffect(() => {
    if (typeof patch !== "string") {
      setLoaded(patch);
      return;
    }
    let live = true;
    setLoaded(undefined);
    fetchSoundPatch(patch).then(
      (p) => live && setLoaded(p as SoundPatch<Id>),
      (error: unknown) => console.error(error instanceof Error ? error.message : error),
    );
    return () => {
      live = false;
    };
  }, [patch]);

  return useMemo(() => (loaded ? pagePlayer(loaded, current) : (SILENT as SoundPlayer<Id>)), [loaded]);
}

export type { PlayOptions, SoundHandle };

/** The application's shortcut: plays a sound of its own patch and ignores the handle. */
export function useUiSound(): (id: UiSoundId, options?: PlayOptions) => void {
  const player = useSoundPatch(UiSoundPatch);
  return useMemo(() => (id: UiSoundId, options?: PlayOptions) => void player.play(id, options), [player]);
}
