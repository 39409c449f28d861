// The main window's side of the timer notch: the ringing timers it should show, sent whenever
// their signature changes (and on "ready"), and the notch's stop and open actions.
import { useEffect, useRef, useState } from "react";
import { useLocation, useNavigate } from "react-router";
import { openItemOfPath, pathOfItem } from "../ui/layout/view-paths";
import { useCookingOverview } from "./recipe-cooking-provider";
import { TimerNotchChannel, type TimerNotchChannelType } from "./timer-notch-channel";
import { notchEntries, notchSignature, type NotchEntry } from "./timer-notch-rules";

function useWindowFocus(): boolean {
  const [focused, setFocused] = useState(() => typeof document !== "undefined" && document.hasFocus());
  useEffect(() => {
    const onFocus = () => setFocused(true);
    const onBlur = () => setFocused(false);
    window.addEventListener("focus", onFocus);
    window.addEventListener("blur", onBlur);
    return () => {
      window.removeEventListener("focus", onFocus);
      window.removeEventListener("blur", onBlur);
    };
  }, []);
  return focused;
}

const report = (what: string) => (error: unknown) => console.error(`❌ The timer notch couldn't ${what}.`, error);

export function TimerNotchBridge({ channel = TimerNotchChannel }: { channel?: TimerNotchChannelType }) {
  const { ringing, cookingKey, stop } = useCookingOverview();
  const focused = useWindowFocus();
  const location = useLocation();
  const navigate = useNavigate();
  const entries = notchEntries(ringing, focused, openItemOfPath(location.pathname), cookingKey);
  const signature = notchSignature(entries);
  const latest = useRef<NotchEntry[]>(entries);
  latest.current = entries;

  const send = useRef((shown: NotchEntry[]) => {
    channel.sendSnapshot(shown).catch(report("receive its timers"));
    if (shown.length > 0) channel.show().catch(report("be shown"));
  });

  // Once at start and whenever the signature changes.
  useEffect(() => {
    send.current(latest.current);
  }, [signature]);

  const actions = useRef({ stop, navigate });
  actions.current = { stop, navigate };
  useEffect(() => {
    let unlisten: (() => void) | undefined;
    let stopped = false;
    channel
      .onAction((action) => {
        if (action.type === "ready") send.current(latest.current);
        else if (action.type === "stop") for (const entry of action.timers ?? []) actions.current.stop(entry.recipeKey, entry.timerKey);
        else if (action.type === "open" && typeof action.recipeKey === "string") {
          channel.showMainWindow().catch(report("bring the main window back"));
          actions.current.navigate(pathOfItem("all", action.recipeKey));
        }
      })
      .then(
        (off) => (stopped ? off() : (unlisten = off)),
        report("listen to its actions"),
      );
    return () => {
      stopped = true;
      unlisten?.();
    };
  }, [channel]);
  return null;
}
