// Whether the web application is online: the native probe, asked at once, on the window's
// online, offline and focus events and every 30 seconds. The answer lives in the query
// cache's online manager, which lets network-bound queries wait while offline.
import { onlineManager } from "@tanstack/react-query";
import { useSyncExternalStore } from "react";
import { invoke } from "../shell";

export const CONNECTIVITY_INTERVAL_MS = 30_000;

const windowEvents = ["online", "offline", "focus"] as const;

type EventSource = Pick<Window, "addEventListener" | "removeEventListener">;

export interface ConnectivityWatcherOptions {
  probe?: () => Promise<unknown>;
  events?: EventSource | undefined;
  intervalMs?: number;
}

function pageWindow(): EventSource | undefined {
  return typeof window === "undefined" ? undefined : window;
}

export function probeConnection(): Promise<boolean> {
  return invoke<boolean>("has_internet_connection");
}

// The online manager's event source: runs the checks and gives the undo of its listeners.
export function connectivityWatcher(options: ConnectivityWatcherOptions = {}) {
  const probe = options.probe ?? probeConnection;
  const events = "events" in options ? options.events : pageWindow();
  const intervalMs = options.intervalMs ?? CONNECTIVITY_INTERVAL_MS;

  return (setOnline: (online: boolean) => void): (() => void) => {
    let stopped = false;
    // Checks overlap; an answer counts only when no check started after it has answered.
    let started = 0;
    let newestAnswered = 0;

    const check = async () => {
      const ticket = ++started;
      let online: boolean;
      try {
        online = (await probe()) === true;
      } catch {
        online = false;
      }
      if (stopped || ticket < newestAnswered) return;
      newestAnswered = ticket;
      setOnline(online);
    };
    const onEvent = () => void check();

    void check();
    for (const name of windowEvents) events?.addEventListener(name, onEvent);
    const interval = setInterval(onEvent, intervalMs);
    return () => {
      stopped = true;
      for (const name of windowEvents) events?.removeEventListener(name, onEvent);
      clearInterval(interval);
    };
  };
}

// The page's root element carries the online state as data-quarn-online, for styles and
// for tests that drive the page from outside.
function mirrorOnRoot(online: boolean): void {
  const root = typeof document === "undefined" ? undefined : document.documentElement;
  if (root?.dataset) root.dataset.quarnOnline = String(online);
}

let mirroring = false;

// Once per page, while its main module loads.
export function startConnectivityWatcher(options: ConnectivityWatcherOptions = {}): void {
  onlineManager.setOnline(false);
  mirrorOnRoot(false);
  if (!mirroring) {
    mirroring = true;
    onlineManager.subscribe(mirrorOnRoot);
  }
  onlineManager.setEventListener(connectivityWatcher(options));
}

export function useOnline(): boolean {
  return useSyncExternalStore(
    (listener) => onlineManager.subscribe(listener),
    () => onlineManager.isOnline(),
    () => onlineManager.isOnline(),
  );
}
