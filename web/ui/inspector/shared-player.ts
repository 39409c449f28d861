// The window's shared audio player as the inspector sees it: the page that plays an item's audio
// attaches its element; the transcript seeks it and follows its time.
import { useSyncExternalStore } from "react";

export interface PlayerState {
  itemId: string | null;
  time: number;
  started: boolean;
}

let element: HTMLMediaElement | null = null;
let state: PlayerState = { itemId: null, time: 0, started: false };
const listeners = new Set<() => void>();
const tell = () => listeners.forEach((listener) => listener());
const set = (next: Partial<PlayerState>) => {
  state = { ...state, ...next };
  tell();
};

/** Attaches an item's audio element; gives the function that detaches it. */
export function attachSharedPlayer(itemId: string, media: HTMLMediaElement): () => void {
  element = media;
  set({ itemId, time: media.currentTime, started: !media.paused || media.currentTime > 0 });
  const onTime = () => set({ time: media.currentTime });
  const onPlay = () => set({ started: true });
  media.addEventListener("timeupdate", onTime);
  media.addEventListener("seeked", onTime);
  media.addEventListener("play", onPlay);
  return () => {
    media.removeEventListener("timeupdate", onTime);
    media.removeEventListener("seeked", onTime);
    media.removeEventListener("play", onPlay);
    if (element === media) {
      element = null;
      set({ itemId: null, time: 0, started: false });
    }
  };
}

/** Moves the item's player to a time without starting it; the time holds even before the media has loaded. */
export function moveSharedPlayer(itemId: string, time: number): void {
  if (!element || state.itemId !== itemId) return;
  element.currentTime = time;
  set({ time });
}

/** Moves the item's player to a time and plays from there. */
export function seekSharedPlayer(itemId: string, time: number): void {
  if (!element || state.itemId !== itemId) return;
  moveSharedPlayer(itemId, time);
  set({ started: true });
  if (element.paused) void element.play().catch(() => {});
}

export function useSharedPlayer(): PlayerState {
  return useSyncExternalStore(
    (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    () => state,
    () => state,
  );
}
