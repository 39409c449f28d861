// Window events between the pages. In the application the shell delivers an event by
// dispatching "quarn-shell-event" on the page's document; the page tells the shell once per
// event name that it listens. With the test host, events stay inside this process.
import { invoke } from "./invoke";
import { windowLabel } from "./platform";
import { shellTransport } from "./transport";

export interface ShellEvent<T = unknown> {
  event: string;
  payload: T;
}

export type UnlistenFn = () => void;

const domEventName = "quarn-shell-event";
const localTarget = new EventTarget();

// Per event name: how many listeners this page holds and the shell's registration of them.
const registrations = new Map<string, { count: number; ready: Promise<void> }>();

function eventTarget(): EventTarget {
  if (shellTransport().kind === "ipc" && typeof document !== "undefined") return document;
  return localTarget;
}

function deliverLocally(event: string, payload: unknown): void {
  localTarget.dispatchEvent(new CustomEvent(domEventName, { detail: { event, payload } }));
}

function usesShell(): boolean {
  return shellTransport().kind === "ipc";
}

function register(event: string) {
  let registration = registrations.get(event);
  if (!registration) {
    const ready = usesShell() ? invoke("shell:event.listen", { event }).then(() => undefined) : Promise.resolve();
    registration = { count: 0, ready };
    registrations.set(event, registration);
  }
  registration.count += 1;
  return registration;
}

// Drops one listener of the event; true when it was the last one.
function release(event: string, registration: { count: number }): boolean {
  registration.count -= 1;
  if (registration.count > 0 || registrations.get(event) !== registration) return false;
  registrations.delete(event);
  return true;
}

// Resolves once the shell knows that this page listens to the event.
export async function listen<T = unknown>(event: string, handler: (event: ShellEvent<T>) => void): Promise<UnlistenFn> {
  const target = eventTarget();
  const onEvent = (dom: Event) => {
    const detail = (dom as CustomEvent<ShellEvent<T>>).detail;
    if (detail && detail.event === event) handler({ event: detail.event, payload: detail.payload });
  };
  target.addEventListener(domEventName, onEvent);
  const registration = register(event);
  try {
    await registration.ready;
  } catch (error) {
    target.removeEventListener(domEventName, onEvent);
    release(event, registration);
    throw error;
  }
  let listening = true;
  return () => {
    if (!listening) return;
    listening = false;
    target.removeEventListener(domEventName, onEvent);
    if (release(event, registration) && usesShell()) {
      invoke("shell:event.unlisten", { event }).catch((error) =>
        console.error("❌ The window shell couldn't stop an event listener.", { event, error }),
      );
    }
  };
}

export async function emit(event: string, payload?: unknown): Promise<void> {
  if (!usesShell()) return deliverLocally(event, payload ?? null);
  await invoke("shell:event.emit", { event, payload: payload ?? null });
}

export async function emitTo(label: string, event: string, payload?: unknown): Promise<void> {
  if (!usesShell()) {
    if (label === windowLabel()) deliverLocally(event, payload ?? null);
    return;
  }
  await invoke("shell:event.emit_to", { target: label, event, payload: payload ?? null });
}
