// The timer notch's channel: its three commands, the snapshot sent to the notch and the
// actions sent back to the main window.
import { emitTo, invoke, listen, type UnlistenFn } from "../pages/shell";
import { WindowLabels } from "../pages/window-labels";
import { entriesOfSnapshot, NOTCH_ACTION_EVENT, NOTCH_LABEL, NOTCH_SNAPSHOT_EVENT, type NotchAction, type NotchEntry } from "./timer-notch-rules";

export const TimerNotchChannel = {
  show: () => invoke<null>("show_timer_notch"),
  hide: () => invoke<null>("hide_timer_notch"),
  showMainWindow: () => invoke<null>("show_main_window_from_notch"),
  sendSnapshot: (timers: NotchEntry[]) => emitTo(NOTCH_LABEL, NOTCH_SNAPSHOT_EVENT, { timers }),
  sendAction: (action: NotchAction) => emitTo(WindowLabels.main, NOTCH_ACTION_EVENT, action),
  onSnapshot: (handler: (timers: NotchEntry[]) => void): Promise<UnlistenFn> => listen(NOTCH_SNAPSHOT_EVENT, (event) => handler(entriesOfSnapshot(event.payload))),
  onAction: (handler: (action: NotchAction) => void): Promise<UnlistenFn> => listen<NotchAction>(NOTCH_ACTION_EVENT, (event) => handler(event.payload)),
};

export type TimerNotchChannelType = typeof TimerNotchChannel;
