// A window event listened to for as long as the component is mounted; the listener always calls
// the latest handler without being registered again.
import { useEffect, useRef } from "react";
import { listen, type UnlistenFn } from "../../pages/shell";

export type ListenFn = <T>(event: string, handler: (event: { payload: T }) => void) => Promise<UnlistenFn>;

export function useShellEvent<T>(event: string, handler: (payload: T) => void, enabled = true, listenTo: ListenFn = listen): void {
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => {
    if (!enabled) return;
    let unlisten: UnlistenFn | undefined;
    let stopped = false;
    listenTo<T>(event, (received) => latest.current(received.payload)).then(
      (stop) => {
        if (stopped) stop();
        else unlisten = stop;
      },
      (error: unknown) => console.error("❌ A window event couldn't be listened to.", { event, error }),
    );
    return () => {
      stopped = true;
      unlisten?.();
    };
  }, [event, enabled, listenTo]);
}
